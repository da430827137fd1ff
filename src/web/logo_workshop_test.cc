#include "web/logo_workshop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bitmap/reference_palette.h"
#include "preview/preview.h"
#include "writers/boot_logo_writer.h"
#include "writers/makelogo_dump.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

int colourAt(const LogoPlanes& planes, int x, int y) {
  const std::size_t k = (static_cast<std::size_t>(y) * kScreenWidth + x) / 8;
  const int bit = 7 - x % 8;
  int index = 0;
  for (int n = 0; n < 4; ++n) index |= ((planeByte(planes.planes[n], k) >> bit) & 1) << n;
  return index;
}

// A picture in the 16 colours only, so it passes the colour reduction unchanged: colour
// (x + y) % 16 at each pixel, with `clear` pixels fully transparent.
void fillPicture(LogoWorkshop& workshop, std::uint32_t width, std::uint32_t height,
                 bool clearTopLeft = false) {
  std::uint8_t* rgba = workshop.newPicture(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Bgr& colour = ReferencePalette[(x + y) % 16];
      rgba[0] = colour.red;
      rgba[1] = colour.green;
      rgba[2] = colour.blue;
      rgba[3] = clearTopLeft && x == 0 && y == 0 ? 0 : 0xFF;
      rgba += 4;
    }
  }
}

struct PlacementCase {
  LogoChoices choices;
  int x;  // where the picture's top left corner lands
  int y;
  int lines;
};

TEST(LogoWorkshop, PlacesThePictureAsTheChoicesSay) {
  const PlacementCase cases[] = {
      {{}, 300, 190, 400},
      {{7, kAlignLeft, kAlignTop, false, false, DitherMethod::kNone}, 0, 0, 400},
      {{12, kAlignRight, kAlignBottom, false, false, DitherMethod::kBest}, 600, 380, 400},
      {{1, kAlignRight, kAlignBottom, true, false, DitherMethod::kBest}, 600, 460, 480},
  };
  LogoWorkshop workshop;
  fillPicture(workshop, 40, 20);
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    ASSERT_TRUE(workshop.compose(c.choices)) << workshop.message();
    const LogoPlanes& screen = workshop.screen();
    EXPECT_EQ(screen.height, c.lines);
    EXPECT_EQ(colourAt(screen, c.x, c.y), 0);
    EXPECT_EQ(colourAt(screen, c.x + 39, c.y + 19), (39 + 19) % 16);
    const int outsideX = c.x == 0 ? 40 : c.x - 1;
    EXPECT_EQ(colourAt(screen, outsideX, c.y), c.choices.background);
    EXPECT_EQ(workshop.preparedBitmap()[0], 'B');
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
  const Bytes first = encodeBootLogo(workshop.screen());
  const Bytes firstBitmap = workshop.preparedBitmap();
  // The transparent corner shows the background, and follows it.
  EXPECT_EQ(colourAt(workshop.screen(), 295, 185), 1);
  ASSERT_TRUE(workshop.compose(red));
  EXPECT_EQ(colourAt(workshop.screen(), 295, 185), 4);
  EXPECT_NE(workshop.preparedBitmap(), firstBitmap);
  ASSERT_TRUE(workshop.compose(blue));
  EXPECT_EQ(encodeBootLogo(workshop.screen()), first);
  EXPECT_EQ(workshop.preparedBitmap(), firstBitmap);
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
  EXPECT_EQ(workshop.screen().height, 480);
  EXPECT_EQ(workshop.screen().planes, planes.planes);
  // Choices do not touch a logo that was opened rather than made.
  EXPECT_TRUE(workshop.compose({}));
  EXPECT_EQ(workshop.screen().planes, planes.planes);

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
  EXPECT_EQ(workshop.message().rfind("Error in cut.lgo: plane 2, byte offset 20: ", 0), 0u)
      << workshop.message();

  const Bytes huge(kMaxInputBytes + 1, 0);
  EXPECT_FALSE(workshop.openBootLogo(huge.data(), huge.size(), "huge.lgo"));
  EXPECT_EQ(workshop.message(),
            "Error in huge.lgo: byte offset 1048576: the file is larger than any boot logo or "
            "plane dump");

  std::array<Bytes, 4> damaged = dumps;
  damaged[2][3] = 'x';
  EXPECT_FALSE(workshop.openDumps(damaged, names));
  EXPECT_EQ(workshop.message().rfind("Error in s.vr2: plane 2, line 1, column ", 0), 0u)
      << workshop.message();

  EXPECT_EQ(workshop.screen().planes, planes.planes);
}

}  // namespace
