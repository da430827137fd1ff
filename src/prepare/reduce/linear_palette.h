// The 16 boot colours in linear light and in the eye's opponent channels, and the nearest of them.
#pragma once

#include <algorithm>
#include <cstdint>

constexpr int kColours = 16;

struct Vec3 {
  float v[3];
};

// Linear sRGB to luminance, red-green and blue-yellow, through CIE XYZ. Inline, as the refiner
// turns every pixel.
inline Vec3 toOpponent(const float* linear) {
  constexpr float kOpponent[3][3] = {
      {0.266413f, 0.603167f, 0.001133f},
      {-0.121974f, 0.055981f, 0.013264f},
      {-0.080334f, -0.331467f, 0.449132f},
  };
  Vec3 o{};
  for (int k = 0; k < 3; ++k) {
    o.v[k] =
        kOpponent[k][0] * linear[0] + kOpponent[k][1] * linear[1] + kOpponent[k][2] * linear[2];
  }
  return o;
}

struct LinearPalette {
  float linear[kColours][3];
  Vec3 opponent[kColours];
};

const LinearPalette& linearPalette();

// The nearest of the 16 to a colour in linear light; ties go to the lower index. Inline, with the
// palette at hand, as the diffusion asks for every pixel.
//
// The palette holds every mix of nothing and half of each primary (indices 0 to 7: 4 red,
// 2 green, 1 blue), silver (8) and every mix of nothing and all of each but black (9 to 15, the
// same bits). The nearest of each family is found channel by channel, so that three distances
// decide; ties go to the lower index, as in a search through all sixteen.
inline int nearestLinear(const float* target, const LinearPalette& pal) {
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

// Sets of colours, bit i for colour i.
constexpr std::uint16_t kAnyColour = 0xFFFF;
// Black, grey, silver and white.
constexpr std::uint16_t kGreys = 1u << 0 | 1u << 7 | 1u << 8 | 1u << 15;
// The colour when the set holds just one; -1 otherwise.
inline int onlyColour(std::uint16_t colours) {
  if (colours == 0 || (colours & (colours - 1)) != 0) return -1;
  int i = 0;
  while ((static_cast<unsigned>(colours) >> i & 1u) == 0) ++i;
  return i;
}

// A colour as one number, 0xRRGGBB, for comparing colours at one go.
inline std::uint32_t packedColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// The index of a colour (red, green, blue) when it is exactly one of the 16; -1 otherwise.
int exactIndex(const std::uint8_t* rgb);
