#include "prepare/reduce/diffuser.h"

#include <algorithm>

#include "prepare/reduce/linear_palette.h"

// Every colour lies inside the palette's hull (it holds black, white and the six full primaries
// and secondaries), so the error stays bounded.

Diffuser::Diffuser(std::size_t width, Error error)
    : width_(width), error_(error), current_(3 * (width + 2), 0.0f), next_(3 * (width + 2), 0.0f) {}

namespace {

// The nearest to the target of the colours allowed, as nearestLinear measures.
int nearestAllowed(const float* target, std::uint16_t allowed, const LinearPalette& pal) {
  int best = 0;
  float bestDistance = 1e30f;
  for (int i = 0; i < kColours; ++i) {
    if ((static_cast<unsigned>(allowed) >> i & 1u) == 0) continue;
    float distance = 0;
    for (int k = 0; k < 3; ++k) {
      distance += (target[k] - pal.linear[i][k]) * (target[k] - pal.linear[i][k]);
    }
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

void Diffuser::row(std::size_t y, const float* linear, const std::uint16_t* allowed,
                   std::uint8_t* indices) {
  const LinearPalette& pal = linearPalette();
  const bool reverse = (y & 1) != 0;
  const long step = reverse ? -3 : 3;
  // The share for the next pixel along the row stays in registers: each pixel waits on it.
  float ahead[3] = {0, 0, 0};
  for (std::size_t i = 0; i < width_; ++i) {
    const std::size_t x = reverse ? width_ - 1 - i : i;
    const std::size_t at = 3 * (x + 1);  // a pixel of margin at either end
    float target[3];
    for (std::size_t k = 0; k < 3; ++k)
      target[k] = linear[3 * x + k] + (current_[at + k] + ahead[k]);
    if (error_ == Error::kClipped) {
      for (std::size_t k = 0; k < 3; ++k) {
        const float kept = std::clamp(target[k], 0.0f, 1.0f);
        clipped_[k] += kept - target[k];
        target[k] = kept;
      }
    }
    if (const int only = onlyColour(allowed[x]); only >= 0) {
      // The error that reached it is dropped: it would carry across into what lies beyond.
      indices[x] = static_cast<std::uint8_t>(only);
      ahead[0] = ahead[1] = ahead[2] = 0;
      continue;
    }
    const int chosen = allowed[x] == kAnyColour ? nearestLinear(target, pal)
                                                : nearestAllowed(target, allowed[x], pal);
    indices[x] = static_cast<std::uint8_t>(chosen);
    for (std::size_t k = 0; k < 3; ++k) {
      const float e = (target[k] - pal.linear[chosen][k]) / 16;
      ahead[k] = 7 * e;
      next_[static_cast<std::size_t>(static_cast<long>(at + k) - step)] += 3 * e;
      next_[at + k] += 5 * e;
      next_[static_cast<std::size_t>(static_cast<long>(at + k) + step)] += e;
    }
  }
  current_.swap(next_);
  std::fill(next_.begin(), next_.end(), 0.0f);
}
