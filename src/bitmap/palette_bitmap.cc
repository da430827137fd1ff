#include "bitmap/palette_bitmap.h"

#include "bitmap/reference_palette.h"
#include "byte_order.h"

namespace {

constexpr std::uint32_t kInfoHeaderBytes = 40;

}  // namespace

void appendPaletteBitmapHead(std::vector<std::uint8_t>& out, std::uint32_t width,
                             std::uint32_t height, std::uint32_t pixelBytes,
                             std::uint32_t pixelsPerMetre) {
  out.push_back('B');
  out.push_back('M');
  appendU32(out, kPaletteBitmapDataOffset + pixelBytes);
  appendU32(out, 0);  // the two hotspot fields
  appendU32(out, kPaletteBitmapDataOffset);

  appendU32(out, kInfoHeaderBytes);
  appendU32(out, width);
  appendU32(out, height);  // positive: rows bottom first
  appendU16(out, 1);       // planes
  appendU16(out, 4);       // bits per pixel
  appendU32(out, 0);       // no compression
  appendU32(out, pixelBytes);
  appendU32(out, pixelsPerMetre);
  appendU32(out, pixelsPerMetre);
  appendU32(out, 16);  // colours used
  appendU32(out, 0);   // all colours important

  for (const Bgr& colour : ReferencePalette) {
    out.push_back(colour.blue);
    out.push_back(colour.green);
    out.push_back(colour.red);
    out.push_back(0);
  }
}
