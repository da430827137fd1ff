#include "prepare/reduce/linear_palette.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "bitmap/reference_palette.h"
#include "prepare/srgb.h"

const LinearPalette& linearPalette() {
  static const LinearPalette p = [] {
    LinearPalette q{};
    for (int i = 0; i < kColours; ++i) {
      const Bgr& c = ReferencePalette[static_cast<std::size_t>(i)];
      q.linear[i][0] = srgbToLinear(c.red);
      q.linear[i][1] = srgbToLinear(c.green);
      q.linear[i][2] = srgbToLinear(c.blue);
      q.opponent[i] = toOpponent(q.linear[i]);
    }
    return q;
  }();
  return p;
}

int exactIndex(const std::uint8_t* rgb) {
  // Packed, a colour is tested against each of the sixteen with one comparison: the reduction asks
  // for every pixel.
  static const std::array<std::uint32_t, kColours> packed = [] {
    std::array<std::uint32_t, kColours> p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
      const Bgr& c = ReferencePalette[i];
      p[i] = packedColour(c.red, c.green, c.blue);
    }
    return p;
  }();
  const auto found = std::find(packed.begin(), packed.end(), packedColour(rgb[0], rgb[1], rgb[2]));
  return found == packed.end() ? -1 : static_cast<int>(found - packed.begin());
}
