#include "web/screen_image.h"

#include "bitmap/reference_palette.h"

void drawScreen(const LogoPlanes& planes, std::uint8_t* rgba) {
  for (std::size_t k = 0; k < kPlaneBytes; ++k) {
    const std::uint8_t bits[4] = {planeByte(planes.planes[0], k), planeByte(planes.planes[1], k),
                                  planeByte(planes.planes[2], k), planeByte(planes.planes[3], k)};
    for (int column = 7; column >= 0; --column) {
      unsigned index = 0;
      for (unsigned n = 0; n < 4; ++n) index |= ((bits[n] >> column) & 1u) << n;
      const Bgr& colour = ReferencePalette[index];
      *rgba++ = colour.red;
      *rgba++ = colour.green;
      *rgba++ = colour.blue;
      *rgba++ = 0xFF;
    }
  }
}
