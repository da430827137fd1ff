// Runs the built converter as a user would and checks what it prints, where, and its status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "testing/bmp_fixture.h"
#include "testing/run_program.h"

namespace {

const std::string kBanner =
    "\nTARNWICK - v1.0 - Preprocess bitmap into boot logo.\n"
    "(C) Copyright The Tarnwick Authors 1995.  All rights reserved.\n\n";
const std::string kExiting = "Exiting with errors.\n";
const std::string kReading = "Reading source file...\n";
const std::string kGood = "Read good data from source.\nWriting output files...\n";

ProgramResult run(const TempDir& dir, const std::vector<std::string>& args) {
  return runProgram(TARNWICK_BINARY, args, dir.path());
}

TEST(Tarnwick, NoArgumentsPrintsTheUsage) {
  TempDir dir;
  const ProgramResult r = run(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + usageText());
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Tarnwick, UsageTextReadsAsDocumented) {
  EXPECT_EQ(std::string(usageText()),
            "\tUsage: tarnwick infile[.bmp] [options]\n\n"
            "\tTarnwick takes a bitmap (up to 640x480x256) and creates an OS/2 Warp\n"
            "\tBoot Logo from it.  It will either create the logo file directly,or\n"
            "\toptionally create the four files used as input to the Makelogo program\n"
            "\tfrom the Developer's Connection CD.\n\n"
            "\tOptions:\n"
            "\t   /Bx\tFill background with color <x>.\n"
            "\t   /M\tCreate MAKELOGO input files.\n"
            "\t   /F\tForce to full-screen (480 lines).  Not compatible with /M.\n"
            "\t   /Hc\tHorizontal alignment.  <c> is <L>eft, <C>enter, or <R>ight.\n"
            "\t   /Vc\tVertical alignment.  <c> is <T>op, <C>enter, or <B>ottom.\n"
            "\n\n\tNOTE:\tImproper options are skipped.  Improper option settings\n"
            "\t\trevert to default for the option.  The defaults are\n"
            "\t\tBlack background, Boot Logo File output, with 400 lines,\n"
            "\t\tcentered horizontally and vertically.\n");
}

TEST(Tarnwick, CommandLineErrors) {
  const struct {
    std::vector<std::string> args;
    std::string message;
    int status;  // as the host keeps it: the low eight bits
  } cases[] = {
      {{"logo", "/M", "/F"}, "/M and /F cannot be used together.\n", 2001 & 0xFF},
      {{"logo", "-f", "-m"}, "/M and /F cannot be used together.\n", 2001 & 0xFF},
      {{std::string(251, 'n')}, "Error: File name is too long.\n", 2002 & 0xFF},
      {{std::string(300, 'n'), "/M", "/F"}, "Error: File name is too long.\n", 2002 & 0xFF},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const ProgramResult r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, kBanner + c.message + kExiting);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dir.entries().empty());
  }
}

TEST(Tarnwick, MissingSourceEndsWithStatus2) {
  TempDir dir;
  // Only the bare name exists; the program looks for logo.bmp.
  ASSERT_TRUE(writeFile(dir.file("logo"), makeBmp(BmpSpec{})));
  for (const char* name : {"missing", "logo", "missing.BMP"}) {
    const ProgramResult r = run(dir, {name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, kBanner + kExiting);
    EXPECT_EQ(r.err, "Error opening source file: No such file or directory\n");
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo"});
}

}  // namespace
