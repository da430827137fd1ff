#include "bitmap/reference_palette.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

// The two greys are deliberately out of intensity order: 7 is the darker one.
const std::array<Bgr, 16> ReferencePalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {128, 128, 128},
    {204, 204, 204},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

namespace {

// Largest root whose square does not exceed n; enough bits for 3 * 255 * 255 (root 441).
unsigned integerSquareRoot(std::uint32_t n) {
  unsigned root = 0;
  for (unsigned bit = 1u << 9; bit != 0; bit >>= 1) {
    const unsigned trial = root | bit;
    if (trial * trial <= n) root = trial;
  }
  return root;
}

std::uint32_t squaredDifference(std::uint8_t a, std::uint8_t b) {
  const int d = static_cast<int>(a) - static_cast<int>(b);
  return static_cast<std::uint32_t>(d * d);
}

}  // namespace

unsigned colourDistance(const Bgr& a, const Bgr& b) {
  // Truncating before comparing is what makes near ties fall to the lower index.
  return integerSquareRoot(squaredDifference(a.blue, b.blue) + squaredDifference(a.green, b.green) +
                           squaredDifference(a.red, b.red));
}

std::uint8_t nearestColour(const Bgr& colour) {
  // Roots are compared truncated, so every colour whose squared distance lies below the square
  // after the smallest root ties with the nearest; the lowest index among them wins. One root per
  // colour instead of sixteen.
  std::array<std::uint32_t, 16> squared{};
  std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t j = 0; j < ReferencePalette.size(); ++j) {
    const Bgr& reference = ReferencePalette[j];
    squared[j] = squaredDifference(colour.blue, reference.blue) +
                 squaredDifference(colour.green, reference.green) +
                 squaredDifference(colour.red, reference.red);
    smallest = std::min(smallest, squared[j]);
  }
  const std::uint32_t root = integerSquareRoot(smallest);
  const std::uint32_t limit = (root + 1) * (root + 1);
  std::uint8_t best = 0;
  while (squared[best] >= limit) ++best;
  return best;
}
