#include "prepare/reduce/linear_palette.h"

#include <algorithm>
#include <cstddef>

#include "bitmap/reference_palette.h"
#include "prepare/srgb.h"

namespace {

constexpr float kOpponent[3][3] = {
    {0.266413f, 0.603167f, 0.001133f},
    {-0.121974f, 0.055981f, 0.013264f},
    {-0.080334f, -0.331467f, 0.449132f},
};

}  // namespace

Vec3 toOpponent(const float* linear) {
  Vec3 o{};
  for (int k = 0; k < 3; ++k) {
    o.v[k] =
        kOpponent[k][0] * linear[0] + kOpponent[k][1] * linear[1] + kOpponent[k][2] * linear[2];
  }
  return o;
}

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

// The palette holds every mix of nothing and half of each primary (indices 0 to 7: 4 red,
// 2 green, 1 blue), silver (8) and every mix of nothing and all of each but black (9 to 15, the
// same bits). The nearest of each family is found channel by channel, so that three distances
// decide; ties go to the lower index, as in a search through all sixteen.
int nearestLinear(const float* target) {
  const LinearPalette& pal = linearPalette();
  const float half = pal.linear[7][0], silver = pal.linear[8][0];
  int dim = 0, bright = 0;
  float dimDistance = 0, brightDistance = 0, silverDistance = 0;
  for (int k = 0; k < 3; ++k) {
    const float t = target[k];
    const float toNone = t * t, toHalf = (t - half) * (t - half), toFull = (t - 1) * (t - 1);
    const float toSilver = (t - silver) * (t - silver);
    const int bit = 4 >> k;
    dim |= toHalf < toNone ? bit : 0;
    bright |= toFull < toNone ? bit : 0;
    dimDistance += std::min(toNone, toHalf);
    brightDistance += std::min(toNone, toFull);
    silverDistance += toSilver;
  }
  int best = dim;
  float bestDistance = dimDistance;
  if (silverDistance < bestDistance) {
    best = 8;
    bestDistance = silverDistance;
  }
  // Black is among the dim colours already.
  if (bright != 0 && brightDistance < bestDistance) best = 8 + bright;
  return best;
}

int onlyColour(std::uint16_t colours) {
  if (colours == 0 || (colours & (colours - 1)) != 0) return -1;
  int i = 0;
  while ((static_cast<unsigned>(colours) >> i & 1u) == 0) ++i;
  return i;
}

int exactIndex(const std::uint8_t* rgb) {
  const auto same = [rgb](const Bgr& r) {
    return r.red == rgb[0] && r.green == rgb[1] && r.blue == rgb[2];
  };
  const auto found = std::find_if(ReferencePalette.begin(), ReferencePalette.end(), same);
  return found == ReferencePalette.end() ? -1 : static_cast<int>(found - ReferencePalette.begin());
}
