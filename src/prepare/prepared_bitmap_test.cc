#include "prepare/prepared_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "bitmap/reference_palette.h"
#include "byte_order.h"

namespace {

std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> indices(std::size_t{width} * height);
  for (std::size_t i = 0; i < indices.size(); ++i)
    indices[i] = static_cast<std::uint8_t>((i * 7 + i / width) % 16);
  return indices;
}

TEST(PreparedBitmap, TheConverterReadsBackEveryIndexAtEveryRowPadding) {
  for (std::uint32_t width = 1; width <= 9; ++width) {
    const std::uint32_t height = 3;
    const std::vector<std::uint8_t> indices = pattern(width, height);
    const std::vector<std::uint8_t> bmp = encodePreparedBitmap(indices, width, height);
    EXPECT_EQ(loadU32(bmp, 14), 40u);
    EXPECT_EQ(loadU16(bmp, 28), 4u);
    EXPECT_EQ(loadU32(bmp, 30), 0u);
    EXPECT_EQ(loadU32(bmp, 2), bmp.size());
    EXPECT_EQ(bmp.size(), 14u + 40 + 64 + (width + 7) / 8 * 4 * height);
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(bmp[54 + 4 * i], ReferencePalette[i].blue);
      EXPECT_EQ(bmp[54 + 4 * i + 1], ReferencePalette[i].green);
      EXPECT_EQ(bmp[54 + 4 * i + 2], ReferencePalette[i].red);
    }
    ByteStream stream(bmp.data(), bmp.size());
    const BitmapImage image(stream);
    ASSERT_EQ(image.status(), 0) << width;
    EXPECT_EQ(image.pixels(), indices) << width;
  }
}

}  // namespace
