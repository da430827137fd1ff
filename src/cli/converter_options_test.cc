/*
 * Checks which arguments count as tarnwick's options, which as bare names in the root, and that
 * the advice and the command lines say what the settings mean. The advice is tested as a round
 * trip: the option goes through tarnwick's parser, the advice through tarnwick-prepare's option
 * table, and both must end in equal settings.
 */
#include "cli/converter_options.h"

#include <gtest/gtest.h>

#include "convert/options.h"
#include "prepare/prepare_options.h"

namespace {

// Whatever tarnwick's parser reads as an option, whatever follows the letter; absolute paths
// start with a slash too, and stay paths.
TEST(ConverterOptions, TheConvertersWholeGrammar) {
  // What follows the letter does not matter, so /bin, /mnt and /F.lgo are options as well.
  for (const char* option :
       {"/B1", "/b",  "/B255", "/b007", "/B1000", "/Bx",  "/b-1", "/B 3",  "/F",
        "/f",  "/FF", "/F1",   "/Fx",   "/M",     "/m",   "/MM",  "/HL",   "/hr",
        "/H",  "/Hz", "/H1",   "/HLx",  "/VB",    "/vt",  "/V",   "/V1",   "-B1",
        "-F",  "-M",  "-hl",   "/bin",  "/boot",  "/mnt", "/var", "/F.lgo"}) {
    EXPECT_TRUE(isConverterOption(option)) << option;
  }
  // A second slash makes a path, even at the very end as in /V/. In --full a dash stands where the
  // letter should be.
  for (const char* name : {"", "/", "-", "/x", "/X", "/a.lgo", "B1", "./B1", "//B1", "/home/me/x",
                           "/boot/os2logo", "/f/x", "/V/", "\\B1", "--full", "-x", "/B1/x"}) {
    EXPECT_FALSE(isConverterOption(name)) << name;
  }
}

TEST(ConverterOptions, BareNamesInTheRoot) {
  // /FF is also an option by isConverterOption; the two tests may overlap.
  for (const char* name : {"/X", "/OS2LOGO", "/FF", "/x1"}) {
    EXPECT_TRUE(isBareRootName(name)) << name;
  }
  for (const char* name : {"/", "/x.lgo", "/a.vr0", "./X", "//X", "/home/me/X", "X", "-"}) {
    EXPECT_FALSE(isBareRootName(name)) << name;
  }
}

// The advice is what tarnwick itself makes of the option: tarnwick-prepare given it reads the
// same settings, improper values and letters included.
TEST(ConverterOptions, TheAdviceMeansWhatTarnwickReads) {
  // The expected numbers fit a value kept to one byte and then replaced by 0 when above 15: 271 -
  // 256 = 15, 256 - 250 = 6, while 1000 leaves 232 and so gives 0.
  const struct {
    const char* option;
    const char* advice;
  } cases[] = {
      {"/B1", "--background 1"},
      {"/b12", "--background 12"},
      {"-B1", "--background 1"},
      {"/B255", "--background 0"},
      {"/B271", "--background 15"},
      {"/B1000", "--background 0"},
      {"/b-1", "--background 0"},
      {"/b-250", "--background 6"},
      {"/Bx", "--background 0"},
      {"/B", "--background 0"},
      {"/B 3", "--background 3"},
      {"/F", "--full"},
      {"/FF", "--full"},
      {"-F", "--full"},
      {"/F1", "--full"},
      {"/hl", "--horizontal L"},
      {"/HR", "--horizontal R"},
      {"/Hz", "--horizontal C"},
      {"/H1", "--horizontal C"},
      {"/H", "--horizontal C"},
      {"/HT", "--horizontal C"},
      {"/VB", "--vertical B"},
      {"-vt", "--vertical T"},
      {"/v", "--vertical C"},
      {"/VL", "--vertical C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string advice = companionEquivalent(c.option);
    EXPECT_EQ(advice, c.advice);

    const char* const argv[] = {"tarnwick", "x", c.option};
    CommandOptions converter;
    parseCommandLine(converter, 3, argv);
    // "--background 15" splits into the option and its value at the blank. "--full" has none, so
    // substr takes the whole text and the value is empty.
    const std::size_t blank = advice.find(' ');
    const PrepareOption* option = findPrepareOption(advice.substr(0, blank));
    // An assertion that ends the test, as the pointer is dereferenced below.
    ASSERT_NE(option, nullptr);
    PrepareOptions prepare;
    std::string why;
    ASSERT_TRUE(takeOption(*option, blank == std::string::npos ? "" : advice.substr(blank + 1),
                           prepare, why))
        << why;
    const LogoSettings expected = logoSettings(converter);
    EXPECT_EQ(prepare.background, expected.background);
    EXPECT_EQ(prepare.hAlign, expected.hAlign);
    EXPECT_EQ(prepare.vAlign, expected.vAlign);
    EXPECT_EQ(prepare.fullScreen, expected.fullScreen);
  }
  // Outside the table, because this advice is a phrase and not an option that findPrepareOption
  // could look up.
  EXPECT_EQ(companionEquivalent("/M"), "an output name ending in .vr0 for the MAKELOGO dumps");
  EXPECT_EQ(companionEquivalent("/home/x"), "");
}

TEST(ConverterOptions, CommandsSpellTheSettings) {
  LogoSettings settings;
  EXPECT_EQ(converterCommand("a.bmp", settings, Spelling::kChanged), "tarnwick a.bmp");
  // Off flags do not show, even when every setting is asked for.
  EXPECT_EQ(converterCommand("a", settings, Spelling::kEvery), "tarnwick a /B0 /HC /VC");
  settings.background = 9;
  settings.hAlign = kAlignRight;
  settings.vAlign = kAlignTop;
  settings.fullScreen = true;
  EXPECT_EQ(converterCommand("a.bmp", settings, Spelling::kChanged),
            "tarnwick a.bmp /B9 /HR /VT /F");
  settings.fullScreen = false;
  settings.dumps = true;
  EXPECT_EQ(converterCommand("a", settings, Spelling::kEvery), "tarnwick a /B9 /HR /VT /M");
}

}  // namespace
