#include "prepare/fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "bitmap/reference_palette.h"
#include "prepare/srgb.h"
#include "screen_size.h"

namespace {

// The other side of a picture scaled so that one side becomes `side`, rounded, kept in range.
std::uint32_t scaledSide(std::uint32_t other, std::uint32_t side, std::uint32_t toSide,
                         std::uint32_t limit) {
  const double exact = static_cast<double>(other) * toSide / side;
  const auto rounded = static_cast<std::uint64_t>(std::llround(exact));
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(rounded, 1, limit));
}

// Catmull-Rom: the cubic through the samples themselves, sharp with little ringing.
constexpr double kFilterRadius = 2.0;
double catmullRom(double x) {
  x = std::fabs(x);
  if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
  if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
  return 0.0;
}

// The source samples that make one output sample, and their weights (summing to one).
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

// The source samples output sample `i` reaches, clipped to the picture, and where it is centred.
struct TapWindow {
  double centre;
  std::int64_t first;
  std::int64_t last;
};

TapWindow tapWindow(std::uint32_t i, double scale, double radius, std::uint32_t from) {
  const double centre = (i + 0.5) / scale - 0.5;
  const auto low = static_cast<std::int64_t>(std::ceil(centre - radius));
  const auto high = static_cast<std::int64_t>(std::floor(centre + radius));
  return {centre, std::max<std::int64_t>(low, 0),
          std::min<std::int64_t>(high, static_cast<std::int64_t>(from) - 1)};
}

// When shrinking, the filter is widened by the scale so every source sample counts (area
// support); when enlarging it stays at its own width.
std::vector<Taps> makeTaps(std::uint32_t from, std::uint32_t to) {
  const double scale = static_cast<double>(to) / from;
  const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
  const double radius = kFilterRadius * stretch;
  std::vector<Taps> taps(to);
  for (std::uint32_t i = 0; i < to; ++i) {
    const auto [centre, first, last] = tapWindow(i, scale, radius, from);
    Taps& t = taps[i];
    t.first = static_cast<std::uint32_t>(first);
    double sum = 0.0;
    std::vector<double> w;
    for (std::int64_t s = first; s <= last; ++s) {
      w.push_back(catmullRom((static_cast<double>(s) - centre) / stretch));
      sum += w.back();
    }
    if (w.empty() || sum == 0.0) {  // cannot happen for a sane scale; nearest sample then
      t.first =
          static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::llround(centre), 0, from - 1));
      t.weights = {1.0f};
      continue;
    }
    for (const double v : w) t.weights.push_back(static_cast<float>(v / sum));
  }
  return taps;
}

// Down a picture the weights are worked out as each source row arrives, so that a very tall
// picture costs what its output does: each output row keeps only where its taps lie.
struct Reach {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  double centre = 0.0;
  bool nearest = false;  // a single tap of weight one
};

std::vector<Reach> makeReaches(std::uint32_t from, std::uint32_t to, double& stretch) {
  const double scale = static_cast<double>(to) / from;
  stretch = scale < 1.0 ? 1.0 / scale : 1.0;
  const double radius = kFilterRadius * stretch;
  std::vector<Reach> reaches(to);
  for (std::uint32_t i = 0; i < to; ++i) {
    const auto [centre, first, last] = tapWindow(i, scale, radius, from);
    Reach& r = reaches[i];
    r.centre = centre;
    if (first > last) {  // cannot happen for a sane scale; nearest sample then
      r.first = r.last =
          static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::llround(centre), 0, from - 1));
      r.nearest = true;
      continue;
    }
    r.first = static_cast<std::uint32_t>(first);
    r.last = static_cast<std::uint32_t>(last);
  }
  return reaches;
}

// The most output rows gathering sums at one time: the rows whose reach covers one source row,
// largest where a row's reach begins. Both ends of the reaches only grow down the picture.
std::uint32_t mostLiveRows(const std::vector<Reach>& down) {
  std::uint32_t most = 1;
  std::size_t start = 0;
  std::size_t end = 0;
  for (const Reach& r : down) {
    while (end < down.size() && down[end].first <= r.first) ++end;
    while (down[start].last < r.first) ++start;
    most = std::max(most, static_cast<std::uint32_t>(end - start));
  }
  return most;
}

}  // namespace

void fittedSize(std::uint32_t width, std::uint32_t height, const PrepareOptions& options,
                std::uint32_t& fittedWidth, std::uint32_t& fittedHeight) {
  const std::uint32_t lines = screen::logoLines(options.fullScreen);
  width = std::max<std::uint32_t>(width, 1);
  height = std::max<std::uint32_t>(height, 1);
  const bool fits = width <= screen::kWidth && height <= lines;
  if (fits && !options.enlarge) {
    fittedWidth = width;
    fittedHeight = height;
    return;
  }
  // The side that meets the screen's edge first decides the scale.
  if (std::uint64_t{width} * lines >= std::uint64_t{height} * screen::kWidth) {
    fittedWidth = screen::kWidth;
    fittedHeight = scaledSide(height, width, screen::kWidth, lines);
  } else {
    fittedHeight = lines;
    fittedWidth = scaledSide(width, height, lines, screen::kWidth);
  }
}

// Rows are resampled across as they arrive and added, with their weights, into every output
// row they contribute to; an output row is finished as soon as its last source row is in, so
// only the few rows still gathering are held in linear light, and the source never.

struct PictureFitter::State {
  std::uint32_t sourceWidth;
  std::uint32_t sourceHeight;
  std::uint32_t width;
  std::uint32_t height;
  bool copy;                        // same size: pixels pass through, only transparency is blended
  std::array<float, 3> background;  // linear light
  std::vector<Taps> across;
  std::vector<Reach> down;
  double downStretch = 1.0;
  std::uint32_t nextRow = 0;
  std::uint32_t firstLiveOutputRow = 0;  // the output rows above are finished
  std::uint32_t endLiveOutputRows = 0;   // the rows from here on have had no source row yet
  std::array<float, 256> toLinear;
  // Premultiplied red, green, blue, alpha in linear light: one source row, and the same
  // resampled to the output width.
  std::vector<float> linearRow;
  std::vector<float> resampledRow;
  // Premultiplied red, green, blue, alpha of the rows gathering, weighted but not yet divided
  // by the sum of their weights: output row y in row y % liveRows. A power of two, so that the
  // place is a mask rather than a division on every source row.
  std::uint32_t liveRows = 1;
  std::vector<float> sums;
  std::vector<double> weightSums;
  RgbImage image;

  std::size_t ringIndex(std::uint32_t y) const { return y & (liveRows - 1); }
  float* sumsOf(std::uint32_t y) { return &sums[ringIndex(y) * width * 4]; }
  float downWeight(const Reach& r, std::uint32_t row) const {
    return r.nearest ? 1.0f : static_cast<float>(catmullRom((row - r.centre) / downStretch));
  }
  void finishRow(std::uint32_t y, const float* rowSums, double weightSum);
};

void PictureFitter::State::finishRow(std::uint32_t y, const float* rowSums, double weightSum) {
  std::uint8_t* out = &image.rgb[std::size_t{y} * width * 3];
  const float scale = weightSum != 0.0 ? static_cast<float>(1.0 / weightSum) : 0.0f;
  for (std::uint32_t x = 0; x < width; ++x, rowSums += 4, out += 3) {
    const float a = std::clamp(rowSums[3] * scale, 0.0f, 1.0f);
    // Premultiplied colour plus the background showing through what is left uncovered.
    for (std::size_t c = 0; c < 3; ++c)
      out[c] = linearToSrgb(rowSums[c] * scale + background[c] * (1.0f - a));
  }
}

PictureFitter::PictureFitter(std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                             std::uint32_t fittedWidth, std::uint32_t fittedHeight,
                             std::uint8_t background)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.sourceWidth = sourceWidth;
  s.sourceHeight = sourceHeight;
  s.width = fittedWidth;
  s.height = fittedHeight;
  s.copy = sourceWidth == fittedWidth && sourceHeight == fittedHeight;
  const Bgr& colour = ReferencePalette[background & 15u];
  s.background = {srgbToLinear(colour.red), srgbToLinear(colour.green), srgbToLinear(colour.blue)};
  s.image.width = fittedWidth;
  s.image.height = fittedHeight;
  s.image.rgb.resize(std::size_t{fittedWidth} * fittedHeight * 3);
  if (s.copy) return;
  s.across = makeTaps(sourceWidth, fittedWidth);
  s.down = makeReaches(sourceHeight, fittedHeight, s.downStretch);
  for (std::size_t code = 0; code < 256; ++code) {
    s.toLinear[code] = srgbToLinear(static_cast<std::uint8_t>(code));
  }
  s.linearRow.resize(std::size_t{sourceWidth} * 4);
  s.resampledRow.resize(std::size_t{fittedWidth} * 4);
  while (s.liveRows < mostLiveRows(s.down)) s.liveRows *= 2;
  s.sums.assign(std::size_t{fittedWidth} * s.liveRows * 4, 0.0f);
  s.weightSums.assign(s.liveRows, 0.0);
}

PictureFitter::~PictureFitter() = default;

void PictureFitter::addRow(const std::uint8_t* rgba) {
  State& s = *state_;
  if (s.nextRow >= s.sourceHeight) return;
  const std::uint32_t row = s.nextRow++;
  if (s.copy) {
    std::uint8_t* out = s.image.rgb.data() + std::size_t{row} * s.width * 3;
    for (std::uint32_t x = 0; x < s.width; ++x, rgba += 4, out += 3) {
      const std::uint8_t alpha = rgba[3];
      if (alpha == 255) {
        std::memcpy(out, rgba, 3);
        continue;
      }
      const float a = alpha / 255.0f;
      for (std::size_t c = 0; c < 3; ++c) {
        out[c] = linearToSrgb(srgbToLinear(rgba[c]) * a + s.background[c] * (1.0f - a));
      }
    }
    return;
  }

  // Each source pixel feeds several output pixels: convert it to linear light once.
  float* linear = s.linearRow.data();
  for (std::uint32_t x = 0; x < s.sourceWidth; ++x, rgba += 4, linear += 4) {
    const float a = rgba[3] * (1.0f / 255.0f);
    for (std::size_t c = 0; c < 3; ++c) linear[c] = s.toLinear[rgba[c]] * a;
    linear[3] = a;
  }
  float* resampled = s.resampledRow.data();
  for (std::uint32_t x = 0; x < s.width; ++x, resampled += 4) {
    const Taps& t = s.across[x];
    const float* p = &s.linearRow[std::size_t{t.first} * 4];
    // One sum a channel, each in the taps' order: the four run side by side.
    float sum[4] = {0, 0, 0, 0};
    for (const float w : t.weights) {
      for (std::size_t c = 0; c < 4; ++c) sum[c] += w * p[c];
      p += 4;
    }
    std::memcpy(resampled, sum, sizeof sum);
  }
  // The output rows whose taps reach this source row: a short run, found from the first one.
  while (s.endLiveOutputRows < s.height && s.down[s.endLiveOutputRows].first <= row) {
    ++s.endLiveOutputRows;
  }
  for (std::uint32_t y = s.firstLiveOutputRow; y < s.endLiveOutputRows; ++y) {
    const Reach& r = s.down[y];
    if (row > r.last) continue;
    const float w = s.downWeight(r, row);
    s.weightSums[s.ringIndex(y)] += w;
    float* out = s.sumsOf(y);
    const float* in = s.resampledRow.data();
    for (std::size_t i = 0, n = s.resampledRow.size(); i < n; ++i) out[i] += w * in[i];
  }
  // Finished rows leave their place in the ring to the rows to come, cleared.
  while (s.firstLiveOutputRow < s.endLiveOutputRows && s.down[s.firstLiveOutputRow].last <= row) {
    float* rowSums = s.sumsOf(s.firstLiveOutputRow);
    double& weightSum = s.weightSums[s.ringIndex(s.firstLiveOutputRow)];
    s.finishRow(s.firstLiveOutputRow++, rowSums, weightSum);
    std::fill(rowSums, rowSums + std::size_t{s.width} * 4, 0.0f);
    weightSum = 0.0;
  }
}

std::uint32_t PictureFitter::finishedRows() const {
  const State& s = *state_;
  return s.copy ? s.nextRow : s.firstLiveOutputRow;
}

const std::uint8_t* PictureFitter::finishedRow(std::uint32_t y) const {
  return &state_->image.rgb[std::size_t{y} * state_->width * 3];
}

RgbImage PictureFitter::finish() {
  State& s = *state_;
  if (!s.copy) {
    // Rows still gathering when source rows are missing, as they stand; rows no source row has
    // reached yet show the background alone.
    const std::vector<float> none(std::size_t{s.width} * 4, 0.0f);
    for (std::uint32_t y = s.firstLiveOutputRow; y < s.height; ++y) {
      if (y < s.endLiveOutputRows) {
        s.finishRow(y, s.sumsOf(y), s.weightSums[s.ringIndex(y)]);
      } else {
        s.finishRow(y, none.data(), 0.0);
      }
    }
  }
  return std::move(s.image);
}
