#include "prepare/srgb.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

double decode(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct Tables {
  std::array<float, 256> linear;
  // The linear value halfway (in sRGB terms) between code k and k + 1.
  std::array<float, 255> boundary;
  Tables() {
    for (int k = 0; k < 256; ++k) linear[k] = static_cast<float>(decode(k / 255.0));
    for (int k = 0; k < 255; ++k) boundary[k] = static_cast<float>(decode((k + 0.5) / 255.0));
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

float srgbToLinear(std::uint8_t code) {
  return tables().linear[code];
}

std::uint8_t linearToSrgb(float linear) {
  if (!(linear > 0.0f)) return 0;  // NaN too
  const auto& b = tables().boundary;
  // The number of boundaries at or below the value is the code.
  return static_cast<std::uint8_t>(std::upper_bound(b.begin(), b.end(), linear) - b.begin());
}
