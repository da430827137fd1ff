// A picture in memory as the fit and the colour reduction pass it on: 8-bit sRGB, no alpha.
#pragma once

#include <cstdint>
#include <vector>

struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue of each pixel, row 0 on top
};
