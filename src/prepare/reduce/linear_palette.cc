#include "prepare/reduce/linear_palette.h"

#include <algorithm>
#include <array>
#include <cassert>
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

namespace {

// Each channel of the sixteen takes one of four values: a colour is looked up by the place of
// each of its channels among them (kNoPlace: none of them), without a search, as the reduction
// asks for every pixel.
constexpr std::size_t kNoPlace = 4;
struct Places {
  std::array<std::uint8_t, 256> of;
  std::array<std::int8_t, kNoPlace * kNoPlace * kNoPlace> colour;
};

Places placesOfColours() {
  Places p{};
  p.of.fill(kNoPlace);
  std::uint8_t values = 0;
  for (const Bgr& c : ReferencePalette) {
    for (const std::uint8_t v : {c.red, c.green, c.blue}) {
      if (p.of[v] == kNoPlace) p.of[v] = values++;
    }
  }
  assert(values <= kNoPlace);
  p.colour.fill(-1);
  for (std::size_t i = 0; i < ReferencePalette.size(); ++i) {
    const Bgr& c = ReferencePalette[i];
    p.colour[(std::size_t{p.of[c.red]} * kNoPlace + p.of[c.green]) * kNoPlace + p.of[c.blue]] =
        static_cast<std::int8_t>(i);
  }
  return p;
}

}  // namespace

int exactIndex(const std::uint8_t* rgb) {
  static const Places places = placesOfColours();
  const std::size_t red = places.of[rgb[0]], green = places.of[rgb[1]], blue = places.of[rgb[2]];
  if (((red | green | blue) & kNoPlace) != 0) return -1;
  return places.colour[(red * kNoPlace + green) * kNoPlace + blue];
}
