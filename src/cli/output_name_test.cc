/*
 * Checks the derived names against tables of paths with slashes, backslashes, drives and several
 * dots. The same kind of name is tried under both readings of a leading dot.
 */
#include "cli/output_name.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultOutputName, InTheCurrentDirectoryWithoutExtension) {
  // Only the last dot of the bare name starts the extension: my.logo.lgo keeps my.logo, and the
  // dot in dir.d is gone before the search. With kExtension, .lgo leaves nothing in front of the
  // suffix.
  const struct {
    const char* input;
    LeadingDot leadingDot;
    const char* output;
  } cases[] = {
      {"logo.lgo", LeadingDot::kExtension, "logo-preview.bmp"},
      {"pics/warp.LGO", LeadingDot::kExtension, "warp-preview.bmp"},
      {"c:\\os2\\boot\\warp.vr2", LeadingDot::kExtension, "warp-preview.bmp"},
      {"a/b\\c.vr0", LeadingDot::kExtension, "c-preview.bmp"},
      {"a\\b/c.vr0", LeadingDot::kExtension, "c-preview.bmp"},
      {"d:warp.lgo", LeadingDot::kExtension, "warp-preview.bmp"},
      {"my.logo.lgo", LeadingDot::kExtension, "my.logo-preview.bmp"},
      {".lgo", LeadingDot::kExtension, "-preview.bmp"},
      {"dir.d/.lgo", LeadingDot::kExtension, "-preview.bmp"},
      {"photo.jpg", LeadingDot::kHiddenName, "photo-preview.bmp"},
      {"/home/me/pics/photo.v2.png", LeadingDot::kHiddenName, "photo.v2-preview.bmp"},
      {"c:logo.bmp", LeadingDot::kHiddenName, "logo-preview.bmp"},
      {"dir\\logo", LeadingDot::kHiddenName, "logo-preview.bmp"},
      {".hidden", LeadingDot::kHiddenName, ".hidden-preview.bmp"},
      {"dir.d/.hidden", LeadingDot::kHiddenName, ".hidden-preview.bmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defaultOutputName(c.input, "-preview.bmp", c.leadingDot), c.output) << c.input;
  }
}

TEST(DumpSetNames, KeepTheLetterCase) {
  // Only the final digit changes, so the capitals and the directory must come back as given.
  EXPECT_EQ(dumpSetNames("x/Logo.VR2"),
            (std::array<std::string, 4>{"x/Logo.VR0", "x/Logo.VR1", "x/Logo.VR2", "x/Logo.VR3"}));
}

}  // namespace
