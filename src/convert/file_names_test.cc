/*
 * Checks splitFileName against two tables: one of accepted arguments with the names they must
 * give, one of lengths around the field limit. The first runs through a parameterised test that
 * compares both names as C strings, the second builds its arguments from runs of 'x' and covers
 * refusal too. Every case starts from a fresh CommandOptions, whose names are empty.
 */
#include "convert/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/options.h"

namespace {

struct NameCase {
  const char* argument;
  const char* inputName;
  const char* baseName;
};

class SplitFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SplitFileName, DerivesInputAndBaseName) {
  const NameCase& c = GetParam();
  CommandOptions options;
  ASSERT_EQ(splitFileName(options, c.argument), 1);
  EXPECT_STREQ(options.inputName.data(), c.inputName);
  EXPECT_STREQ(options.baseName.data(), c.baseName);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SplitFileName,
    ::testing::Values(
        NameCase{"logo", "logo.bmp", "logo"}, NameCase{"LOGO.BMP", "LOGO.BMP", "LOGO"},
        NameCase{"c:\\os2\\logo.Bmp", "c:\\os2\\logo.Bmp", "logo"},
        NameCase{"d:logo", "d:logo.bmp", "logo"},
        NameCase{"c:\\pics\\warp.gif", "c:\\pics\\warp.gif.bmp", "warp.gif"},
        NameCase{"a", "a.bmp", "a"}, NameCase{"pics/logo.bmp", "pics/logo.bmp", "pics/logo"},
        NameCase{"c:\\pics\\", "c:\\pics\\.bmp", ""}, NameCase{"logo.bm", "logo.bm.bmp", "logo.bm"},
        NameCase{"logobmp", "logobmp.bmp", "logobmp"},
        NameCase{"my.logo", "my.logo.bmp", "my.logo"}, NameCase{".BmP", ".BmP", ""},
        NameCase{"", ".bmp", ""},
        // A backslash wins over a later colon; the colon counts only without one.
        NameCase{"c:\\a:b", "c:\\a:b.bmp", "a:b"}));

// The field holds 254 characters and the terminator, ".bmp" included where it is appended.
TEST(SplitFileNameLength, RefusesNamesThatDoNotFit) {
  // `length` counts the x's before the suffix. 250 of them plus an appended ".bmp" make 254 and
  // fit, 251 make 255 and do not; with ".BMP" already there nothing is appended, so 246 ends at
  // 250.
  const struct {
    std::size_t length;
    const char* suffix;
    int result;
  } cases[] = {
      {250, "", 1},     {251, "", 0},     {250, ".bmp", 1},
      {251, ".bmp", 0}, {246, ".BMP", 1}, {4000, "", 0},
  };
  for (const auto& c : cases) {
    const std::string argument = std::string(c.length, 'x') + c.suffix;
    CommandOptions options;
    EXPECT_EQ(splitFileName(options, argument.c_str()), c.result) << argument.size();
    if (c.result == 1) {
      EXPECT_LE(std::string(options.inputName.data()).size(), kNameFieldSize - 1);
      EXPECT_EQ(std::string(options.baseName.data()), std::string(c.length, 'x'));
    } else {
      // A refusal leaves the names untouched, so the zero-filled field still starts with its
      // terminator.
      EXPECT_EQ(options.inputName[0], '\0');
    }
  }
}

}  // namespace
