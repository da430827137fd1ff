#include "prepare/prepare_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bmp_fixture.h"
#include "testing/run_program.h"

namespace {

const std::string kPrepare = TARNWICK_PREPARE_BINARY;

TEST(DefaultPreparedName, InTheCurrentDirectoryWithoutExtension) {
  EXPECT_EQ(defaultPreparedName("photo.jpg"), "photo-prepared.bmp");
  EXPECT_EQ(defaultPreparedName("/home/me/pics/photo.v2.png"), "photo.v2-prepared.bmp");
  EXPECT_EQ(defaultPreparedName("c:logo.bmp"), "logo-prepared.bmp");
  EXPECT_EQ(defaultPreparedName("dir\\logo"), "logo-prepared.bmp");
  EXPECT_EQ(defaultPreparedName(".hidden"), ".hidden-prepared.bmp");
}

struct UsageCase {
  std::vector<std::string> args;
  int status;
  std::string errorPart;
};

TEST(PrepareProgram, UsageErrorsAndHelp) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("in.bmp"), makeBmp({})));
  const UsageCase cases[] = {
      {{}, 0, ""},
      {{"--help"}, 0, ""},
      {{"in.bmp", "-h"}, 0, ""},
      {{"--version"}, 0, ""},
      {{"--bogus", "in.bmp"}, 1, "unknown option --bogus"},
      {{"in.bmp", "--background", "16"}, 1, "0 to 15"},
      {{"in.bmp", "--background=x"}, 1, "0 to 15"},
      {{"in.bmp", "--background"}, 1, "needs a value"},
      {{"in.bmp", "--dither", "sideways"}, 1, "--dither"},
      {{"in.bmp", "--full=1"}, 1, "takes no value"},
      {{"in.bmp", "a.bmp", "b.bmp"}, 1, "too many"},
      {{"--full"}, 1, "no input"},
      {{"in.bmp", "in.bmp"}, 1, "is the input itself"},
      {{"in.bmp", "./in.bmp"}, 1, "is the input itself"},
      {{"missing.png"}, 2, "missing.png"},
  };
  for (const UsageCase& c : cases) {
    const ProgramResult r = runProgram(kPrepare, c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_TRUE(r.err.empty()) << r.err;
      EXPECT_FALSE(r.out.empty());
    } else {
      EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.bmp"});
  }
}

}  // namespace
