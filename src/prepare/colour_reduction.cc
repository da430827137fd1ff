#include "prepare/colour_reduction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/reference_palette.h"

// The eye sees the average of light, not of sRGB numbers, so all mixing happens in linear light.
// A serpentine Floyd-Steinberg pass gives a good start; a direct binary search then moves each
// pixel to the colour that most lowers the error as the eye sees it: blurred by a model of the
// eye in opponent colour channels (luminance, red-green, blue-yellow), chroma blurred more than
// luminance and weighted by how much each channel moves CIELAB.

namespace {

constexpr int kColours = 16;
constexpr int kPasses = 3;

// Deviations in pixels of the eye's blur, tuned for a screen seen from near to arm's length.
constexpr double kLumaBlur = 1.3;
constexpr double kChromaBlur = 1.6;
// The broad part keeps the local mean right where the narrow one would rather drop sparse dots.
constexpr double kBroadBlur = 4.0;
constexpr std::size_t kBroadGridStep = 4;
// How much each opponent channel moves CIELAB, squared; relative to luminance.
// A fourth zero in each keeps the spare lane of the vectors below at zero.
constexpr float kChannelWeight[4] = {1.0f, 28.0f, 3.0f, 0.0f};
constexpr float kBroadWeight[4] = {0.6f, 5.6f, 0.6f, 0.0f};
// A little weight on each pixel's own chroma keeps complementary pairs (dark red beside teal)
// out of neutral areas, where the blur alone would accept them.
constexpr float kPointWeight[4] = {0.0f, 2.8f, 0.3f, 0.0f};

struct Vec3 {
  float v[3];
};

// Linear light of each 8-bit sRGB value.
const std::array<float, 256>& linearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double s = i / 255.0;
      t[static_cast<std::size_t>(i)] =
          static_cast<float>(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

// Linear sRGB through CIE XYZ to the opponent channels of the eye's colour model.
constexpr float kOpponent[3][3] = {
    {0.266413f, 0.603167f, 0.001133f},
    {-0.121974f, 0.055981f, 0.013264f},
    {-0.080334f, -0.331467f, 0.449132f},
};

Vec3 toOpponent(const float* lin) {
  Vec3 o{};
  for (int k = 0; k < 3; ++k) {
    o.v[k] = kOpponent[k][0] * lin[0] + kOpponent[k][1] * lin[1] + kOpponent[k][2] * lin[2];
  }
  return o;
}

struct Palette {
  float linear[kColours][3];
  Vec3 opponent[kColours];
};

const Palette& palette() {
  static const Palette p = [] {
    Palette q{};
    const auto& lin = linearTable();
    for (int i = 0; i < kColours; ++i) {
      const Bgr& c = ReferencePalette[static_cast<std::size_t>(i)];
      q.linear[i][0] = lin[c.red];
      q.linear[i][1] = lin[c.green];
      q.linear[i][2] = lin[c.blue];
      q.opponent[i] = toOpponent(q.linear[i]);
    }
    return q;
  }();
  return p;
}

std::size_t pixelCount(const RgbImage& image) {
  return std::size_t{image.width} * image.height;
}

// The index of each pixel when every pixel is exactly a palette colour; empty otherwise.
std::vector<std::uint8_t> exactIndices(const RgbImage& image) {
  std::vector<std::uint8_t> indices(pixelCount(image));
  for (std::size_t p = 0; p < indices.size(); ++p) {
    const std::uint8_t* c = &image.rgb[3 * p];
    const auto same = [c](const Bgr& r) {
      return r.red == c[0] && r.green == c[1] && r.blue == c[2];
    };
    const auto found = std::find_if(ReferencePalette.begin(), ReferencePalette.end(), same);
    if (found == ReferencePalette.end()) return {};
    indices[p] = static_cast<std::uint8_t>(found - ReferencePalette.begin());
  }
  return indices;
}

std::vector<std::uint8_t> nearestIndices(const RgbImage& image) {
  std::vector<std::uint8_t> indices(pixelCount(image));
  for (std::size_t p = 0; p < indices.size(); ++p) {
    const std::uint8_t* c = &image.rgb[3 * p];
    indices[p] = nearestColour(Bgr{c[2], c[1], c[0]});
  }
  return indices;
}

// The first of the smallest of sixteen values.
int firstSmallest(const float* values) {
  int best = 0;
  for (int j = 1; j < kColours; ++j) {
    if (values[j] < values[best]) best = j;
  }
  return best;
}

// Whether any of sixteen values is negative, taken four lanes at a time so that the compiler
// keeps the lanes in one vector register.
bool anyBelowZero(const float* values) {
  float least[4];
  for (int i = 0; i < 4; ++i) least[i] = values[i];
  for (int j = 4; j < kColours; j += 4) {
    for (int i = 0; i < 4; ++i) least[i] = values[j + i] < least[i] ? values[j + i] : least[i];
  }
  return least[0] < 0 || least[1] < 0 || least[2] < 0 || least[3] < 0;
}

// The palette holds every mix of nothing and half of each primary (indices 0 to 7: 4 red,
// 2 green, 1 blue), silver (8) and every mix of nothing and all of each but black (9 to 15, the
// same bits). The nearest of each family is found channel by channel, so that three distances
// decide; ties go to the lower index, as in a search through all sixteen.
int nearestLinear(const float* target) {
  const Palette& pal = palette();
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

// Serpentine Floyd-Steinberg in linear light. Every colour lies inside the palette's hull (it
// holds black, white and the six full primaries and secondaries), so the error stays bounded.
std::vector<std::uint8_t> diffuse(const std::vector<float>& linear, std::size_t width,
                                  std::size_t height) {
  const Palette& pal = palette();
  const std::size_t stride = 3 * (width + 2);  // a pixel of margin at either end
  std::vector<float> current(stride, 0.0f), next(stride, 0.0f);
  std::vector<std::uint8_t> indices(width * height);
  for (std::size_t y = 0; y < height; ++y) {
    const bool reverse = (y & 1) != 0;
    const long step = reverse ? -3 : 3;
    // The share for the next pixel along the row stays in registers: each pixel waits on it.
    float ahead[3] = {0, 0, 0};
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t x = reverse ? width - 1 - i : i;
      const std::size_t at = 3 * (x + 1);
      float target[3];
      for (std::size_t k = 0; k < 3; ++k)
        target[k] = linear[3 * (y * width + x) + k] + (current[at + k] + ahead[k]);
      const int chosen = nearestLinear(target);
      indices[y * width + x] = static_cast<std::uint8_t>(chosen);
      for (std::size_t k = 0; k < 3; ++k) {
        const float e = (target[k] - pal.linear[chosen][k]) / 16;
        ahead[k] = 7 * e;
        next[static_cast<std::size_t>(static_cast<long>(at + k) - step)] += 3 * e;
        next[at + k] += 5 * e;
        next[static_cast<std::size_t>(static_cast<long>(at + k) + step)] += e;
      }
    }
    current.swap(next);
    std::fill(next.begin(), next.end(), 0.0f);
  }
  return indices;
}

// How far a Gaussian of the given deviation is sampled: three deviations, at least one pixel.
constexpr int reachOf(double sigma) {
  const double r = 3 * sigma;
  const int whole = static_cast<int>(r);
  return std::max(1, whole < r ? whole + 1 : whole);
}

// A Gaussian of the given deviation sampled out to its reach, peak 1.
std::vector<float> gaussian(double sigma) {
  const int radius = reachOf(sigma);
  std::vector<float> g(static_cast<std::size_t>(2 * radius + 1));
  for (int i = -radius; i <= radius; ++i) {
    g[static_cast<std::size_t>(i + radius)] =
        static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  }
  return g;
}

// The filters' autocorrelations are Gaussians of their deviations times root two.
constexpr double kRoot2 = 1.4142135623730951;
constexpr int kNarrowReach = std::max(reachOf(kLumaBlur * kRoot2), reachOf(kChromaBlur* kRoot2));
constexpr int kNarrowTaps = 2 * kNarrowReach + 1;
constexpr int kBroadReach = reachOf(kBroadBlur * kRoot2);
constexpr int kStep = static_cast<int>(kBroadGridStep);
// The most grid nodes a pixel's broad autocorrelation touches in either direction.
constexpr int kBroadTaps = 2 * kBroadReach / kStep + 1;

// The three opponent channels and a fourth lane that stays zero, so that they move as one vector.
struct alignas(16) Quad {
  float v[4];
};

constexpr int kLumaReach = reachOf(kLumaBlur * kRoot2);
constexpr int kChromaReach = reachOf(kChromaBlur * kRoot2);

// out[x] = the sum over d of g[d + r] times src[x + d], the terms added in order of d. With the
// reach a constant the compiler runs the sum for several pixels at once.
template <int r>
void correlateRow(const float* src, const float* g, float* out, std::size_t n) {
  for (std::size_t x = 0; x < n; ++x) {
    float s = 0;
    for (int d = -r; d <= r; ++d) s += g[d + r] * src[static_cast<long>(x) + d];
    out[x] = s;
  }
}

// The same down columns: rows[i] is the row at offset i - r.
template <int r>
void correlateColumns(const float* const* rows, const float* g, float* out, std::size_t n) {
  for (std::size_t x = 0; x < n; ++x) {
    float s = 0;
    for (int i = 0; i <= 2 * r; ++i) s += g[i] * rows[i][x];
    out[x] = s;
  }
}

// The change in the filtered error per unit change of a pixel's colour, from the narrow
// correlation n, the broad one interpolated between the nodes around the pixel, and the pixel's
// own colour against the input's (three channels; the fourth float read is the next pixel's, a
// zero weight takes it out). GCC and Clang get it as vector operations, which they do not
// find on their own here; other compilers get the same arithmetic lane by lane.
Quad pullAt(const Quad* above, const Quad* below, const Quad& n, const float* input,
            const Quad& now, float fx, float fy) {
  Quad pull;
#if defined(__GNUC__)
  typedef float Lanes __attribute__((vector_size(16)));
  const auto lanes = [](const float* v) {
    Lanes l;
    std::memcpy(&l, v, sizeof l);
    return l;
  };
  const Lanes a = lanes(above[0].v), b = lanes(above[1].v);
  const Lanes c = lanes(below[0].v), d = lanes(below[1].v);
  const Lanes upper = a + fx * (b - a);
  const Lanes lower = c + fx * (d - c);
  const Lanes broad = upper + fy * (lower - upper);
  const Lanes u = 2 * (lanes(kChannelWeight) * lanes(n.v) + lanes(kBroadWeight) * broad) +
                  2 * lanes(kPointWeight) * (lanes(now.v) - lanes(input));
  std::memcpy(pull.v, &u, sizeof u);
#else
  for (std::size_t k = 0; k < 4; ++k) {
    const float upper = above[0].v[k] + fx * (above[1].v[k] - above[0].v[k]);
    const float lower = below[0].v[k] + fx * (below[1].v[k] - below[0].v[k]);
    const float broad = upper + fy * (lower - upper);
    pull.v[k] = 2 * (kChannelWeight[k] * n.v[k] + kBroadWeight[k] * broad) +
                2 * kPointWeight[k] * (now.v[k] - input[k]);
  }
#endif
  return pull;
}

// Direct binary search on the eye-filtered error. The filtered error is kept as its correlation
// with the filter's autocorrelation, so trying a colour costs three products. The broad part
// changes slowly and is kept on a coarse grid, read back by bilinear interpolation.
class Refiner {
 public:
  // Takes over the picture in linear light, three floats a pixel and one more at the end.
  Refiner(std::vector<float> linear, std::size_t width, std::size_t height,
          std::vector<std::uint8_t>& indices)
      : width_(width),
        height_(height),
        indices_(indices),
        gridColumns_((width + kBroadGridStep - 1) / kBroadGridStep + 1),
        gridRows_((height + kBroadGridStep - 1) / kBroadGridStep + 1),
        gridStride_(gridColumns_ + 2 * kBroadTaps),
        narrowStride_(width + 2 * kNarrowReach) {
    const Palette& pal = palette();
    for (int i = 0; i < kColours; ++i) {
      colour_[i] = {{pal.opponent[i].v[0], pal.opponent[i].v[1], pal.opponent[i].v[2], 0}};
      Moves& m = moves_[i];
      float cheapest = 1e30f;
      for (int j = 0; j < kColours; ++j) {
        m.self[j] = 0;
        for (int k = 0; k < 3; ++k) {
          const float d = pal.opponent[j].v[k] - pal.opponent[i].v[k];
          m.step[k][j] = d;
          // Both autocorrelations peak at 1.
          m.self[j] += kTotalWeight[k] * d * d;
        }
        if (j != i) cheapest = std::min(cheapest, m.self[j]);
      }
      // A move costs at least its own part less the root of that part times the pull's size in
      // the weighted norm (Cauchy-Schwarz). Below this pull no move can pay, rounding included.
      m.noMoveBelow = 0.9f * cheapest;
    }
    initialise(std::move(linear));
  }

  // One sweep over the picture; the number of pixels changed.
  std::size_t sweep() {
    std::size_t changed = 0;
    for (std::size_t y = 0; y < height_; ++y) {
      const std::size_t gy = y / kBroadGridStep;
      const float fy = static_cast<float>(y - gy * kBroadGridStep) / kBroadGridStep;
      const Quad* top = gridRow(static_cast<long>(gy));
      const Quad* bottom = gridRow(static_cast<long>(gy) + 1);
      const Quad* narrow = narrowRow(static_cast<long>(y));
      const float* input = &input_[3 * y * width_];
      std::uint8_t* index = &indices_[y * width_];
      for (std::size_t x = 0; x < width_; ++x) {
        const std::size_t gx = x / kBroadGridStep;
        const float fx = static_cast<float>(x - gx * kBroadGridStep) / kBroadGridStep;
        const int current = index[x];
        // The pull on this pixel: how the error changes with its colour, channel by channel.
        const Quad pull =
            pullAt(top + gx, bottom + gx, narrow[x], input + 3 * x, colour_[current], fx, fy);
        const float* u = pull.v;
        const Moves& m = moves_[current];
        const float size = u[0] * u[0] * kInverseWeight[0] + u[1] * u[1] * kInverseWeight[1] +
                           u[2] * u[2] * kInverseWeight[2];
        if (size < m.noMoveBelow) continue;
        float gains[kColours];
        for (int j = 0; j < kColours; ++j) {
          gains[j] = m.self[j] + m.step[0][j] * u[0] + m.step[1][j] * u[1] + m.step[2][j] * u[2];
        }
        // Staying costs nothing, so most pixels stop at the first test.
        if (!anyBelowZero(gains)) continue;
        const int best = firstSmallest(gains);
        apply(x, y, {{m.step[0][best], m.step[1][best], m.step[2][best], 0}});
        index[x] = static_cast<std::uint8_t>(best);
        ++changed;
      }
    }
    return changed;
  }

 private:
  static constexpr float kTotalWeight[3] = {
      kChannelWeight[0] + kBroadWeight[0] + kPointWeight[0],
      kChannelWeight[1] + kBroadWeight[1] + kPointWeight[1],
      kChannelWeight[2] + kBroadWeight[2] + kPointWeight[2],
  };
  static constexpr float kInverseWeight[3] = {1 / kTotalWeight[0], 1 / kTotalWeight[1],
                                              1 / kTotalWeight[2]};

  Quad* narrowRow(long y) {
    return &narrow_[static_cast<std::size_t>(y + kNarrowReach) * narrowStride_ + kNarrowReach];
  }
  Quad* gridRow(long gy) {
    return &grid_[static_cast<std::size_t>(gy + kBroadTaps) * gridStride_ + kBroadTaps];
  }

  void initialise(std::vector<float> linear) {
    // The input in the opponent channels, in place: a picture's worth of memory less to touch.
    input_ = std::move(linear);
    for (std::size_t p = 0; p < width_ * height_; ++p) {
      const Vec3 in = toOpponent(&input_[3 * p]);
      std::copy(in.v, in.v + 3, &input_[3 * p]);
    }
    narrow_.assign(narrowStride_ * (height_ + 2 * kNarrowReach), Quad{});
    grid_.assign(gridStride_ * (gridRows_ + 2 * kBroadTaps), Quad{});
    const std::vector<float> luma = gaussian(kLumaBlur * kRoot2);
    const std::vector<float> chroma = gaussian(kChromaBlur * kRoot2);
    const std::vector<float> broad = gaussian(kBroadBlur * kRoot2);
    for (int d = -kNarrowReach; d <= kNarrowReach; ++d) {
      const float l = tap(luma, d), c = tap(chroma, d);
      narrowTaps_[static_cast<std::size_t>(d + kNarrowReach)] = {{l, c, c, 0}};
    }
    blurErrors(luma, chroma, broad);
    // The broad autocorrelation at each node offset from a pixel, by the pixel's phase on the grid.
    for (int phase = 0; phase < kStep; ++phase) {
      std::array<float, kBroadTaps>& w = broadTaps_[static_cast<std::size_t>(phase)];
      w.fill(0);
      const int first = -((kBroadReach - phase) / kStep);
      for (int offset = first; offset * kStep - phase <= kBroadReach; ++offset) {
        w[static_cast<std::size_t>(offset - first)] = tap(broad, offset * kStep - phase);
      }
      broadFirst_[static_cast<std::size_t>(phase)] = first;
    }
  }

  static float tap(const std::vector<float>& g, int offset) {
    const int r = static_cast<int>(g.size() / 2);
    return offset < -r || offset > r ? 0.0f : g[static_cast<std::size_t>(offset + r)];
  }

  // The starting error, blurred narrowly at every pixel and broadly at the grid's nodes (nodes
  // past the picture's end taking its last pixel), a channel at a time.
  void blurErrors(const std::vector<float>& luma, const std::vector<float>& chroma,
                  const std::vector<float>& broad) {
    const long reach = static_cast<long>(broad.size() / 2);
    const std::size_t columns = gridColumns_;
    std::vector<float> line(width_ + 2 * static_cast<std::size_t>(reach), 0.0f);
    // The line split by position modulo the grid step, so that reading every step-th value of
    // it is reading one of these straight through.
    const std::size_t phaseLength = line.size() / kBroadGridStep + 1;
    std::vector<float> phases(kBroadGridStep * phaseLength, 0.0f);
    // The rows blurred across, each kept only while the blur down the columns needs it.
    constexpr std::size_t kRing = 2 * kNarrowReach + 1;
    std::vector<float> ring(kRing * width_), across(columns * height_);
    const auto ringRow = [&ring, this](long y) {
      return &ring[static_cast<std::size_t>(y) % kRing * width_];
    };
    std::vector<float> sum(std::max(width_, columns));
    // Nodes up to here lie inside the picture; the rest take its last pixel.
    const std::size_t inside = (width_ - 1) / kBroadGridStep + 1;
    float* error = &line[static_cast<std::size_t>(reach)];
    for (std::size_t k = 0; k < 3; ++k) {
      const std::vector<float>& narrow = k == 0 ? luma : chroma;
      const long r = static_cast<long>(narrow.size() / 2);
      for (long ry = 0; ry < static_cast<long>(height_) + r; ++ry) {
        const long done = ry - r;  // the row whose blur down the columns can now be summed
        if (ry >= static_cast<long>(height_)) {
          if (done >= 0) blurDown(k, done, narrow, ringRow, sum);
          continue;
        }
        const std::size_t y = static_cast<std::size_t>(ry);
        for (std::size_t x = 0; x < width_; ++x) {
          const std::size_t p = y * width_ + x;
          error[x] = colour_[indices_[p]].v[k] - input_[3 * p + k];
        }
        if (k == 0) {
          correlateRow<kLumaReach>(error, narrow.data(), ringRow(ry), width_);
        } else {
          correlateRow<kChromaReach>(error, narrow.data(), ringRow(ry), width_);
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
          phases[(i % kBroadGridStep) * phaseLength + i / kBroadGridStep] = line[i];
        }
        float* node = &across[y * columns];
        for (long d = -reach; d <= reach; ++d) {
          const float w = broad[static_cast<std::size_t>(d + reach)];
          const std::size_t t = static_cast<std::size_t>(reach + d);
          const float* src = &phases[(t % kBroadGridStep) * phaseLength + t / kBroadGridStep];
          if (d == -reach) {
            for (std::size_t gx = 0; gx < inside; ++gx) node[gx] = w * src[gx];
          } else {
            for (std::size_t gx = 0; gx < inside; ++gx) node[gx] += w * src[gx];
          }
        }
        for (std::size_t gx = inside; gx < columns; ++gx) {
          float sumAtEnd = 0;
          for (long d = -reach; d <= reach; ++d) {
            sumAtEnd += broad[static_cast<std::size_t>(d + reach)] *
                        error[static_cast<long>(width_) - 1 + d];
          }
          node[gx] = sumAtEnd;
        }
        if (done >= 0) blurDown(k, done, narrow, ringRow, sum);
      }
      for (std::size_t gy = 0; gy < gridRows_; ++gy) {
        const long y = static_cast<long>(std::min(gy * kBroadGridStep, height_ - 1));
        std::fill(sum.begin(), sum.begin() + static_cast<long>(columns), 0.0f);
        for (long d = -reach; d <= reach; ++d) {
          const long from = y + d;
          if (from < 0 || from >= static_cast<long>(height_)) continue;
          const float w = broad[static_cast<std::size_t>(d + reach)];
          const float* src = &across[static_cast<std::size_t>(from) * columns];
          for (std::size_t gx = 0; gx < columns; ++gx) sum[gx] += w * src[gx];
        }
        Quad* out = gridRow(static_cast<long>(gy));
        for (std::size_t gx = 0; gx < columns; ++gx) out[gx].v[k] = sum[gx];
      }
    }
  }

  // Row y of channel k blurred down the columns into the narrow correlation, from the rows
  // blurred across that rowAt gives.
  template <typename RowAt>
  void blurDown(std::size_t k, long y, const std::vector<float>& narrow, const RowAt& rowAt,
                std::vector<float>& sum) {
    const long r = static_cast<long>(narrow.size() / 2);
    Quad* out = narrowRow(y);
    const long top = y - r;
    if (top >= 0 && top + 2 * r < static_cast<long>(height_)) {
      std::array<const float*, 2 * kNarrowReach + 1> from{};
      for (long i = 0; i <= 2 * r; ++i) from[static_cast<std::size_t>(i)] = rowAt(top + i);
      if (k == 0) {
        correlateColumns<kLumaReach>(from.data(), narrow.data(), sum.data(), width_);
      } else {
        correlateColumns<kChromaReach>(from.data(), narrow.data(), sum.data(), width_);
      }
    } else {
      // Near the top and the bottom, rows past the edge count as zero.
      std::fill(sum.begin(), sum.begin() + static_cast<long>(width_), 0.0f);
      for (long d = -r; d <= r; ++d) {
        const long from = y + d;
        if (from < 0 || from >= static_cast<long>(height_)) continue;
        const float w = narrow[static_cast<std::size_t>(d + r)];
        const float* src = rowAt(from);
        for (std::size_t x = 0; x < width_; ++x) sum[x] += w * src[x];
      }
    }
    for (std::size_t x = 0; x < width_; ++x) out[x].v[k] = sum[x];
  }

  // The pixel at x, y changed by d: its correlations with both autocorrelations follow. Both
  // buffers have margins wide enough for the whole kernel, so the loops run at a fixed length.
  void apply(std::size_t x, std::size_t y, const Quad& d) {
    for (int dy = -kNarrowReach; dy <= kNarrowReach; ++dy) {
      const Quad wy = narrowTaps_[static_cast<std::size_t>(dy + kNarrowReach)];
      Quad a;
      for (std::size_t k = 0; k < 4; ++k) a.v[k] = d.v[k] * wy.v[k];
      addScaled(narrowRow(static_cast<long>(y) + dy) + x - kNarrowReach, a, narrowTaps_);
    }
    const std::size_t px = x % kBroadGridStep, py = y % kBroadGridStep;
    const long gx0 = static_cast<long>(x / kBroadGridStep) + broadFirst_[px];
    const long gy0 = static_cast<long>(y / kBroadGridStep) + broadFirst_[py];
    const std::array<float, kBroadTaps>& wy = broadTaps_[py];
    for (std::size_t j = 0; j < kBroadTaps; ++j) {
      Quad a;
      for (std::size_t k = 0; k < 4; ++k) a.v[k] = wy[j] * d.v[k];
      addScaled(gridRow(gy0 + static_cast<long>(j)) + gx0, a, broadTaps_[px]);
    }
  }

  // row[i] += a times w[i], lane by lane. Each quad is read into a local, updated and written
  // back, in a function of its own: the form compilers reliably turn into vector operations.
  template <std::size_t n>
  static void addScaled(Quad* row, const Quad a, const std::array<Quad, n>& w) {
    for (std::size_t i = 0; i < n; ++i) {
      Quad c = row[i];
      for (std::size_t k = 0; k < 4; ++k) c.v[k] += a.v[k] * w[i].v[k];
      row[i] = c;
    }
  }
  template <std::size_t n>
  static void addScaled(Quad* row, const Quad a, const std::array<float, n>& w) {
    for (std::size_t i = 0; i < n; ++i) {
      Quad c = row[i];
      for (std::size_t k = 0; k < 4; ++k) c.v[k] += a.v[k] * w[i];
      row[i] = c;
    }
  }

  std::size_t width_, height_;
  std::vector<std::uint8_t>& indices_;
  std::size_t gridColumns_, gridRows_, gridStride_, narrowStride_;
  std::vector<float> input_;
  // The narrow correlation at every pixel and the broad one at every node, margins around both.
  std::vector<Quad> narrow_, grid_;
  Quad colour_[kColours]{};
  std::array<Quad, kNarrowTaps> narrowTaps_{};
  std::array<std::array<float, kBroadTaps>, kBroadGridStep> broadTaps_{};
  std::array<int, kBroadGridStep> broadFirst_{};
  // From each colour to every other: the change in each channel and the cost of the change alone,
  // laid out so that the sixteen trials run side by side.
  struct Moves {
    float step[3][kColours];
    float self[kColours];
    float noMoveBelow;
  };
  Moves moves_[kColours]{};
};

std::vector<std::uint8_t> dither(const RgbImage& image) {
  const auto& lin = linearTable();
  std::vector<float> linear;
  linear.reserve(image.rgb.size() + 1);
  std::transform(image.rgb.begin(), image.rgb.end(), std::back_inserter(linear),
                 [&lin](std::uint8_t v) { return lin[v]; });
  linear.push_back(0);
  std::vector<std::uint8_t> indices = diffuse(linear, image.width, image.height);
  Refiner refiner(std::move(linear), image.width, image.height, indices);
  for (int pass = 0; pass < kPasses; ++pass) {
    if (refiner.sweep() == 0) break;
  }
  return indices;
}

}  // namespace

bool parseDitherMethod(const std::string& name, DitherMethod& method) {
  if (name == "none") {
    method = DitherMethod::kNone;
  } else if (name == "best") {
    method = DitherMethod::kBest;
  } else {
    return false;
  }
  return true;
}

const char* ditherMethodName(DitherMethod method) {
  return method == DitherMethod::kNone ? "none" : "best";
}

std::vector<std::uint8_t> reduceColours(const RgbImage& image, DitherMethod method) {
  if (method == DitherMethod::kNone) return nearestIndices(image);
  // Diffusion would leave these alone too, up to rounding; this makes it certain.
  std::vector<std::uint8_t> exact = exactIndices(image);
  if (!exact.empty() || pixelCount(image) == 0) return exact;
  return dither(image);
}
