// The model of the eye the refiner works to: a blur in opponent colour channels (luminance,
// red-green, blue-yellow), chroma blurred more than luminance, each channel weighted by how much
// it moves CIELAB.
#pragma once

#include <algorithm>
#include <cstddef>

// Deviations in pixels of the eye's blur, tuned for a screen seen from near to arm's length.
constexpr double kLumaBlur = 1.3;
constexpr double kChromaBlur = 1.6;
// The broad part keeps the local mean right where the narrow one would rather drop sparse dots.
constexpr double kBroadBlur = 4.0;
constexpr std::size_t kBroadGridStep = 4;
// How much each opponent channel moves CIELAB, squared; relative to luminance.
// A fourth zero in each keeps the spare lane of the vectors at zero.
constexpr float kChannelWeight[4] = {1.0f, 28.0f, 3.0f, 0.0f};
constexpr float kBroadWeight[4] = {0.3f, 3.6f, 0.3f, 0.0f};
// A little weight on each pixel's own chroma keeps complementary pairs (dark red beside teal)
// out of neutral areas, where the blur alone would accept them; a little on its lightness keeps
// lone pixels far lighter or darker than the picture there out of smooth areas.
constexpr float kPointWeight[4] = {0.05f, 2.8f, 0.3f, 0.0f};

// How far a Gaussian of the given deviation is sampled: three deviations, at least one pixel.
constexpr int reachOf(double sigma) {
  const double r = 3 * sigma;
  const int whole = static_cast<int>(r);
  return std::max(1, whole < r ? whole + 1 : whole);
}

// The filters' autocorrelations are Gaussians of their deviations times root two.
constexpr double kRoot2 = 1.4142135623730951;
constexpr int kLumaReach = reachOf(kLumaBlur * kRoot2);
constexpr int kChromaReach = reachOf(kChromaBlur * kRoot2);
constexpr int kNarrowReach = std::max(kLumaReach, kChromaReach);
constexpr int kNarrowTaps = 2 * kNarrowReach + 1;
constexpr int kBroadReach = reachOf(kBroadBlur * kRoot2);
constexpr int kStep = static_cast<int>(kBroadGridStep);
// The most grid nodes a pixel's broad autocorrelation touches in either direction.
constexpr int kBroadTaps = 2 * kBroadReach / kStep + 1;
