#include "prepare/prepared_bitmap.h"

#include <cstddef>

#include "bitmap/palette_bitmap.h"

namespace {

constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch

}  // namespace

std::vector<std::uint8_t> encodePreparedBitmap(const std::vector<std::uint8_t>& indices,
                                               std::uint32_t width, std::uint32_t height) {
  // Two pixels a byte, each row padded to four bytes.
  const std::size_t rowBytes = (std::size_t{width} + 7) / 8 * 4;
  const std::size_t pixelBytes = rowBytes * height;
  std::vector<std::uint8_t> out;
  out.reserve(kPaletteBitmapDataOffset + pixelBytes);
  appendPaletteBitmapHead(out, width, height, static_cast<std::uint32_t>(pixelBytes),
                          kPixelsPerMetre);

  for (std::uint32_t line = height; line-- > 0;) {
    const std::uint8_t* row = indices.data() + std::size_t{line} * width;
    const std::size_t start = out.size();
    for (std::uint32_t x = 0; x < width; x += 2) {
      const std::uint8_t right = x + 1 < width ? row[x + 1] & 15u : 0;
      out.push_back(static_cast<std::uint8_t>((row[x] & 15u) << 4 | right));
    }
    out.resize(start + rowBytes, 0);
  }
  return out;
}
