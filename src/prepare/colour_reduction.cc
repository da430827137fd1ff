#include "prepare/colour_reduction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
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
constexpr float kChannelWeight[3] = {1.0f, 28.0f, 3.0f};
constexpr float kBroadWeight[3] = {0.6f, 5.6f, 0.6f};
// A little weight on each pixel's own chroma keeps complementary pairs (dark red beside teal)
// out of neutral areas, where the blur alone would accept them.
constexpr float kPointWeight[3] = {0.0f, 2.8f, 0.3f};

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
  float channel[3][kColours];  // linear again, a channel at a time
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
      for (int k = 0; k < 3; ++k) q.channel[k][i] = q.linear[i][k];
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

// The first of the smallest of sixteen values, taken four lanes at a time so that the compiler
// can keep the lanes in one vector register.
int firstSmallest(const float* values) {
  float least[4];
  int index[4];
  for (int i = 0; i < 4; ++i) {
    least[i] = values[i];
    index[i] = i;
  }
  for (int j = 4; j < kColours; j += 4) {
    for (int i = 0; i < 4; ++i) {
      const bool smaller = values[j + i] < least[i];
      least[i] = smaller ? values[j + i] : least[i];
      index[i] = smaller ? j + i : index[i];
    }
  }
  int best = index[0];
  for (int i = 1; i < 4; ++i) {
    const float bestValue = values[best];
    if (least[i] < bestValue || (least[i] == bestValue && index[i] < best)) best = index[i];
  }
  return best;
}

bool anyBelowZero(const float* values) {
  float least[4];
  for (int i = 0; i < 4; ++i) least[i] = values[i];
  for (int j = 4; j < kColours; j += 4) {
    for (int i = 0; i < 4; ++i) least[i] = values[j + i] < least[i] ? values[j + i] : least[i];
  }
  return least[0] < 0 || least[1] < 0 || least[2] < 0 || least[3] < 0;
}

int nearestLinear(const float* target) {
  const Palette& pal = palette();
  float distance[kColours];
  for (int i = 0; i < kColours; ++i) {
    const float e0 = target[0] - pal.channel[0][i];
    const float e1 = target[1] - pal.channel[1][i];
    const float e2 = target[2] - pal.channel[2][i];
    distance[i] = e0 * e0 + e1 * e1 + e2 * e2;
  }
  return firstSmallest(distance);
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
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t x = reverse ? width - 1 - i : i;
      const std::size_t at = 3 * (x + 1);
      float target[3];
      for (std::size_t k = 0; k < 3; ++k)
        target[k] = linear[3 * (y * width + x) + k] + current[at + k];
      const int chosen = nearestLinear(target);
      indices[y * width + x] = static_cast<std::uint8_t>(chosen);
      for (std::size_t k = 0; k < 3; ++k) {
        const float e = (target[k] - pal.linear[chosen][k]) / 16;
        current[static_cast<std::size_t>(static_cast<long>(at + k) + step)] += 7 * e;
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

// A Gaussian of the given deviation sampled out to three deviations, peak 1.
std::vector<float> gaussian(double sigma) {
  const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<float> g(static_cast<std::size_t>(2 * radius + 1));
  for (int i = -radius; i <= radius; ++i) {
    g[static_cast<std::size_t>(i + radius)] =
        static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  }
  return g;
}

// One channel as a padded plane, so that kernels may run over the edges without checks.
struct Plane {
  std::size_t width = 0, height = 0, pad = 0, stride = 0;
  std::vector<float> values;

  Plane(std::size_t w, std::size_t h, std::size_t margin)
      : width(w),
        height(h),
        pad(margin),
        stride(w + 2 * margin),
        values(stride * (h + 2 * margin)) {}
  float* row(std::size_t y) { return &values[(y + pad) * stride + pad]; }
  const float* row(std::size_t y) const { return &values[(y + pad) * stride + pad]; }
};

// Separable blur of a padded plane whose margins are zero; the result has the same layout.
Plane blurred(const Plane& in, const std::vector<float>& g) {
  const long r = static_cast<long>(g.size() / 2);
  Plane rows(in.width, in.height, in.pad), out(in.width, in.height, in.pad);
  for (std::size_t y = 0; y < in.height; ++y) {
    for (long d = -r; d <= r; ++d) {
      const float w = g[static_cast<std::size_t>(d + r)];
      const float* src = in.row(y) + d;
      float* dst = rows.row(y);
      for (std::size_t x = 0; x < in.width; ++x) dst[x] += w * src[x];
    }
  }
  for (std::size_t y = 0; y < in.height; ++y) {
    float* dst = out.row(y);
    for (long d = -r; d <= r; ++d) {
      const float w = g[static_cast<std::size_t>(d + r)];
      const float* src = rows.row(static_cast<std::size_t>(static_cast<long>(y) + d));
      for (std::size_t x = 0; x < in.width; ++x) dst[x] += w * src[x];
    }
  }
  return out;
}

// The same blur taken only at every step-th pixel in both directions, nodes past the picture's
// end taking its last pixel: columns x0, x0 + step, ... as a grid of columns by rows.
std::vector<float> blurredAtNodes(const Plane& in, const std::vector<float>& g, std::size_t step,
                                  std::size_t columns, std::size_t rows) {
  const long r = static_cast<long>(g.size() / 2);
  std::vector<float> across(columns * in.height), out(columns * rows);
  for (std::size_t y = 0; y < in.height; ++y) {
    const float* src = in.row(y);
    for (std::size_t gx = 0; gx < columns; ++gx) {
      const long x = static_cast<long>(std::min(gx * step, in.width - 1));
      float s = 0;
      for (long d = -r; d <= r; ++d) s += g[static_cast<std::size_t>(d + r)] * src[x + d];
      across[y * columns + gx] = s;
    }
  }
  for (std::size_t gy = 0; gy < rows; ++gy) {
    const long y = static_cast<long>(std::min(gy * step, in.height - 1));
    for (long d = -r; d <= r; ++d) {
      const long from = y + d;
      if (from < 0 || from >= static_cast<long>(in.height)) continue;
      const float w = g[static_cast<std::size_t>(d + r)];
      for (std::size_t gx = 0; gx < columns; ++gx) {
        out[gy * columns + gx] += w * across[static_cast<std::size_t>(from) * columns + gx];
      }
    }
  }
  return out;
}

// Direct binary search on the eye-filtered error. The filtered error is kept as its correlation
// with the filter's autocorrelation (a Gaussian of the filter's deviation times root two), so
// trying a colour costs three products. The broad part changes slowly and is kept on a coarse
// grid, read back by bilinear interpolation.
class Refiner {
 public:
  Refiner(const std::vector<float>& linear, std::size_t width, std::size_t height,
          std::vector<std::uint8_t>& indices)
      : width_(width),
        height_(height),
        indices_(indices),
        lumaKernel_(gaussian(kLumaBlur * std::sqrt(2.0))),
        chromaKernel_(gaussian(kChromaBlur * std::sqrt(2.0))),
        broadKernel_(gaussian(kBroadBlur * std::sqrt(2.0))),
        gridWidth_((width + kBroadGridStep - 1) / kBroadGridStep + 1),
        gridHeight_((height + kBroadGridStep - 1) / kBroadGridStep + 1) {
    const Palette& pal = palette();
    for (int i = 0; i < kColours; ++i) {
      for (int j = 0; j < kColours; ++j) {
        Moves& m = moves_[i];
        m.self[j] = 0;
        for (int k = 0; k < 3; ++k) {
          const float d = pal.opponent[j].v[k] - pal.opponent[i].v[k];
          m.step[k][j] = d;
          // Both autocorrelations peak at 1.
          m.self[j] += (kChannelWeight[k] + kBroadWeight[k] + kPointWeight[k]) * d * d;
        }
      }
    }
    initialise(linear);
  }

  // One sweep over the picture; the number of pixels changed.
  std::size_t sweep() {
    std::size_t changed = 0;
    for (std::size_t y = 0; y < height_; ++y) {
      for (std::size_t x = 0; x < width_; ++x) {
        float u[3];
        broadAt(x, y, u);
        for (std::size_t k = 0; k < 3; ++k) {
          u[k] = 2 * (kChannelWeight[k] * narrow_[k].row(y)[x] + kBroadWeight[k] * u[k]);
        }
        std::uint8_t& index = indices_[y * width_ + x];
        const int current = index;
        const Vec3& now = palette_.opponent[current];
        for (std::size_t k = 1; k < 3; ++k) {
          u[k] += 2 * kPointWeight[k] * (now.v[k] - input_[k][y * width_ + x]);
        }
        const Moves& m = moves_[current];
        float gains[kColours];
        for (int j = 0; j < kColours; ++j) {
          gains[j] = m.self[j] + m.step[0][j] * u[0] + m.step[1][j] * u[1] + m.step[2][j] * u[2];
        }
        // Staying costs nothing, so most pixels stop at the first test.
        if (!anyBelowZero(gains)) continue;
        const int best = firstSmallest(gains);
        {
          apply(x, y, {{m.step[0][best], m.step[1][best], m.step[2][best]}});
          index = static_cast<std::uint8_t>(best);
          ++changed;
        }
      }
    }
    return changed;
  }

 private:
  void initialise(const std::vector<float>& linear) {
    const Palette& pal = palette();
    for (auto& plane : input_) plane.resize(width_ * height_);
    const std::size_t margin =
        std::max({lumaKernel_.size(), chromaKernel_.size(), broadKernel_.size()}) / 2;
    std::array<Plane, 3> error{Plane(width_, height_, margin), Plane(width_, height_, margin),
                               Plane(width_, height_, margin)};
    for (std::size_t y = 0; y < height_; ++y) {
      for (std::size_t x = 0; x < width_; ++x) {
        const std::size_t p = y * width_ + x;
        const Vec3 in = toOpponent(&linear[3 * p]);
        for (std::size_t k = 0; k < 3; ++k) {
          error[k].row(y)[x] = pal.opponent[indices_[p]].v[k] - in.v[k];
          input_[k][p] = in.v[k];
        }
      }
    }
    for (std::size_t k = 0; k < 3; ++k) {
      narrow_.push_back(blurred(error[k], k == 0 ? lumaKernel_ : chromaKernel_));
      broad_[k] = blurredAtNodes(error[k], broadKernel_, kBroadGridStep, gridWidth_, gridHeight_);
    }
    // The broad autocorrelation at each node offset from a pixel, by the pixel's phase on the grid.
    const long reach = static_cast<long>(broadKernel_.size() / 2);
    const long step = static_cast<long>(kBroadGridStep);
    for (long phase = 0; phase < step; ++phase) {
      std::vector<float>& w = broadTaps_[static_cast<std::size_t>(phase)];
      const long first = -((reach - phase) / step);
      for (long offset = first; offset * step - phase <= reach; ++offset) {
        w.push_back(broadKernel_[static_cast<std::size_t>(offset * step - phase + reach)]);
      }
      broadFirst_[static_cast<std::size_t>(phase)] = first;
    }
  }

  void broadAt(std::size_t x, std::size_t y, float* out) const {
    const std::size_t gx = x / kBroadGridStep, gy = y / kBroadGridStep;
    const float fx = static_cast<float>(x - gx * kBroadGridStep) / kBroadGridStep;
    const float fy = static_cast<float>(y - gy * kBroadGridStep) / kBroadGridStep;
    const std::size_t a = gy * gridWidth_ + gx, b = a + gridWidth_;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::vector<float>& g = broad_[k];
      const float top = g[a] + fx * (g[a + 1] - g[a]);
      const float bottom = g[b] + fx * (g[b + 1] - g[b]);
      out[k] = top + fy * (bottom - top);
    }
  }

  void apply(std::size_t x, std::size_t y, const Vec3& d) {
    addKernel(narrow_[0], x, y, lumaKernel_, d.v[0]);
    addKernels(narrow_[1], narrow_[2], x, y, chromaKernel_, d.v[1], d.v[2]);

    const std::size_t px = x % kBroadGridStep, py = y % kBroadGridStep;
    const long gx0 = static_cast<long>(x / kBroadGridStep) + broadFirst_[px];
    const long gy0 = static_cast<long>(y / kBroadGridStep) + broadFirst_[py];
    const long columns = static_cast<long>(gridWidth_), rows = static_cast<long>(gridHeight_);
    const std::vector<float>& wx = broadTaps_[px];
    const std::vector<float>& wy = broadTaps_[py];
    const long x0 = std::max(0L, gx0), x1 = std::min(columns, gx0 + static_cast<long>(wx.size()));
    const long y0 = std::max(0L, gy0), y1 = std::min(rows, gy0 + static_cast<long>(wy.size()));
    for (std::size_t k = 0; k < 3; ++k) {
      for (long gy = y0; gy < y1; ++gy) {
        const float a = wy[static_cast<std::size_t>(gy - gy0)] * d.v[k];
        float* row = &broad_[k][static_cast<std::size_t>(gy * columns)];
        for (long gx = x0; gx < x1; ++gx) row[gx] += a * wx[static_cast<std::size_t>(gx - gx0)];
      }
    }
  }

  static void addKernel(Plane& plane, std::size_t x, std::size_t y, const std::vector<float>& g,
                        float amount) {
    const long r = static_cast<long>(g.size() / 2);
    const float* gx = g.data() + r;
    for (long dy = -r; dy <= r; ++dy) {
      float* c = plane.row(static_cast<std::size_t>(static_cast<long>(y) + dy)) + x;
      const float a = amount * gx[dy];
      for (long dx = -r; dx <= r; ++dx) c[dx] += a * gx[dx];
    }
  }

  static void addKernels(Plane& first, Plane& second, std::size_t x, std::size_t y,
                         const std::vector<float>& g, float amountFirst, float amountSecond) {
    const long r = static_cast<long>(g.size() / 2);
    const float* gx = g.data() + r;
    for (long dy = -r; dy <= r; ++dy) {
      const std::size_t row = static_cast<std::size_t>(static_cast<long>(y) + dy);
      float* c1 = first.row(row) + x;
      float* c2 = second.row(row) + x;
      const float a1 = amountFirst * gx[dy], a2 = amountSecond * gx[dy];
      for (long dx = -r; dx <= r; ++dx) {
        c1[dx] += a1 * gx[dx];
        c2[dx] += a2 * gx[dx];
      }
    }
  }

  std::size_t width_, height_;
  std::vector<std::uint8_t>& indices_;
  std::vector<float> lumaKernel_, chromaKernel_, broadKernel_;
  const Palette& palette_ = palette();
  std::vector<Plane> narrow_;
  std::array<std::vector<float>, 3> input_;
  std::size_t gridWidth_, gridHeight_;
  std::array<std::vector<float>, 3> broad_;
  std::array<std::vector<float>, kBroadGridStep> broadTaps_;
  std::array<long, kBroadGridStep> broadFirst_{};
  // From each colour to every other: the change in each channel and the cost of the change alone,
  // laid out so that the sixteen trials run side by side.
  struct Moves {
    float step[3][kColours];
    float self[kColours];
  };
  Moves moves_[kColours]{};
};

std::vector<std::uint8_t> dither(const RgbImage& image) {
  const auto& lin = linearTable();
  std::vector<float> linear(image.rgb.size());
  std::transform(image.rgb.begin(), image.rgb.end(), linear.begin(),
                 [&lin](std::uint8_t v) { return lin[v]; });
  std::vector<std::uint8_t> indices = diffuse(linear, image.width, image.height);
  Refiner refiner(linear, image.width, image.height, indices);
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
