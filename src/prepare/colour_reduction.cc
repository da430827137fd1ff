#include "prepare/colour_reduction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap/reference_palette.h"

namespace {

// Tuning knobs, read from the environment while the method is being tuned.
double knob(const char* name, double fallback) {
  const char* text = std::getenv(name);
  return text ? std::atof(text) : fallback;
}

constexpr int kColours = 16;

struct Vec3 {
  float v[3];
};

// Linear light of each 8-bit sRGB value.
const std::array<float, 256>& linearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double s = i / 255.0;
      t[i] = static_cast<float>(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

// Linear RGB to the eye's opponent channels (luminance, red-green, blue-yellow).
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

std::uint32_t packed(const std::uint8_t* rgb) {
  return (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
}

// The index of each pixel when every pixel is exactly a palette colour; empty otherwise.
std::vector<std::uint8_t> exactIndices(const RgbImage& image) {
  std::array<std::uint32_t, kColours> keys{};
  for (int i = 0; i < kColours; ++i) {
    const Bgr& c = ReferencePalette[static_cast<std::size_t>(i)];
    keys[static_cast<std::size_t>(i)] =
        (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
  }
  const std::size_t count = std::size_t{image.width} * image.height;
  std::vector<std::uint8_t> indices(count);
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint32_t key = packed(&image.rgb[3 * p]);
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) return {};
    indices[p] = static_cast<std::uint8_t>(found - keys.begin());
  }
  return indices;
}

std::vector<std::uint8_t> nearestIndices(const RgbImage& image) {
  const std::size_t count = std::size_t{image.width} * image.height;
  std::vector<std::uint8_t> indices(count);
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint8_t* c = &image.rgb[3 * p];
    indices[p] = nearestColour(Bgr{c[2], c[1], c[0]});
  }
  return indices;
}

struct Weights {
  float w[3];
};

int nearestWeighted(const float* target, const float* original, const Weights& weights) {
  const Palette& pal = palette();
  const Vec3 t = toOpponent(target);
  static const float lumaPenalty = static_cast<float>(knob("TW_EDL", 0.0));
  const float y0 = toOpponent(original).v[0];
  int best = 0;
  float bestDistance = 1e30f;
  for (int i = 0; i < kColours; ++i) {
    float d = 0;
    for (int k = 0; k < 3; ++k) {
      const float e = t.v[k] - pal.opponent[i].v[k];
      d += weights.w[k] * e * e;
    }
    static const bool rgb = knob("TW_ED_RGB", 1) > 0;
    if (rgb) {
      d = 0;
      for (int k = 0; k < 3; ++k) {
        const float e = target[k] - pal.linear[i][k];
        d += e * e;
      }
    }
    const float dy = pal.opponent[i].v[0] - y0;
    d += lumaPenalty * dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Serpentine error diffusion in linear light; the colour is chosen in the opponent space.
std::vector<std::uint8_t> diffuse(const std::vector<float>& linear, std::uint32_t width,
                                  std::uint32_t height, const Weights& choice) {
  const Palette& pal = palette();
  const float clampLimit = static_cast<float>(knob("TW_ED_CLAMP", 10.0));
  const int kernel = static_cast<int>(knob("TW_ED_KERNEL", 0));
  // Kernels as (dx, dy, weight); dx is mirrored on right-to-left rows.
  struct Tap {
    int dx, dy;
    float w;
  };
  static const Tap kFloyd[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
  static const Tap kSierra[] = {{1, 0, 5},  {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5},
                                {1, 1, 4},  {2, 1, 2}, {-1, 2, 2}, {0, 2, 3},  {1, 2, 2}};
  static const Tap kStucki[] = {{1, 0, 8}, {2, 0, 4},  {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4},
                                {2, 1, 2}, {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4},  {1, 2, 2}, {2, 2, 1}};
  std::vector<Tap> taps;
  if (kernel == 0) {
    taps.assign(std::begin(kFloyd), std::end(kFloyd));
  } else if (kernel == 1) {
    taps.assign(std::begin(kSierra), std::end(kSierra));
  } else {
    taps.assign(std::begin(kStucki), std::end(kStucki));
  }
  float total = 0;
  for (const Tap& t : taps) total += t.w;
  for (Tap& t : taps) t.w /= total;

  const std::size_t w = width;
  const std::size_t pad = 2;
  const std::size_t stride = w + 2 * pad;
  std::vector<float> error(3 * stride * 3, 0.0f);  // three rows of carried error
  std::vector<std::uint8_t> indices(w * height);
  for (std::size_t y = 0; y < height; ++y) {
    const bool reverse = (y & 1) != 0;
    float* rows[3];
    for (std::size_t r = 0; r < 3; ++r) rows[r] = &error[3 * stride * ((y + r) % 3)];
    for (std::size_t i = 0; i < w; ++i) {
      const std::size_t x = reverse ? w - 1 - i : i;
      const float* in = &linear[3 * (y * w + x)];
      float* carried = &rows[0][3 * (x + pad)];
      float target[3];
      for (int k = 0; k < 3; ++k) {
        const float e = std::clamp(carried[k], -clampLimit, clampLimit);
        target[k] = in[k] + e;
        carried[k] = 0;
      }
      const int chosen = nearestWeighted(target, in, choice);
      indices[y * w + x] = static_cast<std::uint8_t>(chosen);
      float e[3];
      for (int k = 0; k < 3; ++k) e[k] = target[k] - pal.linear[chosen][k];
      for (const Tap& t : taps) {
        const long nx = static_cast<long>(x) + (reverse ? -t.dx : t.dx);
        if (nx < 0 || nx >= static_cast<long>(w)) continue;
        float* dst = &rows[t.dy][3 * (static_cast<std::size_t>(nx) + pad)];
        for (int k = 0; k < 3; ++k) dst[k] += t.w * e[k];
      }
    }
    std::fill(rows[0], rows[0] + 3 * stride, 0.0f);
  }
  return indices;
}

// A sampled Gaussian of the given deviation, cut at three deviations.
std::vector<float> gaussian(double sigma) {
  const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<float> g(static_cast<std::size_t>(2 * radius + 1));
  for (int i = -radius; i <= radius; ++i) {
    g[static_cast<std::size_t>(i + radius)] =
        static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  }
  return g;
}

// Direct binary search: visit each pixel and take the colour that most lowers the eye-filtered
// error. The filtered error is kept as its correlation with the filter's autocorrelation (a
// Gaussian of the filter's deviation times root two), so a trial costs three products. The eye's
// filter has a narrow part, kept at every pixel, and a broad part that holds the local mean
// (without it, sparse dots in dark areas are dropped), kept on a coarse grid and interpolated.
class Refiner {
 public:
  Refiner(const std::vector<float>& linear, std::uint32_t width, std::uint32_t height,
          std::vector<std::uint8_t>& indices)
      : width_(width), height_(height), indices_(indices) {
    const float weights[3] = {static_cast<float>(knob("TW_W0", 2.0)),
                              static_cast<float>(knob("TW_W1", 56.0)),
                              static_cast<float>(knob("TW_W2", 6.0))};
    const float broadLuma = static_cast<float>(knob("TW_BL", 0.6));
    const float broadChroma = static_cast<float>(knob("TW_BC", 0.2));
    const float broadWeights[3] = {broadLuma * weights[0], broadChroma * weights[1],
                                   broadChroma * weights[2]};
    kernels_[0] = gaussian(knob("TW_SL", 1.3) * std::sqrt(2.0));
    kernels_[1] = gaussian(knob("TW_SC", 1.6) * std::sqrt(2.0));
    radius_[0] = static_cast<int>(kernels_[0].size() / 2);
    radius_[1] = static_cast<int>(kernels_[1].size() / 2);
    pad_ = static_cast<std::size_t>(std::max(radius_[0], radius_[1]));
    stride_ = width_ + 2 * pad_;
    for (int k = 0; k < 3; ++k) correlation_[k].assign(stride_ * (height_ + 2 * pad_), 0.0f);

    useBroad_ = broadLuma > 0 || broadChroma > 0;
    const float pointWeights[3] = {static_cast<float>(knob("TW_PL", 0.0)),
                                   static_cast<float>(knob("TW_PC", 0.0) * weights[1] / weights[0]),
                                   static_cast<float>(knob("TW_PC", 0.0) * weights[2] / weights[0])};
    usePoint_ = pointWeights[0] > 0 || pointWeights[1] > 0;
    for (int k = 0; k < 3; ++k) twicePointWeight_[k] = 2 * pointWeights[k];
    if (usePoint_) {
      for (int k = 0; k < 3; ++k) {
        input_[k].resize(std::size_t{width} * height);
        for (std::size_t p = 0; p < input_[k].size(); ++p) input_[k][p] = toOpponent(&linear[3 * p]).v[k];
      }
    }
    step_ = static_cast<std::size_t>(knob("TW_GS", 4));
    broadSigma_ = knob("TW_SB", 4.0) * std::sqrt(2.0);
    broadRadius_ = static_cast<long>(std::ceil(3 * broadSigma_));
    gridWidth_ = (width_ + step_ - 1) / step_ + 1;
    gridHeight_ = (height_ + step_ - 1) / step_ + 1;

    const Palette& pal = palette();
    for (int i = 0; i < kColours; ++i) {
      for (int j = 0; j < kColours; ++j) {
        float self = 0;
        for (int k = 0; k < 3; ++k) {
          const float d = pal.opponent[j].v[k] - pal.opponent[i].v[k];
          change_[i][j].v[k] = d;
          // Both autocorrelations peak at 1.
          self += (weights[k] + (useBroad_ ? broadWeights[k] : 0) + pointWeights[k]) * d * d;
        }
        selfCost_[i][j] = self;
      }
    }
    for (int k = 0; k < 3; ++k) {
      twiceWeight_[k] = 2 * weights[k];
      twiceBroadWeight_[k] = 2 * broadWeights[k];
    }
    initialise(linear);
  }

  // One sweep over the picture; the number of pixels changed.
  std::size_t sweep() {
    std::size_t changed = 0;
    for (std::size_t y = 0; y < height_; ++y) {
      for (std::size_t x = 0; x < width_; ++x) {
        const std::size_t at = (y + pad_) * stride_ + x + pad_;
        float u[3];
        for (int k = 0; k < 3; ++k) u[k] = twiceWeight_[k] * correlation_[k][at];
        if (usePoint_) {
          const std::size_t q = y * width_ + x;
          const Vec3& o = palette().opponent[indices_[q]];
          for (int k = 0; k < 3; ++k) u[k] += twicePointWeight_[k] * (o.v[k] - input_[k][q]);
        }
        if (useBroad_) {
          float b[3];
          broadAt(x, y, b);
          for (int k = 0; k < 3; ++k) u[k] += twiceBroadWeight_[k] * b[k];
        }
        std::uint8_t& index = indices_[y * width_ + x];
        const int current = index;
        int best = current;
        float bestGain = -1e-9f;
        for (int j = 0; j < kColours; ++j) {
          const Vec3& d = change_[current][j];
          const float gain = selfCost_[current][j] + d.v[0] * u[0] + d.v[1] * u[1] + d.v[2] * u[2];
          if (j != current && gain < bestGain) {
            bestGain = gain;
            best = j;
          }
        }
        if (best != current) {
          apply(x, y, change_[current][best]);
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
    const std::size_t count = width_ * height_;
    std::vector<float> error(count);
    std::vector<float> rowPass(count);
    const std::vector<float> broadKernel = gaussian(broadSigma_);
    for (int k = 0; k < 3; ++k) {
      for (std::size_t p = 0; p < count; ++p) {
        error[p] = pal.opponent[indices_[p]].v[k] - toOpponent(&linear[3 * p]).v[k];
      }
      const std::vector<float>& g = kernels_[k == 0 ? 0 : 1];
      const long r = radius_[k == 0 ? 0 : 1];
      for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t x = 0; x < width_; ++x) {
          rowPass[y * width_ + x] = rowSum(error, g, r, x, y);
        }
      }
      for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t x = 0; x < width_; ++x) {
          correlation_[k][(y + pad_) * stride_ + x + pad_] = columnSum(rowPass, g, r, x, y);
        }
      }
      if (!useBroad_) continue;
      // The broad part only at the grid's nodes.
      broad_[k].assign(gridWidth_ * gridHeight_, 0.0f);
      std::vector<float> nodesRow(gridWidth_ * height_);
      for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t gx = 0; gx < gridWidth_; ++gx) {
          nodesRow[y * gridWidth_ + gx] = rowSumAt(error, broadKernel, broadRadius_, static_cast<long>(gx * step_), y);
        }
      }
      for (std::size_t gy = 0; gy < gridHeight_; ++gy) {
        for (std::size_t gx = 0; gx < gridWidth_; ++gx) {
          float s = 0;
          const long cy = static_cast<long>(gy * step_);
          for (long d = -broadRadius_; d <= broadRadius_; ++d) {
            const long ny = cy + d;
            if (ny < 0 || ny >= static_cast<long>(height_)) continue;
            s += broadKernel[static_cast<std::size_t>(d + broadRadius_)] *
                 nodesRow[static_cast<std::size_t>(ny) * gridWidth_ + gx];
          }
          broad_[k][gy * gridWidth_ + gx] = s;
        }
      }
    }
  }

  float rowSum(const std::vector<float>& data, const std::vector<float>& g, long r, std::size_t x,
               std::size_t y) const {
    return rowSumAt(data, g, r, static_cast<long>(x), y);
  }

  float rowSumAt(const std::vector<float>& data, const std::vector<float>& g, long r, long x,
                 std::size_t y) const {
    float s = 0;
    for (long d = -r; d <= r; ++d) {
      const long nx = x + d;
      if (nx < 0 || nx >= static_cast<long>(width_)) continue;
      s += g[static_cast<std::size_t>(d + r)] * data[y * width_ + static_cast<std::size_t>(nx)];
    }
    return s;
  }

  float columnSum(const std::vector<float>& data, const std::vector<float>& g, long r,
                  std::size_t x, std::size_t y) const {
    float s = 0;
    for (long d = -r; d <= r; ++d) {
      const long ny = static_cast<long>(y) + d;
      if (ny < 0 || ny >= static_cast<long>(height_)) continue;
      s += g[static_cast<std::size_t>(d + r)] * data[static_cast<std::size_t>(ny) * width_ + x];
    }
    return s;
  }

  void broadAt(std::size_t x, std::size_t y, float* out) const {
    const std::size_t gx = x / step_, gy = y / step_;
    const float fx = static_cast<float>(x - gx * step_) / static_cast<float>(step_);
    const float fy = static_cast<float>(y - gy * step_) / static_cast<float>(step_);
    const std::size_t a = gy * gridWidth_ + gx;
    for (int k = 0; k < 3; ++k) {
      const std::vector<float>& b = broad_[k];
      const float top = b[a] + fx * (b[a + 1] - b[a]);
      const float bottom = b[a + gridWidth_] + fx * (b[a + gridWidth_ + 1] - b[a + gridWidth_]);
      out[k] = top + fy * (bottom - top);
    }
  }

  void apply(std::size_t x, std::size_t y, const Vec3& d) {
    for (int which = 0; which < 2; ++which) {
      const std::vector<float>& g = kernels_[which];
      const long r = radius_[which];
      for (long dy = -r; dy <= r; ++dy) {
        const float gy = g[static_cast<std::size_t>(dy + r)];
        const std::size_t row = (static_cast<std::size_t>(static_cast<long>(y + pad_) + dy)) * stride_ + x + pad_;
        if (which == 0) {
          float* c = &correlation_[0][row];
          const float a = gy * d.v[0];
          for (long dx = -r; dx <= r; ++dx) c[dx] += a * g[static_cast<std::size_t>(dx + r)];
        } else {
          float* c1 = &correlation_[1][row];
          float* c2 = &correlation_[2][row];
          const float a1 = gy * d.v[1], a2 = gy * d.v[2];
          for (long dx = -r; dx <= r; ++dx) {
            const float gx = g[static_cast<std::size_t>(dx + r)];
            c1[dx] += a1 * gx;
            c2[dx] += a2 * gx;
          }
        }
      }
    }
    if (!useBroad_) return;
    const long xl = static_cast<long>(x), yl = static_cast<long>(y), s = static_cast<long>(step_);
    const long gx0 = std::max(0L, (xl - broadRadius_ + s - 1) / s);
    const long gx1 = std::min(static_cast<long>(gridWidth_) - 1, (xl + broadRadius_) / s);
    const long gy0 = std::max(0L, (yl - broadRadius_ + s - 1) / s);
    const long gy1 = std::min(static_cast<long>(gridHeight_) - 1, (yl + broadRadius_) / s);
    const double inv = -0.5 / (broadSigma_ * broadSigma_);
    float wx[64];
    for (long gx = gx0; gx <= gx1 && gx - gx0 < 64; ++gx) {
      const double dx = static_cast<double>(gx * s - xl);
      wx[gx - gx0] = static_cast<float>(std::exp(inv * dx * dx));
    }
    for (long gy = gy0; gy <= gy1; ++gy) {
      const double dy = static_cast<double>(gy * s - yl);
      const float wy = static_cast<float>(std::exp(inv * dy * dy));
      const std::size_t rowStart = static_cast<std::size_t>(gy) * gridWidth_;
      for (int k = 0; k < 3; ++k) {
        const float a = wy * d.v[k];
        float* b = &broad_[k][rowStart];
        for (long gx = gx0; gx <= gx1 && gx - gx0 < 64; ++gx) b[gx] += a * wx[gx - gx0];
      }
    }
  }

  std::size_t width_, height_;
  std::vector<std::uint8_t>& indices_;
  std::vector<float> kernels_[2];
  int radius_[2]{};
  std::size_t pad_ = 0, stride_ = 0;
  std::vector<float> correlation_[3];
  bool useBroad_ = false;
  std::size_t step_ = 4, gridWidth_ = 0, gridHeight_ = 0;
  double broadSigma_ = 0;
  long broadRadius_ = 0;
  std::vector<float> broad_[3];
  Vec3 change_[kColours][kColours]{};
  float selfCost_[kColours][kColours]{};
  float twiceWeight_[3]{};
  float twiceBroadWeight_[3]{};
  bool usePoint_ = false;
  float twicePointWeight_[3]{};
  std::vector<float> input_[3];
};

std::vector<std::uint8_t> refined(const RgbImage& image) {
  const std::size_t count = std::size_t{image.width} * image.height;
  const auto& lin = linearTable();
  std::vector<float> linear(3 * count);
  for (std::size_t i = 0; i < 3 * count; ++i) linear[i] = lin[image.rgb[i]];
  const Weights choice{{static_cast<float>(knob("TW_C0", 1.0)),
                        static_cast<float>(knob("TW_C1", 56.0)),
                        static_cast<float>(knob("TW_C2", 6.0))}};
  std::vector<std::uint8_t> indices = diffuse(linear, image.width, image.height, choice);
  const int passes = static_cast<int>(knob("TW_PASSES", 3));
  if (passes > 0) {
    Refiner refiner(linear, image.width, image.height, indices);
    for (int i = 0; i < passes; ++i) {
      if (refiner.sweep() == 0) break;
    }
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
  switch (method) {
    case DitherMethod::kNone:
      return "none";
    case DitherMethod::kBest:
      return "best";
  }
  return "best";
}

std::vector<std::uint8_t> reduceColours(const RgbImage& image, DitherMethod method) {
  if (method == DitherMethod::kNone) return nearestIndices(image);
  std::vector<std::uint8_t> exact = exactIndices(image);
  if (!exact.empty() || image.width == 0 || image.height == 0) return exact;
  return refined(image);
}
