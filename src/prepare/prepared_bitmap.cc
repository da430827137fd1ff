#include <cstddef>

#include "bitmap/reference_palette.h"
#include "byte_order.h"
#include "prepare/prepare.h"

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kPaletteBytes = 16 * 4;
constexpr std::uint32_t kDataOffset = kFileHeaderBytes + kInfoHeaderBytes + kPaletteBytes;

}  // namespace

std::vector<std::uint8_t> encodePreparedBitmap(const std::vector<std::uint8_t>& indices,
                                               std::uint32_t width, std::uint32_t height) {
  // Two pixels a byte, each row padded to four bytes.
  const std::size_t rowBytes = (std::size_t{width} + 7) / 8 * 4;
  const std::size_t pixelBytes = rowBytes * height;
  std::vector<std::uint8_t> out;
  out.reserve(kDataOffset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  appendU32(out, static_cast<std::uint32_t>(kDataOffset + pixelBytes));
  appendU32(out, 0);  // the two hotspot fields
  appendU32(out, kDataOffset);

  appendU32(out, kInfoHeaderBytes);
  appendU32(out, width);
  appendU32(out, height);  // positive: rows bottom first
  appendU16(out, 1);       // planes
  appendU16(out, 4);       // bits per pixel
  appendU32(out, 0);       // no compression
  appendU32(out, static_cast<std::uint32_t>(pixelBytes));
  appendU32(out, 2835);  // 72 dots per inch, both ways
  appendU32(out, 2835);
  appendU32(out, 16);  // colours used
  appendU32(out, 0);   // all colours important

  for (const Bgr& colour : ReferencePalette) {
    out.push_back(colour.blue);
    out.push_back(colour.green);
    out.push_back(colour.red);
    out.push_back(0);
  }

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
