#include "prepare/srgb.h"

#include <array>
#include <cmath>

namespace {

double decode(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

constexpr int kBuckets = 4096;

struct Tables {
  std::array<float, 256> linear;
  // The linear value halfway (in sRGB terms) between code k and k + 1.
  std::array<float, 256> boundary;
  // The code of the lowest value in each of kBuckets equal slices of 0 to 1: where the search for
  // the nearest code starts. A slice spans less than one code, so it ends a step or two on.
  std::array<std::uint8_t, kBuckets + 1> start;
  Tables() {
    for (std::size_t k = 0; k < 256; ++k)
      linear[k] = static_cast<float>(decode(static_cast<double>(k) / 255.0));
    for (std::size_t k = 0; k < 255; ++k) {
      boundary[k] = static_cast<float>(decode((static_cast<double>(k) + 0.5) / 255.0));
    }
    boundary[255] = 2.0f;  // above everything that is not clamped first
    std::size_t code = 0;
    for (std::size_t b = 0; b <= kBuckets; ++b) {
      const float low = static_cast<float>(b) / kBuckets;
      while (code < 255 && low >= boundary[code]) ++code;
      start[b] = static_cast<std::uint8_t>(code);
    }
  }
};

// Built before main, so the conversions need no guard on every call.
const Tables kTables;

}  // namespace

float srgbToLinear(std::uint8_t code) {
  return kTables.linear[code];
}

std::uint8_t linearToSrgb(float linear) {
  if (!(linear > 0.0f)) return 0;  // NaN too
  if (linear >= 1.0f) return 255;
  std::size_t code = kTables.start[static_cast<std::size_t>(linear * kBuckets)];
  while (linear >= kTables.boundary[code]) ++code;
  return static_cast<std::uint8_t>(code);
}

void srgbToLinear(const std::uint8_t* codes, std::size_t count, float* linear) {
  for (std::size_t i = 0; i < count; ++i) linear[i] = kTables.linear[codes[i]];
}
