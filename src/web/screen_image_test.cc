#include "web/screen_image.h"

#include <gtest/gtest.h>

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

}  // namespace
