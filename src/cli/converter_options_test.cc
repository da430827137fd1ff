#include "cli/converter_options.h"

#include <gtest/gtest.h>

namespace {

// Absolute paths start with a slash too: only the option's own short shapes are taken.
TEST(ConverterOptions, RecognisedByTheirShapeNotByTheSlashAlone) {
  for (const char* option : {"/B1", "/b", "/B255", "/b007", "/F", "/f", "/M", "/m", "/HL", "/hr",
                             "/H", "/Hz", "/VB", "/vt", "/V"}) {
    EXPECT_TRUE(isConverterOption(option)) << option;
  }
  for (const char* name : {"",     "/",     "/x",   "B1",     "./B1",  "//B1", "/B1x", "/B1000",
                           "/bin", "/boot", "/mnt", "/media", "/home", "/var", "/f/x", "/Fx",
                           "/HLx", "/H1",   "/V/",  "-B1",    "-f",    "\\B1"}) {
    EXPECT_FALSE(isConverterOption(name)) << name;
  }
}

}  // namespace
