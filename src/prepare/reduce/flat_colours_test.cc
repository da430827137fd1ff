#include "prepare/reduce/flat_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "prepare/reduce/lab.h"
#include "prepare/reduce/linear_palette.h"
#include "prepare/srgb.h"

namespace {

// Boot colours by index.
constexpr int kBlack = 0, kDarkBlue = 1, kDarkGreen = 2, kDarkRed = 4, kLightGrey = 8, kCyan = 11,
              kMagenta = 13, kYellow = 14, kWhite = 15;

std::uint16_t setOf(std::initializer_list<int> colours) {
  unsigned bits = 0;
  for (const int c : colours) bits |= 1u << c;
  return static_cast<std::uint16_t>(bits);
}

Lab labOf(const float* linear) {
  return labOfLinear(linear[0], linear[1], linear[2]);
}

double distance(const Lab& p, const Lab& q) {
  return std::sqrt(labDistanceSquared(p, q));
}

struct Ground {
  const char* name;
  std::uint8_t rgb[3];
  std::uint16_t colours;
  int far;  // the colour whose dots stand out on it
};

// A light, slightly tinted ground takes its hue from a few dots of a colour far from it: the calm
// mix takes fewer of them than the nearest mix of its colours, so it lies farther from that
// colour, yet within a shade of the nearest mix. On a dark warm ground the same holds.
TEST(CalmMixTest, FarDotsGiveWayLittle) {
  const Ground grounds[] = {
      {"pink", {242, 226, 232}, setOf({kLightGrey, kWhite, kMagenta}), kMagenta},
      {"cream face", {236, 233, 216}, setOf({kLightGrey, kWhite, kYellow}), kYellow},
      {"light blue", {226, 236, 248}, setOf({kLightGrey, kWhite, kCyan}), kCyan},
      {"dark warm", {52, 44, 36}, setOf({kBlack, kDarkRed, kDarkGreen, kDarkBlue}), kDarkRed},
  };
  for (const Ground& g : grounds) {
    SCOPED_TRACE(g.name);
    float linear[3];
    srgbToLinear(g.rgb, 3, linear);
    const FlatMix exact = nearestMix(g.colours, linear);
    const FlatMix calm = calmMix(g.colours, exact.linear);
    EXPECT_EQ(calm.colours, g.colours);
    const Lab far = labOf(linearPalette().linear[g.far]);
    EXPECT_GT(distance(labOf(calm.linear), far), distance(labOf(exact.linear), far));
    EXPECT_LT(distance(labOf(calm.linear), labOf(exact.linear)), 1.5);
  }
}

// Between two near colours (a grey from light grey and white) there are no far dots to spare:
// the mix keeps the ground's lightness.
TEST(CalmMixTest, NearColoursKeepTheGround) {
  const std::uint8_t grey[3] = {230, 230, 230};
  float linear[3];
  srgbToLinear(grey, 3, linear);
  const FlatMix calm = calmMix(setOf({kLightGrey, kWhite}), linear);
  EXPECT_LT(distance(labOf(calm.linear), labOf(linear)), 0.2);
}

}  // namespace
