/*
 * Tests the parser by building an argv from strings, running parseCommandLine on it and comparing
 * the resulting fields. A table covers the values of /B, /H and /V; separate tests cover the two
 * flags and their conflict, the role of the first argument, overlong names and the printed texts.
 * The expected statuses are written as numbers, so changing a constant's value in status_code.h
 * fails here.
 */
#include "convert/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the parser on `args` as they would follow the program name, which is put in front here.
CommandOptions parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tarnwick");
  std::vector<const char*> argv;
  // These pointers borrow from the strings in `args`, which must not change until the parser has
  // run.
  for (const std::string& a : args) argv.push_back(a.c_str());
  // Ends the list as a real argv does; argc, taken from `args`, does not count it.
  argv.push_back(nullptr);
  CommandOptions options;
  parseCommandLine(options, static_cast<int>(args.size()), argv.data());
  return options;
}

TEST(ParseCommandLine, OnlyAFileNameGivesTheDefaults) {
  const CommandOptions o = parse({"logo"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.proceed, 1);
  EXPECT_EQ(o.background, 0);
  EXPECT_EQ(o.hAlign, 0);
  EXPECT_EQ(o.vAlign, 0);
  EXPECT_EQ(o.fullScreen, 0);
  EXPECT_EQ(o.makelogo, 0);
  EXPECT_STREQ(o.inputName.data(), "logo.bmp");
  EXPECT_STREQ(o.baseName.data(), "logo");
}

TEST(ParseCommandLine, NoArgumentStopsWithoutError) {
  ::testing::internal::CaptureStdout();
  const CommandOptions o = parse({});
  // Pushes buffered output into the capture before it is read.
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), usageText());
  EXPECT_EQ(o.proceed, 0);
  EXPECT_EQ(o.status, 0);
}

// One row of the table: the options given and the three settings they must leave.
struct SettingCase {
  std::vector<std::string> args;  // after the file name
  int background;
  int hAlign;
  int vAlign;
};

class OptionSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(OptionSettings, SetTheFields) {
  std::vector<std::string> args = GetParam().args;
  // Without a name in front, the first option would be taken as the source file.
  args.insert(args.begin(), "logo");
  const CommandOptions o = parse(args);
  EXPECT_EQ(o.background, GetParam().background);
  EXPECT_EQ(o.hAlign, GetParam().hAlign);
  EXPECT_EQ(o.vAlign, GetParam().vAlign);
  // Improper settings and skipped arguments must not stop the run.
  EXPECT_EQ(o.proceed, 1);
}

// The low byte decides only within 32 bits: 2147483641 is 0x7FFFFFF9, whose 249 is no colour
// index, and -2147483647 is 0x80000001, which gives 1. 4294967297 also ends in a byte of 1 but is
// out of range, so it gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionSettings,
    ::testing::Values(
        // Background: atoi's reading, then the low byte, then 0 unless below 16.
        SettingCase{{"/B12"}, 12, 0, 0}, SettingCase{{"/B"}, 0, 0, 0},
        SettingCase{{"/Bx"}, 0, 0, 0}, SettingCase{{"/B15"}, 15, 0, 0},
        SettingCase{{"/B16"}, 0, 0, 0}, SettingCase{{"/B-1"}, 0, 0, 0},
        SettingCase{{"/B257"}, 1, 0, 0}, SettingCase{{"/B256"}, 0, 0, 0},
        SettingCase{{"/B271"}, 15, 0, 0}, SettingCase{{"/B-255"}, 1, 0, 0},
        SettingCase{{"/B-250"}, 6, 0, 0}, SettingCase{{"/B-240"}, 0, 0, 0},
        SettingCase{{"/B1000"}, 0, 0, 0}, SettingCase{{"/B 3"}, 3, 0, 0},
        SettingCase{{"/B\t+7xyz"}, 7, 0, 0}, SettingCase{{"-b9"}, 9, 0, 0},
        SettingCase{{"/B5", "/B99"}, 0, 0, 0}, SettingCase{{"/B5", "/B7"}, 7, 0, 0},
        // Numbers beyond 32 bits are improper, whatever their low byte.
        SettingCase{{"/B2147483647"}, 0, 0, 0}, SettingCase{{"/B2147483648"}, 0, 0, 0},
        SettingCase{{"/B-2147483648"}, 0, 0, 0}, SettingCase{{"/B-2147483649"}, 0, 0, 0},
        SettingCase{{"/B4294967297"}, 0, 0, 0},
        SettingCase{{"/B5", "/B99999999999999999999"}, 0, 0, 0},
        SettingCase{{"/B2147483641"}, 0, 0, 0}, SettingCase{{"/B-2147483647"}, 1, 0, 0},
        SettingCase{{"/B000000000000000000000000000012"}, 12, 0, 0},
        // Alignment letters in any case; anything else is centre.
        SettingCase{{"-hr"}, 0, 2, 0}, SettingCase{{"/HR"}, 0, 2, 0}, SettingCase{{"/hR"}, 0, 2, 0},
        SettingCase{{"/HL"}, 0, 1, 0}, SettingCase{{"/H"}, 0, 0, 0}, SettingCase{{"/HC"}, 0, 0, 0},
        SettingCase{{"/Hz"}, 0, 0, 0}, SettingCase{{"/HL", "/HX"}, 0, 0, 0},
        SettingCase{{"/VB"}, 0, 0, 4}, SettingCase{{"/vt"}, 0, 0, 3},
        SettingCase{{"-Vb", "/VC"}, 0, 0, 0},
        // Arguments that are not options, and unknown letters, are skipped.
        SettingCase{{"file2.bmp", "/X", "/", "-", "B5"}, 0, 0, 0},
        SettingCase{{"/B3", "/HR", "/VT"}, 3, 2, 3}));

TEST(ParseCommandLine, FlagsIgnoreWhatFollowsTheLetter) {
  const CommandOptions full = parse({"logo", "/Fxyz"});
  EXPECT_EQ(full.fullScreen, 1);
  EXPECT_EQ(full.proceed, 1);
  const CommandOptions dumps = parse({"logo", "-mx"});
  EXPECT_EQ(dumps.makelogo, 1);
  EXPECT_EQ(dumps.proceed, 1);
}

TEST(ParseCommandLine, MakelogoAndFullScreenConflictInEitherOrder) {
  // The flags are tried in both orders, in both letter cases, with either prefix and with another
  // option between or before them.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"logo", "/m", "/F"}, {"logo", "-f", "/HR", "/M"}, {"logo", "/F", "/B3", "-M"}}) {
    const CommandOptions o = parse(args);
    EXPECT_EQ(o.status, 2001);
    EXPECT_EQ(o.proceed, 0);
  }
}

TEST(ParseCommandLine, FirstArgumentIsAlwaysTheSource) {
  // An argument that looks like an option is still a name in first place. The slash stays in the
  // base name because only '\' and ':' end a directory or drive.
  const CommandOptions o = parse({"/M"});
  EXPECT_EQ(o.makelogo, 0);
  EXPECT_STREQ(o.inputName.data(), "/M.bmp");
  EXPECT_STREQ(o.baseName.data(), "/M");
  const CommandOptions bare = parse({"/"});
  EXPECT_STREQ(bare.inputName.data(), "/.bmp");
  EXPECT_EQ(bare.proceed, 1);
}

TEST(ParseCommandLine, TooLongANameWinsOverTheConflict) {
  // The parser returns before it reads any option, so `makelogo` is still 0 and the conflict is
  // never tested.
  const CommandOptions o = parse({std::string(300, 'n'), "/M", "/F"});
  EXPECT_EQ(o.status, 2002);
  EXPECT_EQ(o.proceed, 0);
  EXPECT_EQ(o.makelogo, 0);
}

TEST(ReportOptionConflict, PrintsOnlyForErrors) {
  const struct {
    StatusCode status;
    const char* text;
  } cases[] = {{0, ""},
               {2001, "/M and /F cannot be used together.\n"},
               {2002, "Error: File name is too long.\n"}};
  for (const auto& c : cases) {
    CommandOptions o;
    // Set directly, without parsing, to test the report alone. Status 0 with `proceed` 0 is what
    // the usage case leaves, and it must print nothing.
    o.status = c.status;
    o.proceed = 0;
    ::testing::internal::CaptureStdout();
    reportOptionConflict(o);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.text);
  }
}

}  // namespace
