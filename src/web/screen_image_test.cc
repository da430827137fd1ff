#include "web/screen_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "bitmap/reference_palette.h"
#include "preview/preview.h"

namespace {

TEST(DrawScreen, ShowsThePixelsThePreviewPictureHolds) {
  LogoPlanes planes;
  std::mt19937 random(14);
  for (Plane& plane : planes.planes) {
    for (std::uint16_t& word : plane) word = static_cast<std::uint16_t>(random());
  }
  std::vector<std::uint8_t> rgba(kScreenRgbaBytes);
  drawScreen(planes, rgba.data());

  // The preview: 4 bits a pixel, high nibble first, rows bottom first behind 118 header bytes.
  const std::vector<std::uint8_t> preview = renderPreview(planes);
  for (int y = 0; y < kScreenLines; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::uint8_t byte = preview[118 + (kScreenLines - 1 - y) * 320 + x / 2];
      const Bgr& colour = ReferencePalette[x % 2 == 0 ? byte >> 4 : byte & 0xF];
      const std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * kScreenWidth + x) * 4];
      ASSERT_EQ(pixel[0], colour.red) << x << "," << y;
      ASSERT_EQ(pixel[1], colour.green) << x << "," << y;
      ASSERT_EQ(pixel[2], colour.blue) << x << "," << y;
      ASSERT_EQ(pixel[3], 0xFF) << x << "," << y;
    }
  }
}

struct PictureCase {
  const char* what;
  std::int32_t x, y, height;
};

// The picture covers exactly what the logo's own pixels cover: from its corner, cut off at the
// screen's right edge and below the logo's lines.
TEST(DrawPictureOnScreen, PutsThePictureWhereTheLogoPlacedIt) {
  const PictureCase cases[] = {{"inside", 100, 50, 400},
                               {"cut off right and below", 630, 395, 400},
                               {"full screen", 0, 470, 480},
                               {"below the logo", 0, 400, 400}};
  RgbImage picture;
  picture.width = 20;
  picture.height = 12;
  for (std::uint32_t i = 0; i < picture.width * picture.height; ++i) {
    picture.rgb.insert(picture.rgb.end(), {static_cast<std::uint8_t>(i), 7, 200});
  }
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogoPlanes planes;
    planes.planes[2].fill(0xFFFF);  // colour 4 everywhere
    planes.x = c.x;
    planes.y = c.y;
    planes.height = c.height;
    std::vector<std::uint8_t> screen(kScreenRgbaBytes);
    drawScreen(planes, screen.data());
    std::vector<std::uint8_t> rgba(kScreenRgbaBytes);
    drawPictureOnScreen(planes, picture, rgba.data());
    for (int y = 0; y < kScreenLines; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * kScreenWidth + x) * 4;
        const int px = x - c.x;
        const int py = y - c.y;
        const bool inPicture = px >= 0 && py >= 0 && px < 20 && py < 12 && y < c.height;
        if (inPicture) {
          ASSERT_EQ(rgba[at], static_cast<std::uint8_t>(py * 20 + px)) << x << "," << y;
          ASSERT_EQ(rgba[at + 1], 7);
          ASSERT_EQ(rgba[at + 2], 200);
          ASSERT_EQ(rgba[at + 3], 0xFF);
        } else {
          ASSERT_EQ(0, std::memcmp(&rgba[at], &screen[at], 4)) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
