/*
 * Checks that a LogoWorkshop turns pictures and logo files into the right screen, prepared bitmap,
 * downloads and messages. Helpers build small PNG, JPEG and logo files in memory; the tests open
 * them, compose with some choices, then read pixels back out of the four planes or compare whole
 * files. One test also runs the tarnwick-prepare binary on the same bytes and takes its output as
 * the expected result. Opening a logo and refusing a damaged one are tried on a workshop that
 * already holds something, so that leftovers or lost state would show.
 */
#include "web/logo_workshop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/reference_palette.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_dump.h"
#include "preview/preview.h"
#include "testing/bmp_fixture.h"
#include "testing/decoder_test_util.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gathers one pixel's colour index, plane n giving bit n. The leftmost pixel of a byte is its
// highest bit: at 640 pixels a line, (295, 185) is pixel 118695, so byte 14836, and 295 % 8 = 7
// picks bit 0.
int colourAt(const LogoPlanes& planes, int x, int y) {
  const std::size_t k = (static_cast<std::size_t>(y) * kScreenWidth + x) / 8;
  const int bit = 7 - x % 8;
  int index = 0;
  for (int n = 0; n < 4; ++n) index |= ((planeByte(planes.planes[n], k) >> bit) & 1) << n;
  return index;
}

// A PNG in the 16 colours only, so it passes the colour reduction unchanged: colour
// (x + y) % 16 at each pixel, the top left one fully transparent when `clearTopLeft`.
Bytes pictureFile(std::uint32_t width, std::uint32_t height, bool clearTopLeft = false) {
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  // PNG colour type 6 is RGBA, so each pixel needs four samples, alpha last.
  recipe.colourType = 6;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Bgr& colour = ReferencePalette[(x + y) % 16];
      const bool clear = clearTopLeft && x == 0 && y == 0;
      recipe.samples.insert(recipe.samples.end(), {colour.red, colour.green, colour.blue,
                                                   static_cast<std::uint16_t>(clear ? 0 : 0xFF)});
    }
  }
  return makePng(recipe);
}

// The file's bytes are gone once this returns, so a later compose() works only if the workshop has
// kept its own copy. A failed ASSERT_TRUE leaves this helper, not the test that called it.
void fillPicture(LogoWorkshop& workshop, std::uint32_t width, std::uint32_t height,
                 bool clearTopLeft = false) {
  const Bytes file = pictureFile(width, height, clearTopLeft);
  ASSERT_TRUE(workshop.openPicture(file.data(), file.size(), "picture.png")) << workshop.message();
}

struct PlacementCase {
  LogoChoices choices;
  int x;  // where the picture's top left corner lands
  int y;
  int lines;
};

TEST(LogoWorkshop, PlacesThePictureAsTheChoicesSay) {
  // Where a 40 by 20 picture lands on a 640-pixel line: centred in 400 lines at (640 - 40) / 2 =
  // 300 and (400 - 20) / 2 = 190; at the bottom right at 600, 380, or at 600, 460 when the full
  // screen has 480 lines.
  const PlacementCase cases[] = {
      {{}, 300, 190, 400},
      {{{7, kAlignLeft, kAlignTop, false, false}, false, DitherMethod::kNone}, 0, 0, 400},
      {{{12, kAlignRight, kAlignBottom, false, false}, false, DitherMethod::kBest}, 600, 380, 400},
      {{{1, kAlignRight, kAlignBottom, true, false}, false, DitherMethod::kBest}, 600, 460, 480},
  };
  LogoWorkshop workshop;
  fillPicture(workshop, 40, 20);
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    ASSERT_TRUE(workshop.compose(c.choices)) << workshop.message();
    const LogoPlanes& screen = workshop.screen();
    EXPECT_EQ(screen.height, c.lines);
    EXPECT_EQ(colourAt(screen, c.x, c.y), 0);
    // The opposite corner holds colour 58 % 16 = 10, so a picture that was shifted, cropped or
    // scaled would not match.
    EXPECT_EQ(colourAt(screen, c.x + 39, c.y + 19), (39 + 19) % 16);
    // The nearest pixel beside the picture: the column to its left, or column 40 when the picture
    // starts at the left edge.
    const int outsideX = c.x == 0 ? 40 : c.x - 1;
    EXPECT_EQ(colourAt(screen, outsideX, c.y), c.choices.background);
    EXPECT_EQ(workshop.preparedBitmap()[0], 'B');
    // The picture before its colours were reduced, as large as the one placed.
    ASSERT_NE(workshop.fittedPicture(), nullptr);
    EXPECT_EQ(workshop.fittedPicture()->width, 40u);
    EXPECT_EQ(workshop.fittedPicture()->height, 20u);
  }
}

TEST(LogoWorkshop, ChoicesMadeAgainGiveTheSameFilesAsAtFirst) {
  LogoWorkshop workshop;
  fillPicture(workshop, 50, 30, true);
  LogoChoices blue;
  blue.background = 1;
  LogoChoices red = blue;
  red.background = 4;
  red.dither = DitherMethod::kNone;

  ASSERT_TRUE(workshop.compose(blue));
  // Both results are copied here, because screen() and preparedBitmap() return references whose
  // contents change with the next compose().
  const Bytes first = encodeBootLogo(workshop.screen());
  const Bytes firstBitmap = workshop.preparedBitmap();
  // The transparent corner shows the background, and follows it.
  EXPECT_EQ(colourAt(workshop.screen(), 295, 185), 1);
  ASSERT_TRUE(workshop.compose(red));
  EXPECT_EQ(colourAt(workshop.screen(), 295, 185), 4);
  EXPECT_NE(workshop.preparedBitmap(), firstBitmap);
  // Blue comes round a second time after red, so a result kept under the wrong choices would show
  // up as different bytes.
  ASSERT_TRUE(workshop.compose(blue));
  EXPECT_EQ(encodeBootLogo(workshop.screen()), first);
  EXPECT_EQ(workshop.preparedBitmap(), firstBitmap);
}

// A photo-like gradient of RGB samples.
std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> samples;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Red and green rise to at most 254, since x stays below width: 399 * 255 / 400 = 254. Blue
      // wraps at 256 and so has sharp edges. Together they give far more than 16 colours, which
      // makes the reduction do real work.
      samples.insert(samples.end(), {static_cast<std::uint8_t>(x * 255 / width),
                                     static_cast<std::uint8_t>(y * 255 / height),
                                     static_cast<std::uint8_t>((x * 3 + y) % 256)});
    }
  }
  return samples;
}

Bytes opaquePng(std::uint32_t width, std::uint32_t height) {
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.colourType = 2;
  for (const std::uint8_t sample : gradient(width, height)) recipe.samples.push_back(sample);
  return makePng(recipe);
}

// A progressive JPEG with an EXIF orientation of 6, a quarter turn. At 900 by 700 it is larger
// than the screen whichever way it is turned, so it has to be shrunk.
Bytes turnedJpeg() {
  JpegRecipe recipe;
  recipe.width = 900;
  recipe.height = 700;
  recipe.progressive = true;
  recipe.samples = gradient(recipe.width, recipe.height);
  recipe.exif = makeExif(6, false);
  return makeJpeg(recipe);
}

// Keeps the first two thirds, 200 bytes of 300, so the file still begins like a sound picture and
// the damage comes later. The parameter is a copy; the caller's file stays whole.
Bytes cut(Bytes file) {
  file.resize(file.size() * 2 / 3);
  return file;
}

// The name serves both as the file in the temporary directory and as the name given to
// openPicture(), so that both sides name the same file in their messages.
struct ProgramCase {
  const char* name;
  Bytes file;
  LogoChoices choices;
};

// The page's picture, files and message are tarnwick-prepare's, whichever choices come first.
TEST(LogoWorkshop, MakesTheBitmapAndMessageTarnwickPrepareWrites) {
  LogoChoices fullEnlarged;
  fullEnlarged.background = 9;
  fullEnlarged.fullScreen = true;
  fullEnlarged.enlarge = true;
  LogoChoices plain;
  plain.dither = DitherMethod::kNone;
  LogoChoices clearOnBlue;
  clearOnBlue.background = 1;
  const ProgramCase cases[] = {
      {"square.png", opaquePng(400, 400), fullEnlarged},
      {"square.png", opaquePng(400, 400), plain},
      {"clear.png", pictureFile(300, 200, true), clearOnBlue},
      {"turned.jpg", turnedJpeg(), fullEnlarged},
      {"turned.jpg", turnedJpeg(), plain},
      {"cut.png", cut(opaquePng(300, 300)), plain},
      {"cut.jpg", cut(turnedJpeg()), plain},
      {"notes.txt", Bytes{'h', 'e', 'l', 'l', 'o'}, plain},
  };
  TempDir dir;
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(dir.path() + "/" + c.name, c.file));
    std::vector<std::string> args = {c.name, "out.bmp", "--background",
                                     std::to_string(c.choices.background)};
    if (c.choices.fullScreen) args.push_back("--full");
    if (c.choices.enlarge) args.push_back("--enlarge");
    if (c.choices.dither == DitherMethod::kNone) args.insert(args.end(), {"--dither", "none"});
    // Removes the previous case's output, which could otherwise be read as this case's result.
    std::remove((dir.path() + "/out.bmp").c_str());
    const ProgramResult program = runProgram(TARNWICK_PREPARE_BINARY, args, dir.path());

    LogoWorkshop workshop;
    // The picture may be refused on opening or later while composing; either way made is false and
    // message() holds the reason.
    const bool made =
        workshop.openPicture(c.file.data(), c.file.size(), c.name) && workshop.compose(c.choices);
    if (program.status == 0) {
      ASSERT_TRUE(made) << workshop.message();
      EXPECT_EQ(workshop.preparedBitmap(), readFile(dir.path() + "/out.bmp"));
      // The downloads by name are the files tarnwick-prepare writes under such names.
      EXPECT_EQ(workshop.download(".bmp"), workshop.preparedBitmap());
      EXPECT_TRUE(workshop.download(".png").empty());
      args[1] = "out.lgo";
      ASSERT_EQ(runProgram(TARNWICK_PREPARE_BINARY, args, dir.path()).status, 0);
      EXPECT_EQ(workshop.download(".lgo"), readFile(dir.path() + "/out.lgo"));
      if (!c.choices.fullScreen) {
        // One output name makes the program write four dumps, out.VR0 to out.VR3. This is left out
        // for a full screen, which has no dumps.
        args[1] = "out.VR0";
        ASSERT_EQ(runProgram(TARNWICK_PREPARE_BINARY, args, dir.path()).status, 0);
        for (const char n : {'0', '1', '2', '3'}) {
          EXPECT_EQ(workshop.download(std::string(".vr") + n),
                    readFile(dir.path() + "/out.VR" + n));
        }
      }
    } else {
      EXPECT_FALSE(made);
      // The program ends its line with a newline, which message() leaves off.
      EXPECT_EQ(workshop.message() + "\n", program.err);
      EXPECT_TRUE(workshop.preparedBitmap().empty());
    }
  }
}

// A logo whose every line is its own colour, so planes in the wrong place would show.
LogoPlanes stripes() {
  LogoPlanes planes;
  for (std::size_t word = 0; word < kPlaneWords; ++word) {
    const std::size_t line = word / kWordsPerLine;
    for (std::size_t n = 0; n < 4; ++n) planes.planes[n][word] = (line >> n) & 1 ? 0xFFFF : 0;
  }
  return planes;
}

TEST(LogoWorkshop, OpensALogoFileAndItsDumps) {
  const LogoPlanes planes = stripes();
  LogoWorkshop workshop;
  fillPicture(workshop, 10, 10);
  ASSERT_TRUE(workshop.compose({}));

  const Bytes logo = encodeBootLogo(planes);
  ASSERT_TRUE(workshop.openBootLogo(logo.data(), logo.size(), "stripes.lgo"));
  EXPECT_FALSE(workshop.hasPicture());
  EXPECT_TRUE(workshop.preparedBitmap().empty());
  EXPECT_EQ(workshop.fittedPicture(), nullptr);
  EXPECT_EQ(workshop.screen().height, 480);
  EXPECT_EQ(workshop.screen().planes, planes.planes);
  // Choices do not touch a logo that was opened rather than made.
  EXPECT_TRUE(workshop.compose({}));
  EXPECT_EQ(workshop.screen().planes, planes.planes);

  // Puts a picture back on the screen first; with the stripes still there, the last check would
  // pass even if openDumps() changed nothing.
  fillPicture(workshop, 10, 10);
  ASSERT_TRUE(workshop.compose({}));
  std::array<Bytes, 4> dumps;
  for (std::size_t n = 0; n < 4; ++n) dumps[n] = formatMakelogoDump(planes.planes[n]);
  ASSERT_TRUE(workshop.openDumps(dumps, {"s.vr0", "s.vr1", "s.vr2", "s.vr3"}));
  EXPECT_EQ(workshop.screen().planes, planes.planes);
}

TEST(LogoWorkshop, ADamagedFileLeavesTheScreenAndSaysWhyAsThePreviewDoes) {
  const LogoPlanes planes = stripes();
  const Bytes logo = encodeBootLogo(planes);
  std::array<Bytes, 4> dumps;
  for (std::size_t n = 0; n < 4; ++n) dumps[n] = formatMakelogoDump(planes.planes[n]);
  const std::array<std::string, 4> names = {"s.vr0", "s.vr1", "s.vr2", "s.vr3"};

  LogoWorkshop workshop;
  ASSERT_TRUE(workshop.openBootLogo(logo.data(), logo.size(), "good.lgo"));

  const Bytes truncated(logo.begin(), logo.begin() + 20);
  EXPECT_FALSE(workshop.openBootLogo(truncated.data(), truncated.size(), "cut.lgo"));
  // Searching with rfind at position 0 tests for a prefix, so the rest of the wording is free to
  // change. Offset 20 is the first byte missing after the 20 that were kept.
  EXPECT_EQ(workshop.message().rfind("Error in cut.lgo: plane 2, byte offset 20: ", 0), 0u)
      << workshop.message();
  EXPECT_EQ(workshop.damage(), InputDefect::Damage::kCutShort);

  // One byte over the limit is enough to be refused.
  const Bytes huge(kMaxInputBytes + 1, 0);
  EXPECT_FALSE(workshop.openBootLogo(huge.data(), huge.size(), "huge.lgo"));
  EXPECT_EQ(workshop.message(),
            "Error in huge.lgo: byte offset 1048576: the file is larger than any boot logo or "
            "plane dump");
  EXPECT_EQ(workshop.damage(), InputDefect::Damage::kTooLarge);

  std::array<Bytes, 4> damaged = dumps;
  damaged[2][3] = 'x';
  EXPECT_FALSE(workshop.openDumps(damaged, names));
  EXPECT_EQ(workshop.message().rfind("Error in s.vr2: plane 2, line 1, column ", 0), 0u)
      << workshop.message();
  EXPECT_EQ(workshop.damage(), InputDefect::Damage::kGarbled);

  // After three refusals the screen is still the logo opened at the start.
  EXPECT_EQ(workshop.screen().planes, planes.planes);
}

}  // namespace
