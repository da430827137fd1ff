#include "web/screen_image.h"

#include <algorithm>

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

void drawPictureOnScreen(const LogoPlanes& planes, const RgbImage& picture, std::uint8_t* rgba) {
  drawScreen(planes, rgba);
  if (planes.x < 0 || planes.y < 0 ||
      picture.rgb.size() < std::size_t{picture.width} * picture.height * 3) {
    return;
  }
  const auto left = static_cast<std::uint32_t>(planes.x);
  const auto top = static_cast<std::uint32_t>(planes.y);
  const auto lines = static_cast<std::uint32_t>(std::clamp(planes.height, 0, kScreenLines));
  if (left >= screen::kWidth || top >= lines) return;
  const std::uint32_t columns = std::min(picture.width, screen::kWidth - left);
  const std::uint32_t rows = std::min(picture.height, lines - top);
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint8_t* from = picture.rgb.data() + std::size_t{y} * picture.width * 3;
    std::uint8_t* to = rgba + (std::size_t{top + y} * screen::kWidth + left) * 4;
    for (std::uint32_t x = 0; x < columns; ++x, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
}
