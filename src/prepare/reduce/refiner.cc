#include "prepare/reduce/refiner.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

#include "prepare/reduce/linear_palette.h"

namespace {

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

// The three opponent channels and a fourth lane that stays zero, so that they move as one vector.
struct alignas(16) Quad {
  float v[4];
};

// Four floats as one vector where the compiler offers one (GCC, Clang), which it does not reliably
// find on its own in the sweep; lane by lane elsewhere. The arithmetic is the same either way.
#if defined(__GNUC__)
typedef float Lanes __attribute__((vector_size(16)));
#else
struct Lanes {
  float v[4];
  float operator[](std::size_t k) const { return v[k]; }
};
template <typename Op>
Lanes eachLane(const Lanes& a, const Lanes& b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
Lanes operator+(const Lanes& a, const Lanes& b) {
  return eachLane(a, b, [](float p, float q) { return p + q; });
}
Lanes operator-(const Lanes& a, const Lanes& b) {
  return eachLane(a, b, [](float p, float q) { return p - q; });
}
Lanes operator*(const Lanes& a, const Lanes& b) {
  return eachLane(a, b, [](float p, float q) { return p * q; });
}
Lanes operator+(float s, const Lanes& b) {
  return {{s + b.v[0], s + b.v[1], s + b.v[2], s + b.v[3]}};
}
Lanes operator*(float s, const Lanes& b) {
  return {{s * b.v[0], s * b.v[1], s * b.v[2], s * b.v[3]}};
}
Lanes operator*(const Lanes& a, float s) {
  return {{a.v[0] * s, a.v[1] * s, a.v[2] * s, a.v[3] * s}};
}
#endif

Lanes lanes(const float* v) {
  Lanes l;
  std::memcpy(&l, v, sizeof l);
  return l;
}
void put(float* v, const Lanes& l) {
  std::memcpy(v, &l, sizeof l);
}

// out[x] = the sum over i of w[i] times rows[i][x], the terms added in order of i, from zero or
// from the first term (the two differ in the sign of a zero). A block of sums kept in vectors,
// each term read once.
void weightedSum(const float* const* rows, const float* w, std::size_t terms, bool fromZero,
                 float* out, std::size_t n) {
  constexpr std::size_t kBlock = 4;  // vectors of four
  const float start = 0;
  std::size_t x = 0;
  for (; x + 4 * kBlock <= n; x += 4 * kBlock) {
    Lanes sum[kBlock];
    for (std::size_t j = 0; j < kBlock; ++j) sum[j] = w[0] * lanes(rows[0] + x + 4 * j);
    if (fromZero) {
      for (std::size_t j = 0; j < kBlock; ++j) sum[j] = start + sum[j];
    }
    for (std::size_t i = 1; i < terms; ++i) {
      for (std::size_t j = 0; j < kBlock; ++j) sum[j] = sum[j] + w[i] * lanes(rows[i] + x + 4 * j);
    }
    for (std::size_t j = 0; j < kBlock; ++j) put(out + x + 4 * j, sum[j]);
  }
  for (; x < n; ++x) {
    float sum = w[0] * rows[0][x];
    if (fromZero) sum = start + sum;
    for (std::size_t i = 1; i < terms; ++i) sum += w[i] * rows[i][x];
    out[x] = sum;
  }
}

// The most terms of any of the blurs' sums.
constexpr std::size_t kMostTerms = 2 * kBroadReach + 1;

// The change in the filtered error per unit change of a pixel's colour, from the narrow
// correlation n, the broad one interpolated between the nodes around the pixel, and the pixel's
// own colour against the input's (three channels; the fourth float read is the next pixel's, a
// zero weight takes it out).
Lanes pullAt(const Quad* above, const Quad* below, const Quad& n, const float* input,
             const Quad& now, float fx, float fy) {
  const Lanes a = lanes(above[0].v), b = lanes(above[1].v);
  const Lanes c = lanes(below[0].v), d = lanes(below[1].v);
  const Lanes upper = a + fx * (b - a);
  const Lanes lower = c + fx * (d - c);
  const Lanes broad = upper + fy * (lower - upper);
  return 2.0f * (lanes(kChannelWeight) * lanes(n.v) + lanes(kBroadWeight) * broad) +
         2.0f * lanes(kPointWeight) * (lanes(now.v) - lanes(input));
}

}  // namespace

class Refiner::Sweeps {
 public:
  // `input` holds the last `rowsKept` rows of the picture in linear light, row y in row
  // y % rowsKept, three floats a pixel and one more at the end; each row is turned into the
  // opponent channels in place when taken in. The correlations are kept for as many rows.
  Sweeps(std::vector<float>& input, std::size_t rowsKept, std::size_t width, std::size_t height,
         std::vector<std::uint8_t>& indices, const std::vector<std::uint16_t>& allowed)
      : width_(width),
        height_(height),
        rowsKept_(rowsKept),
        narrowSlots_(rowsKept + 2 * kNarrowReach),
        input_(input),
        indices_(indices),
        allowed_(allowed),
        gridColumns_((width + kBroadGridStep - 1) / kBroadGridStep + 1),
        gridRows_((height + kBroadGridStep - 1) / kBroadGridStep + 1),
        gridStride_(gridColumns_ + 2 * kBroadTaps),
        narrowStride_(width + 2 * kNarrowReach),
        luma_(gaussian(kLumaBlur * kRoot2)),
        chroma_(gaussian(kChromaBlur * kRoot2)),
        broad_(gaussian(kBroadBlur * kRoot2)) {
    const LinearPalette& pal = linearPalette();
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
    narrow_.assign(narrowStride_ * narrowSlots_, Quad{});
#ifndef NDEBUG
    // The rows above the picture are its margin from the start.
    narrowOwner_.assign(narrowSlots_, -1);
    for (long y = -kNarrowReach; y < 0; ++y) narrowOwner_[narrowSlot(y)] = y;
    narrowPass_.assign(narrowSlots_, 0);
    gridPass_.assign(gridRows_ + 2 * kBroadTaps, 0);
#endif
    grid_.assign(gridStride_ * (gridRows_ + 2 * kBroadTaps), Quad{});
    for (int d = -kNarrowReach; d <= kNarrowReach; ++d) {
      const float l = tap(luma_, d), c = tap(chroma_, d);
      narrowTaps_[static_cast<std::size_t>(d + kNarrowReach)] = {{l, c, c, 0}};
    }
    // The broad autocorrelation at each node offset from a pixel, by the pixel's phase on the grid.
    for (int phase = 0; phase < kStep; ++phase) {
      std::array<float, kBroadTaps>& w = broadTaps_[static_cast<std::size_t>(phase)];
      w.fill(0);
      const int first = -((kBroadReach - phase) / kStep);
      for (int offset = first; offset * kStep - phase <= kBroadReach; ++offset) {
        w[static_cast<std::size_t>(offset - first)] = tap(broad_, offset * kStep - phase);
      }
      broadFirst_[static_cast<std::size_t>(phase)] = first;
    }
    const long reach = static_cast<long>(broad_.size() / 2);
    line_.assign(width_ + 2 * static_cast<std::size_t>(reach), 0.0f);
    phaseLength_ = line_.size() / kBroadGridStep + 1;
    phases_.assign(kBroadGridStep * phaseLength_, 0.0f);
    for (std::size_t k = 0; k < 3; ++k) {
      ring_[k].assign(kRing * width_, 0.0f);
      across_[k].assign(gridColumns_ * kAcrossRows, 0.0f);
    }
    sum_.assign(std::max(width_, gridColumns_), 0.0f);
  }

  // Takes in the next row of the diffusion's result, rows in order from the top.
  void takeRow() {
    const std::size_t y = rowsIn_++;
    float* in = inputRow(y);
    for (std::size_t x = 0; x < width_; ++x) {
      const Vec3 o = toOpponent(&in[3 * x]);
      std::copy(o.v, o.v + 3, &in[3 * x]);
    }
    blurAcross(y);
    for (std::size_t k = 0; k < 3; ++k) {
      const long done = static_cast<long>(y) - reachOf(k);
      if (done >= 0) blurDown(k, done);
    }
    if (rowsIn_ == height_) {
      for (std::size_t k = 0; k < 3; ++k) {
        for (long done = std::max(0L, static_cast<long>(height_) - reachOf(k));
             done < static_cast<long>(height_); ++done) {
          blurDown(k, done);
        }
      }
    }
    blurGridRows();
  }

  // The rows from the top that the first sweep may go over now: those whose moves reach only
  // correlations already set up.
  std::size_t sweepableRows() const {
    if (rowsIn_ == height_) return height_;
    // Rows are set up in the narrow correlation once the rows its reach needs are in.
    const long byNarrow = static_cast<long>(rowsIn_) - 2 * kNarrowReach;
    const long byGrid = kStep * (static_cast<long>(gridReady_) - kGridAfter);
    return static_cast<std::size_t>(
        std::clamp(std::min(byNarrow, byGrid), 0L, static_cast<long>(height_)));
  }

  // Row y of sweep `pass` (from 1); the number of pixels changed.
  std::size_t sweepRow(std::size_t y, int pass) {
    std::size_t changed = 0;
    const std::size_t gy = y / kBroadGridStep;
#ifndef NDEBUG
    touchNarrow(static_cast<long>(y), pass);
    touchGrid(static_cast<long>(gy), pass);
    touchGrid(static_cast<long>(gy) + 1, pass);
#endif
    const float fy = static_cast<float>(y - gy * kBroadGridStep) / kBroadGridStep;
    const Quad* top = gridRow(static_cast<long>(gy));
    const Quad* bottom = gridRow(static_cast<long>(gy) + 1);
    const Quad* narrow = narrowRow(static_cast<long>(y));
    const float* input = inputRow(y);
    assert(narrowOwner_[narrowSlot(static_cast<long>(y))] == static_cast<long>(y));
    std::uint8_t* index = &indices_[y * width_];
    const std::uint16_t* allowed = &allowed_[y * width_];
    for (std::size_t x = 0; x < width_; ++x) {
      if (allowed[x] != kAnyColour && onlyColour(allowed[x]) >= 0) continue;
      const std::size_t gx = x / kBroadGridStep;
      const float fx = static_cast<float>(x - gx * kBroadGridStep) / kBroadGridStep;
      const int current = index[x];
      // The pull on this pixel: how the error changes with its colour, channel by channel.
      const Lanes u =
          pullAt(top + gx, bottom + gx, narrow[x], input + 3 * x, colour_[current], fx, fy);
      const Moves& m = moves_[current];
      const float size = u[0] * u[0] * kInverseWeight[0] + u[1] * u[1] * kInverseWeight[1] +
                         u[2] * u[2] * kInverseWeight[2];
      if (size < m.noMoveBelow) continue;
      alignas(16) float gains[kColours];
      for (int j = 0; j < kColours; j += 4) {
        put(&gains[j], lanes(&m.self[j]) + lanes(&m.step[0][j]) * u[0] +
                           lanes(&m.step[1][j]) * u[1] + lanes(&m.step[2][j]) * u[2]);
      }
      if (allowed[x] != kAnyColour) {
        for (int j = 0; j < kColours; ++j)
          gains[j] = (static_cast<unsigned>(allowed[x]) >> j & 1u) != 0 ? gains[j] : 1e30f;
      }
      // Staying costs nothing, so most pixels stop at the first test.
      if (!anyBelowZero(gains)) continue;
      const int best = firstSmallest(gains);
      apply(x, y, {{m.step[0][best], m.step[1][best], m.step[2][best], 0}}, pass);
      index[x] = static_cast<std::uint8_t>(best);
      ++changed;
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
  static constexpr std::size_t kRing = 2 * kNarrowReach + 1;

  // Rows leave the rings once no stage will need them again; rows within kNarrowReach of the
  // picture's top and bottom edges are its margin.
  std::size_t narrowSlot(long y) const {
    return static_cast<std::size_t>(y + kNarrowReach) % narrowSlots_;
  }
  Quad* narrowRow(long y) {
    return &narrow_[narrowSlot(y) * narrowStride_ + kNarrowReach];
  }
  float* inputRow(std::size_t y) {
    return &input_[3 * width_ * (y % rowsKept_)];
  }
  float* acrossRow(std::size_t k, std::size_t y) {
    return &across_[k][y % kAcrossRows * gridColumns_];
  }
  Quad* gridRow(long gy) {
    return &grid_[static_cast<std::size_t>(gy + kBroadTaps) * gridStride_ + kBroadTaps];
  }
  float* ringRow(std::size_t k, long y) {
    return &ring_[k][static_cast<std::size_t>(y) % kRing * width_];
  }
  const std::vector<float>& narrowOf(std::size_t k) const {
    return k == 0 ? luma_ : chroma_;
  }
  long reachOf(std::size_t k) const {
    return static_cast<long>(narrowOf(k).size() / 2);
  }

  static float tap(const std::vector<float>& g, int offset) {
    const int r = static_cast<int>(g.size() / 2);
    return offset < -r || offset > r ? 0.0f : g[static_cast<std::size_t>(offset + r)];
  }

  // The starting error of row y, channel by channel: blurred narrowly across into the ring, and
  // broadly across at the grid's columns (nodes past the picture's end taking its last pixel).
  void blurAcross(std::size_t y) {
    const long reach = static_cast<long>(broad_.size() / 2);
    const std::size_t columns = gridColumns_;
    // Nodes up to here lie inside the picture; the rest take its last pixel.
    const std::size_t inside = (width_ - 1) / kBroadGridStep + 1;
    float* error = &line_[static_cast<std::size_t>(reach)];
    const float* in = inputRow(y);
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t x = 0; x < width_; ++x) {
        const std::size_t p = y * width_ + x;
        error[x] = colour_[indices_[p]].v[k] - in[3 * x + k];
      }
      const std::vector<float>& g = narrowOf(k);
      const long r = reachOf(k);
      std::array<const float*, kMostTerms> from{};
      for (long d = -r; d <= r; ++d) from[static_cast<std::size_t>(d + r)] = error + d;
      weightedSum(from.data(), g.data(), g.size(), true, ringRow(k, static_cast<long>(y)), width_);
      // The line split by position modulo the grid step, so that reading every step-th value
      // of it is reading one of these straight through.
      for (std::size_t phase = 0; phase < kBroadGridStep; ++phase) {
        float* to = &phases_[phase * phaseLength_];
        for (std::size_t i = phase; i < line_.size(); i += kBroadGridStep) *to++ = line_[i];
      }
      float* node = acrossRow(k, y);
      for (std::size_t t = 0; t < broad_.size(); ++t)
        from[t] = &phases_[(t % kBroadGridStep) * phaseLength_ + t / kBroadGridStep];
      weightedSum(from.data(), broad_.data(), broad_.size(), false, node, inside);
      for (std::size_t gx = inside; gx < columns; ++gx) {
        float sumAtEnd = 0;
        for (long d = -reach; d <= reach; ++d) {
          sumAtEnd += broad_[static_cast<std::size_t>(d + reach)] *
                      error[static_cast<long>(width_) - 1 + d];
        }
        node[gx] = sumAtEnd;
      }
    }
  }

  // Row y of channel k blurred down the columns into the narrow correlation, from the rows
  // blurred across in the ring.
  void blurDown(std::size_t k, long y) {
    const std::vector<float>& narrow = narrowOf(k);
    const long r = reachOf(k);
    Quad* out = narrowRow(y);
#ifndef NDEBUG
    narrowOwner_[narrowSlot(y)] = y;
    narrowPass_[narrowSlot(y)] = 0;
#endif
    // Rows past the top and the bottom count as zero: they are left out.
    const long first = std::max(-r, -y), last = std::min(r, static_cast<long>(height_) - 1 - y);
    std::array<const float*, kMostTerms> from{};
    for (long d = first; d <= last; ++d)
      from[static_cast<std::size_t>(d - first)] = ringRow(k, y + d);
    weightedSum(from.data(), &narrow[static_cast<std::size_t>(first + r)],
                static_cast<std::size_t>(last - first + 1), true, sum_.data(), width_);
    for (std::size_t x = 0; x < width_; ++x) out[x].v[k] = sum_[x];
  }

  // The grid rows whose blur down the columns has all the rows it needs.
  void blurGridRows() {
    const long reach = static_cast<long>(broad_.size() / 2);
    const std::size_t columns = gridColumns_;
    for (; gridReady_ < gridRows_; ++gridReady_) {
      const long y = static_cast<long>(std::min(gridReady_ * kBroadGridStep, height_ - 1));
      const long needs = std::min(y + reach + 1, static_cast<long>(height_));
      if (static_cast<long>(rowsIn_) < needs) break;
      Quad* out = gridRow(static_cast<long>(gridReady_));
      // Rows past the top and the bottom count as zero: they are left out.
      const long first = std::max(-reach, -y);
      const long last = std::min(reach, static_cast<long>(height_) - 1 - y);
      assert(y + first + static_cast<long>(kAcrossRows) >= static_cast<long>(rowsIn_));
      for (std::size_t k = 0; k < 3; ++k) {
        std::array<const float*, kMostTerms> from{};
        for (long d = first; d <= last; ++d)
          from[static_cast<std::size_t>(d - first)] = acrossRow(k, static_cast<std::size_t>(y + d));
        weightedSum(from.data(), &broad_[static_cast<std::size_t>(first + reach)],
                    static_cast<std::size_t>(last - first + 1), true, sum_.data(), columns);
        for (std::size_t gx = 0; gx < columns; ++gx) out[gx].v[k] = sum_[gx];
      }
    }
  }

  // The pixel at x, y changed by d: its correlations with both autocorrelations follow. Both
  // buffers have margins wide enough for the whole kernel, so the loops run at a fixed length.
  void apply(std::size_t x, std::size_t y, const Quad& d, [[maybe_unused]] int pass) {
    const Lanes change = lanes(d.v);
    std::size_t slot = narrowSlot(static_cast<long>(y) - kNarrowReach);
    for (int dy = -kNarrowReach; dy <= kNarrowReach; ++dy) {
#ifndef NDEBUG
      touchNarrow(static_cast<long>(y) + dy, pass);
#endif
      const Lanes a = change * lanes(narrowTaps_[static_cast<std::size_t>(dy + kNarrowReach)].v);
      addScaled(&narrow_[slot * narrowStride_ + x], a, narrowTaps_);
      if (++slot == narrowSlots_) slot = 0;
    }
    const std::size_t px = x % kBroadGridStep, py = y % kBroadGridStep;
    const long gx0 = static_cast<long>(x / kBroadGridStep) + broadFirst_[px];
    const long gy0 = static_cast<long>(y / kBroadGridStep) + broadFirst_[py];
    const std::array<float, kBroadTaps>& wy = broadTaps_[py];
    for (std::size_t j = 0; j < kBroadTaps; ++j) {
#ifndef NDEBUG
      touchGrid(gy0 + static_cast<long>(j), pass);
#endif
      addScaled(gridRow(gy0 + static_cast<long>(j)) + gx0, wy[j] * change, broadTaps_[px]);
    }
  }

  // row[i] += a times w[i], lane by lane.
  template <std::size_t n>
  static void addScaled(Quad* row, const Lanes& a, const std::array<Quad, n>& w) {
    for (std::size_t i = 0; i < n; ++i) put(row[i].v, lanes(row[i].v) + a * lanes(w[i].v));
  }
  template <std::size_t n>
  static void addScaled(Quad* row, const Lanes& a, const std::array<float, n>& w) {
    for (std::size_t i = 0; i < n; ++i) put(row[i].v, lanes(row[i].v) + a * w[i]);
  }

  // Rows blurred broadly across that the grid's blur down may still need.
  static constexpr std::size_t kAcrossRows = 2 * (kBroadReach + kStep) + 1;

  std::size_t width_, height_, rowsKept_, narrowSlots_;
  std::vector<float>& input_;
  std::vector<std::uint8_t>& indices_;
  const std::vector<std::uint16_t>& allowed_;
  std::size_t gridColumns_, gridRows_, gridStride_, narrowStride_;
  const std::vector<float> luma_, chroma_, broad_;
  std::size_t rowsIn_ = 0;     // rows taken in and blurred across
  std::size_t gridReady_ = 0;  // grid rows from the top whose broad correlation is set up
  // The narrow correlation at every pixel and the broad one at every node, margins around both.
  std::vector<Quad> narrow_, grid_;
#ifndef NDEBUG
  // Checks that the schedule keeps the order of a sweep at a time over the whole picture: the row
  // in each slot of narrow_, and the latest sweep to read or change each row of both, which
  // never goes back.
  std::vector<long> narrowOwner_;
  std::vector<int> narrowPass_, gridPass_;
  void touchNarrow(long y, int pass) {
    if (y >= static_cast<long>(height_)) return;  // the margin below is never read
    const std::size_t slot = narrowSlot(y);
    assert(narrowOwner_[slot] == y);
    assert(narrowPass_[slot] <= pass);
    narrowPass_[slot] = pass;
  }
  void touchGrid(long gy, int pass) {
    int& latest = gridPass_[static_cast<std::size_t>(gy + kBroadTaps)];
    assert(gy >= static_cast<long>(gridReady_) || latest <= pass);
    assert(gy < static_cast<long>(gridReady_) || gy >= static_cast<long>(gridRows_));
    latest = pass;
  }
#endif
  // The starting error's blur: each channel's rows blurred across, narrowly in a ring of the rows
  // the blur down still needs and broadly at the grid's columns for every row; a row of error
  // with margins, the same split by phase, and a row of sums.
  std::array<std::vector<float>, 3> ring_, across_;
  std::vector<float> line_, phases_, sum_;
  std::size_t phaseLength_ = 0;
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

Refiner::Refiner(std::vector<float>& input, std::size_t rowsKept, std::size_t width,
                 std::size_t height, std::vector<std::uint8_t>& indices,
                 const std::vector<std::uint16_t>& allowed)
    : sweeps_(std::make_unique<Sweeps>(input, rowsKept, width, height, indices, allowed)) {}

Refiner::~Refiner() = default;

void Refiner::takeRow() {
  sweeps_->takeRow();
}

std::size_t Refiner::sweepableRows() const {
  return sweeps_->sweepableRows();
}

std::size_t Refiner::sweepRow(std::size_t y, int pass) {
  return sweeps_->sweepRow(y, pass);
}
