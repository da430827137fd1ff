/*
 * Checks the text that passes between the page and the core: command lines, choices read from a
 * page record, the JSON constants and the failure messages. Most cases compare exact strings, so a
 * changed spelling, default or table order shows here. The last part of the work joins in a real
 * LogoWorkshop, to test that the fitted size, line count and file size reported are those of the
 * screen it holds, for a composed picture and for a logo opened again.
 */
#include "web/page_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/boot_logo_writer.h"
#include "testing/decoder_test_util.h"

namespace {

// The choices are kept as a page record and go through toLogoChoices() first, so a case covers the
// way from the page's values to the finished command lines.
struct CommandCase {
  const char* file;
  OpenKind kind;
  PageChoices choices;
  const char* lines;
};

// Builds a complete record. The background is a plain int so that values out of range, such as 16
// and -1, can be written as well.
PageChoices choices(int background, const char* h, const char* v, bool full, bool enlarge,
                    const char* dither) {
  return {{"background", std::to_string(background)},
          {"hAlign", h},
          {"vAlign", v},
          {"fullScreen", full ? "on" : ""},
          {"enlarge", enlarge ? "on" : ""},
          {"dither", dither}};
}

// EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value; after a
// failure the options read so far are returned.
LogoChoices made(const PageChoices& page) {
  LogoChoices options;
  std::string error;
  EXPECT_TRUE(toLogoChoices(page, options, error)) << error;
  return options;
}

// The lines the page shows are the ones whose files it offers: every option the programs read,
// spelt as they read it.
TEST(PageInterface, WritesTheCommandLinesOfItsDownloads) {
  // The first case has no choices, yet its lines spell out the defaults. The second is full
  // screen, so the line with /M is missing. The third has a quote, a dollar and a backquote in its
  // name: they are escaped in the argument but become underscores in the download's name. Opened
  // logos get one preview line, whatever the choices.
  const CommandCase cases[] = {
      {"sample.bmp",
       OpenKind::kPicture,
       {},
       "tarnwick-prepare sample.bmp sample-logo.bmp --background 0 --dither best\n"
       "tarnwick sample-logo /B0 /HC /VC\n"
       "tarnwick sample-logo /B0 /HC /VC /M"},
      {"my photo (2).JPG", OpenKind::kPicture, choices(9, "L", "B", true, true, "none"),
       "tarnwick-prepare \"my photo (2).JPG\" my_photo__2_-logo.bmp --background 9 --full "
       "--enlarge --dither none\n"
       "tarnwick my_photo__2_-logo /B9 /HL /VB /F"},
      {"a\"$b`.png", OpenKind::kPicture, choices(15, "R", "T", false, false, "best"),
       "tarnwick-prepare \"a\\\"\\$b\\`.png\" a__b_-logo.bmp --background 15 --dither best\n"
       "tarnwick a__b_-logo /B15 /HR /VT\n"
       "tarnwick a__b_-logo /B15 /HR /VT /M"},
      {"OS2LOGO", OpenKind::kLogo, {}, "tarnwick-preview OS2LOGO"},
      {"old logo.lgo", OpenKind::kLogo, {}, "tarnwick-preview \"old logo.lgo\""},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(commandLines(c.file, c.kind, made(c.choices)), c.lines);
  }
  EXPECT_EQ(downloadBase("OS2LOGO", OpenKind::kLogo), "OS2LOGO");
  // Nothing stands before the dot, so the stem falls back to "logo" and the picture's "-logo" is
  // added to that.
  EXPECT_EQ(downloadBase(".png", OpenKind::kPicture), "logo-logo");
  EXPECT_EQ(downloadBase("a/b.lgo", OpenKind::kLogo), "a_b");
}

TEST(PageInterface, TakesTheChoicesTheProgramsTakeAndNoOthers) {
  // This variable hides the helper made() within the test. It is used again on purpose: the empty
  // record further down must clear the right and bottom alignment set here.
  LogoChoices made;
  std::string error;
  ASSERT_TRUE(toLogoChoices(choices(12, "R", "B", true, true, "none"), made, error));
  EXPECT_EQ(made.background, 12);
  EXPECT_EQ(made.hAlign, kAlignRight);
  EXPECT_EQ(made.vAlign, kAlignBottom);
  EXPECT_TRUE(made.fullScreen);
  EXPECT_TRUE(made.enlarge);
  EXPECT_EQ(made.dither, DitherMethod::kNone);
  ASSERT_TRUE(toLogoChoices({}, made, error));
  EXPECT_EQ(made.hAlign, 0);
  EXPECT_EQ(made.vAlign, 0);

  // A record with only some choices, or names the table does not have, keeps the defaults.
  ASSERT_TRUE(toLogoChoices({{"enlarge", "on"}, {"zoom", "4"}}, made, error));
  EXPECT_TRUE(made.enlarge);
  EXPECT_EQ(made.background, 0);
  EXPECT_EQ(made.dither, DitherMethod::kBest);

  // Just outside the range on either side, a vertical letter for the horizontal alignment and the
  // reverse, a value in the wrong case, and a switch that is neither "on" nor empty.
  for (const PageChoices& bad :
       {choices(16, "C", "C", false, false, "best"), choices(-1, "C", "C", false, false, "best"),
        choices(0, "T", "C", false, false, "best"), choices(0, "C", "L", false, false, "best"),
        choices(0, "C", "C", false, false, "Best"), PageChoices{{"fullScreen", "yes"}}}) {
    // Emptied so that the message of the case before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(toLogoChoices(bad, made, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(PageInterface, ConstantsComeFromTheCoresTables) {
  const std::string constants = pageConstants();
  // Black is 0 and must come first; white, 0xFFFFFF or 16777215, must be the last, as the closing
  // bracket after it shows.
  EXPECT_EQ(constants.rfind("{\"colours\":[0,", 0), 0u) << constants;
  EXPECT_NE(constants.find(",16777215],"), std::string::npos) << constants;
  EXPECT_NE(constants.find("\"colourNames\":[\"black\",\"dark blue\",\"dark green\","),
            std::string::npos)
      << constants;
  EXPECT_NE(constants.find(",\"yellow\",\"white\"],"), std::string::npos) << constants;
  // The controls in the order the page has always shown them: the table's, but the size's check
  // boxes together where the last of them is.
  const std::string boxes[] = {
      "{\"legend\":\"Background colour\",\"id\":\"backgrounds\",\"controls\":[{\"name\":"
      "\"background\",\"label\":\"Background colour\",\"control\":\"swatches\",\"default\":\"0\","
      "\"values\":[{\"value\":\"0\",\"label\":\"0\"},",
      "{\"legend\":\"Horizontal alignment\",\"id\":\"hAligns\",\"controls\":[{\"name\":\"hAlign\","
      "\"label\":\"Horizontal alignment\",\"control\":\"radios\",\"default\":\"C\",\"values\":[{"
      "\"value\":\"L\",\"label\":\"Left\"},",
      "{\"legend\":\"Vertical alignment\",\"id\":\"vAligns\",",
      "{\"legend\":\"Size\",\"id\":\"sizes\",\"controls\":[{\"name\":\"fullScreen\",\"label\":"
      "\"Full screen (480 lines)\",\"control\":\"checkbox\",\"default\":\"\",\"values\":[]},{"
      "\"name\":\"enlarge\",",
      "{\"legend\":\"Colour reduction\",\"id\":\"dithers\",\"controls\":[{\"name\":\"dither\","
      "\"label\":\"Colour reduction\",\"control\":\"list\",\"default\":\"best\",\"values\":[{"
      "\"value\":\"best\",\"label\":\"best (",
  };
  std::size_t at = 0;
  for (const std::string& box : boxes) {
    // Each search starts where the box before was found, so the boxes must appear in this order
    // and not merely be present.
    at = constants.find(box, at);
    ASSERT_NE(at, std::string::npos) << box << "\n" << constants;
  }
  EXPECT_NE(constants.find("{\"value\":\"none\""), std::string::npos);
  EXPECT_NE(
      constants.find("\"fullScreenChoice\":\"fullScreen\",\"compareChoice\":\"dither\","
                     "\"extensions\":{\"logo\":\".lgo\",\"bitmap\":\".bmp\",\"dumps\":[\".vr0\","
                     "\".vr1\",\".vr2\",\".vr3\"]},"),
      std::string::npos)
      << constants;
  EXPECT_NE(constants.find("\"screenWidth\":640,\"screenLines\":480,\"logoLines\":400,"
                           "\"fullScreenLines\":480,"),
            std::string::npos)
      << constants;
  EXPECT_NE(constants.find(",\"outOfMemory\":\"Error: Ran out of memory!\"}"), std::string::npos);
}

// What the page states beside the downloads is what the downloads are.
TEST(PageInterface, StatesTheFittedSizeTheLinesAndTheLogosSize) {
  PngRecipe recipe;
  recipe.width = 320;
  recipe.height = 240;
  recipe.colourType = 2;
  // Three full samples a pixel make the picture white. White sets all four planes, so whatever
  // part of the logo it covers is certain to be found.
  recipe.samples.assign(std::size_t{recipe.width} * recipe.height * 3, 0xFFFF);
  const std::vector<std::uint8_t> png = makePng(recipe);
  LogoWorkshop workshop;
  ASSERT_TRUE(workshop.openPicture(png.data(), png.size(), "wide.png")) << workshop.message();
  // False comes before true for a reason: the full-screen result stays on the workshop's screen
  // and is encoded after the loop.
  for (const bool full : {false, true}) {
    LogoChoices choices;
    choices.fullScreen = full;
    choices.enlarge = true;
    ASSERT_TRUE(workshop.compose(choices)) << workshop.message();
    const PageResult result = describeResult(workshop);
    // The picture grows until it meets the nearer edge. In 480 lines both sides double, to 640 by
    // 480. In 400 lines the height decides: 400 / 240 is 5/3, and 320 * 5/3 is 533 when rounded
    // down.
    EXPECT_EQ(result.fittedWidth, full ? 640u : 533u);
    EXPECT_EQ(result.fittedHeight, full ? 480u : 400u);
    EXPECT_EQ(result.lines, full ? 480u : 400u);
    EXPECT_EQ(result.logoBytes, encodeBootLogo(workshop.screen()).size());
  }

  // An opened logo says nothing of its lines: white past the 400th line makes it full screen.
  const std::vector<std::uint8_t> logo = encodeBootLogo(workshop.screen());
  ASSERT_TRUE(workshop.openBootLogo(logo.data(), logo.size(), "OS2LOGO")) << workshop.message();
  const PageResult opened = describeResult(workshop);
  EXPECT_EQ(opened.fittedWidth, 0u);
  EXPECT_EQ(opened.fittedHeight, 0u);
  EXPECT_EQ(opened.lines, 480u);
  EXPECT_EQ(opened.logoBytes, logo.size());
  LogoChoices choices;
  // Opening the logo dropped the picture, so it is opened again here. With the default choices it
  // lies centred in 400 lines and leaves nothing below them.
  ASSERT_TRUE(workshop.openPicture(png.data(), png.size(), "wide.png"));
  ASSERT_TRUE(workshop.compose(choices));
  const std::vector<std::uint8_t> short400 = encodeBootLogo(workshop.screen());
  ASSERT_TRUE(workshop.openBootLogo(short400.data(), short400.size(), "OS2LOGO"));
  EXPECT_EQ(describeResult(workshop).lines, 400u);
}

// Plain words first; the programs' own line, which names the file and the place, after them.
TEST(PageInterface, SaysFailuresInPlainWordsFirst) {
  EXPECT_EQ(emptyFileMessage("holiday.jpg"),
            "holiday.jpg is empty: it holds no bytes, so there is nothing to open.");
  // The program's line must follow the plain words unchanged, after a single line break.
  EXPECT_EQ(
      damagedLogoMessage(InputDefect::Damage::kCutShort, "Error in cut.lgo: byte offset 12: short"),
      "This logo file is damaged (cut short), so it cannot be shown or used.\n"
      "Error in cut.lgo: byte offset 12: short");
  EXPECT_EQ(damagedDumpsMessage(InputDefect::Damage::kGarbled, "Error in a.vr2: line 3: odd"),
            "These dumps are damaged (garbled), so they cannot be shown or used.\n"
            "Error in a.vr2: line 3: odd");
}

}  // namespace
