#include <cstddef>

#include "bitmap/palette_bitmap.h"
#include "prepare/prepare.h"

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

std::vector<std::uint8_t> preparePicture(const std::uint8_t* rgba, std::uint32_t width,
                                         std::uint32_t height, const PrepareOptions& options) {
  if (width == 0 || height == 0) return {};
  std::uint32_t fittedWidth = 0;
  std::uint32_t fittedHeight = 0;
  fittedSize(width, height, options, fittedWidth, fittedHeight);
  PictureFitter fitter(width, height, fittedWidth, fittedHeight, options.background);
  for (std::uint32_t y = 0; y < height; ++y) fitter.addRow(rgba + std::size_t{y} * width * 4);
  const RgbImage fitted = fitter.finish();
  return encodePreparedBitmap(reduceColours(fitted, options.dither), fitted.width, fitted.height);
}
