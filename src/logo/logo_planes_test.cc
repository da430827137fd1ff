#include "logo/logo_planes.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "testing/bmp_fixture.h"

namespace {

// Loads a picture of colour indices through the real reader (the default palette maps index i
// onto colour i).
std::unique_ptr<BitmapImage> loadPicture(int width, int height, std::vector<std::uint8_t> colours) {
  BmpRecipe bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.indices = std::move(colours);
  const std::vector<std::uint8_t> bytes = makeBmp(bmp);
  ByteStream stream(bytes.data(), bytes.size());
  return std::make_unique<BitmapImage>(stream);
}

// A picture whose every pixel differs from its neighbours in some plane, so misplacement shows.
std::vector<std::uint8_t> patterned(int width, int height) {
  std::vector<std::uint8_t> colours;
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j)
      colours.push_back(static_cast<std::uint8_t>((i * 7 + j * 3) % 16));
  }
  return colours;
}

int colourAt(const LogoPlanes& planes, int column, int line) {
  const std::size_t word = static_cast<std::size_t>(line) * kWordsPerLine + column / 16;
  const auto bit = static_cast<std::uint16_t>(1u << (15 - column % 16));
  int colour = 0;
  for (int n = 0; n < 4; ++n) {
    if ((planes.planes[n][word] & bit) != 0) colour |= 1 << n;
  }
  return colour;
}

// Every screen pixel: the picture inside its rectangle (top rows only when cut), the background
// in the rest of the logo area, zero below it.
void expectScreen(const LogoPlanes& planes, const BitmapImage& image, int background) {
  const int w = static_cast<int>(image.width());
  for (int line = 0; line < kScreenLines; ++line) {
    for (int column = 0; column < kScreenWidth; ++column) {
      const int i = line - planes.y;
      const int j = column - planes.x;
      int expected = line < planes.height ? background : 0;
      if (line < planes.height && i >= 0 && i < static_cast<int>(image.height()) && j >= 0 &&
          j < w) {
        expected = image.pixels()[static_cast<std::size_t>(i * w + j)];
      }
      ASSERT_EQ(colourAt(planes, column, line), expected)
          << "column " << column << " line " << line;
    }
  }
}

struct PlacementCase {
  std::string name;
  int width;
  int height;
  std::uint8_t hAlign;
  std::uint8_t vAlign;
  int fullScreen;
  int x;
  int y;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, PutsThePictureInPlace) {
  const PlacementCase& c = GetParam();
  const auto image = loadPicture(c.width, c.height, patterned(c.width, c.height));
  ASSERT_EQ(image->status(), 0);
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, *image, 6, c.hAlign, c.vAlign, c.fullScreen);
  EXPECT_EQ(planes->height, c.fullScreen != 0 ? 480 : 400);
  EXPECT_EQ(planes->x, c.x);
  EXPECT_EQ(planes->y, c.y);
  expectScreen(*planes, *image, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, PlacementTest,
    testing::Values(PlacementCase{"CentredEven", 100, 100, 0, 0, 0, 270, 150},
                    PlacementCase{"CentredOdd", 101, 101, 0, 0, 0, 269, 149},
                    PlacementCase{"RightFullWidth", 640, 10, kAlignRight, 0, 0, 0, 195},
                    PlacementCase{"RightNarrow", 100, 10, kAlignRight, kAlignTop, 0, 540, 0},
                    PlacementCase{"LeftBottom", 17, 100, kAlignLeft, kAlignBottom, 0, 0, 300},
                    PlacementCase{"BottomFullScreen", 100, 100, 0, kAlignBottom, 1, 270, 380},
                    PlacementCase{"CentredFullScreen", 33, 3, 7, 9, 1, 303, 238},
                    PlacementCase{"UnalignedColumn", 3, 1, kAlignLeft, kAlignTop, 0, 0, 0}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// Without /F the logo area is 400 lines: a 480-line picture keeps its top 400 whatever the
// alignment, and the screen lines below stay zero.
TEST(ComposeLogoTest, TallPictureLosesItsLowestLines) {
  std::vector<std::uint8_t> colours;
  for (int i = 0; i < 480; ++i)
    colours.insert(colours.end(), 640, static_cast<std::uint8_t>(i % 15 + 1));
  const auto image = loadPicture(640, 480, colours);
  ASSERT_EQ(image->status(), 0);
  for (const std::uint8_t vAlign : {std::uint8_t{0}, kAlignTop, kAlignBottom}) {
    auto planes = std::make_unique<LogoPlanes>();
    composeLogo(*planes, *image, 0, 0, vAlign, 0);
    EXPECT_EQ(planes->y, 0);
    for (int line = 0; line < kScreenLines; ++line) {
      const int expected = line < 400 ? line % 15 + 1 : 0;
      ASSERT_EQ(colourAt(*planes, 0, line), expected) << "line " << line;
      ASSERT_EQ(colourAt(*planes, 639, line), expected) << "line " << line;
    }
  }
}

TEST(ComposeLogoTest, BlackPixelOnWhiteClearsAllPlanes) {
  const auto image = loadPicture(2, 1, {0, 15});
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, *image, 15, kAlignLeft, kAlignTop, 0);
  EXPECT_EQ(colourAt(*planes, 0, 0), 0);
  EXPECT_EQ(colourAt(*planes, 1, 0), 15);
  EXPECT_EQ(colourAt(*planes, 2, 0), 15);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(planes->planes[n][0], 0x7FFF) << "plane " << n;
}

TEST(ComposeLogoTest, WhiteFullScreenAroundThePicture) {
  const auto image = loadPicture(20, 20, patterned(20, 20));
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, *image, 15, 0, 0, 1);
  expectScreen(*planes, *image, 15);
}

// The driver never composes a rejected picture, but its headers may still claim a size the
// screen cannot hold; nothing beyond the background may be drawn from it.
TEST(ComposeLogoTest, RejectedPictureDrawsNothing) {
  BmpRecipe bmp;
  bmp.width = 700;
  bmp.height = 10;
  const std::vector<std::uint8_t> bytes = makeBmp(bmp);
  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  ASSERT_NE(image.status(), 0);
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, image, 9, 0, 0, 0);
  for (int line = 0; line < kScreenLines; ++line) {
    ASSERT_EQ(colourAt(*planes, 0, line), line < 400 ? 9 : 0) << "line " << line;
  }
}

// Whole words of the picture are placed 16 pixels at once and the words it shares with the
// background pixel by pixel; every start column within a word and widths around a word, within
// one word included, must give the same picture.
TEST(PlaceImageTest, AnyColumnAndWidth) {
  for (const int width : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100}) {
    const auto image = loadPicture(width, 2, patterned(width, 2));
    ASSERT_EQ(image->status(), 0);
    for (int x = 0; x < 32; ++x) {
      auto planes = std::make_unique<LogoPlanes>();
      planes->height = 400;
      planes->x = x;
      planes->y = 5;
      fillBackground(*planes, 6);
      placeImage(*planes, *image);
      for (int line = 4; line < 8; ++line) {
        for (int column = 0; column < kScreenWidth; ++column) {
          const int i = line - 5;
          const int j = column - x;
          const int expected = i >= 0 && i < 2 && j >= 0 && j < width
                                   ? image->pixels()[static_cast<std::size_t>(i * width + j)]
                                   : 6;
          ASSERT_EQ(colourAt(*planes, column, line), expected)
              << "width " << width << " x " << x << " column " << column << " line " << line;
        }
      }
    }
  }
}

TEST(FillBackgroundTest, SetsEachPlaneFromItsBit) {
  struct Case {
    std::uint8_t colour;
    std::int32_t height;
  };
  for (const Case c : {Case{9, 400}, Case{9, 480}, Case{15, 480}, Case{6, 400}, Case{0, 400}}) {
    auto planes = std::make_unique<LogoPlanes>();
    for (Plane& plane : planes->planes) plane.fill(0x5A5A);  // stale content must go
    planes->height = c.height;
    fillBackground(*planes, c.colour);
    for (std::size_t n = 0; n < 4; ++n) {
      const std::uint16_t fill = ((c.colour >> n) & 1) != 0 ? 0xFFFF : 0;
      const std::size_t area = static_cast<std::size_t>(c.height) * kWordsPerLine;
      for (std::size_t w = 0; w < kPlaneWords; ++w) {
        ASSERT_EQ(planes->planes[n][w], w < area ? fill : 0)
            << "colour " << int{c.colour} << " height " << c.height << " plane " << n << " word "
            << w;
      }
    }
  }
}

TEST(PlaneByteTest, HighByteOfEachWordComesFirst) {
  Plane plane{};
  plane[0] = 0x8001;
  plane[kPlaneWords - 1] = 0x1234;
  EXPECT_EQ(planeByte(plane, 0), 0x80);
  EXPECT_EQ(planeByte(plane, 1), 0x01);
  EXPECT_EQ(planeByte(plane, kPlaneBytes - 2), 0x12);
  EXPECT_EQ(planeByte(plane, kPlaneBytes - 1), 0x34);
}

TEST(SetPlaneByteTest, IsTheInverseOfPlaneByte) {
  Plane plane{};
  for (std::size_t k = 0; k < kPlaneBytes; ++k) {
    setPlaneByte(plane, k, static_cast<std::uint8_t>(k * 31 + 5));
  }
  for (std::size_t k = 0; k < kPlaneBytes; ++k) {
    ASSERT_EQ(planeByte(plane, k), static_cast<std::uint8_t>(k * 31 + 5)) << k;
  }
  setPlaneByte(plane, 1, 0x00);
  EXPECT_EQ(planeByte(plane, 0), 5);  // its neighbour in the word is left alone
}

}  // namespace
