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

int nearestWeighted(const float* target, const Weights& weights) {
  const Palette& pal = palette();
  const Vec3 t = toOpponent(target);
  int best = 0;
  float bestDistance = 1e30f;
  for (int i = 0; i < kColours; ++i) {
    float d = 0;
    for (int k = 0; k < 3; ++k) {
      const float e = t.v[k] - pal.opponent[i].v[k];
      d += weights.w[k] * e * e;
    }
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
      const int chosen = nearestWeighted(target, choice);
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
// Gaussian of the filter's deviation times root two), so a trial costs three products.
class Refiner {
 public:
  Refiner(const std::vector<float>& linear, std::uint32_t width, std::uint32_t height,
          std::vector<std::uint8_t>& indices)
      : width_(width), height_(height), indices_(indices) {
    weights_ = {static_cast<float>(knob("TW_W0", 2.0)), static_cast<float>(knob("TW_W1", 56.0)),
                static_cast<float>(knob("TW_W2", 6.0))};
    const double sigmaL = knob("TW_SL", 1.3) * std::sqrt(2.0);
    const double sigmaC = knob("TW_SC", 1.6) * std::sqrt(2.0);
    kernels_[0] = gaussian(sigmaL);
    kernels_[1] = gaussian(sigmaC);
    radius_[0] = static_cast<int>(kernels_[0].size() / 2);
    radius_[1] = static_cast<int>(kernels_[1].size() / 2);
    pad_ = static_cast<std::size_t>(std::max(radius_[0], radius_[1]));
    stride_ = width_ + 2 * pad_;
    for (int k = 0; k < 3; ++k) {
      correlation_[k].assign(stride_ * (height_ + 2 * pad_), 0.0f);
    }
    const Palette& pal = palette();
    for (int i = 0; i < kColours; ++i) {
      for (int j = 0; j < kColours; ++j) {
        float self = 0;
        for (int k = 0; k < 3; ++k) {
          const float d = pal.opponent[j].v[k] - pal.opponent[i].v[k];
          step_[i][j].v[k] = d;
          twiceWeighted_[i][j].v[k] = 2 * weights_[k] * d;
          self += weights_[k] * d * d;  // the autocorrelation's peak is 1
        }
        selfCost_[i][j] = self;
      }
    }
    initialise(linear);
  }

  // One sweep over the picture; the number of pixels changed.
  std::size_t sweep() {
    std::size_t changed = 0;
    const bool broad = broadWeight_[0] > 0 || broadWeight_[1] > 0;
    if (broad) computeBroad();
    for (std::size_t y = 0; y < height_; ++y) {
      for (std::size_t x = 0; x < width_; ++x) {
        const std::size_t at = (y + pad_) * stride_ + x + pad_;
        const float c0 = correlation_[0][at], c1 = correlation_[1][at], c2 = correlation_[2][at];
        std::uint8_t& index = indices_[y * width_ + x];
        const int current = index;
        int best = current;
        float bestGain = -1e-9f;
        for (int j = 0; j < kColours; ++j) {
          if (j == current) continue;
          const Vec3& t = twiceWeighted_[current][j];
          float gain = selfCost_[current][j] + t.v[0] * c0 + t.v[1] * c1 + t.v[2] * c2;
          if (broad) {
            const std::size_t q = y * width_ + x;
            const Vec3& dd = step_[current][j];
            gain += broadWeight_[0] * (2 * dd.v[0] * broad_[0][q] + dd.v[0] * dd.v[0]) +
                    broadWeight_[1] * (2 * dd.v[1] * broad_[1][q] + dd.v[1] * dd.v[1] +
                                       2 * dd.v[2] * broad_[2][q] + dd.v[2] * dd.v[2]);
          }
          if (gain < bestGain) {
            bestGain = gain;
            best = j;
          }
        }
        if (best != current) {
          apply(x, y, step_[current][best]);
          index = static_cast<std::uint8_t>(best);
          ++changed;
        }
      }
    }
    return changed;
  }

 private:
  void computeBroad() {
    const Palette& pal = palette();
    for (int k = 0; k < 3; ++k) {
      std::vector<float>& out = broad_[k];
      out.resize(width_ * height_);
      for (std::size_t p = 0; p < width_ * height_; ++p) {
        out[p] = pal.opponent[indices_[p]].v[k] - input_[k][p];
      }
      blur(out, broadKernel_);
    }
  }

  void blur(std::vector<float>& data, const std::vector<float>& g) const {
    const long r = static_cast<long>(g.size() / 2);
    std::vector<float> tmp(data.size());
    for (std::size_t y = 0; y < height_; ++y) {
      for (std::size_t x = 0; x < width_; ++x) {
        float s = 0;
        for (long d = -r; d <= r; ++d) {
          const long nx = static_cast<long>(x) + d;
          if (nx < 0 || nx >= static_cast<long>(width_)) continue;
          s += g[static_cast<std::size_t>(d + r)] * data[y * width_ + static_cast<std::size_t>(nx)];
        }
        tmp[y * width_ + x] = s;
      }
    }
    for (std::size_t y = 0; y < height_; ++y) {
      for (std::size_t x = 0; x < width_; ++x) {
        float s = 0;
        for (long d = -r; d <= r; ++d) {
          const long ny = static_cast<long>(y) + d;
          if (ny < 0 || ny >= static_cast<long>(height_)) continue;
          s += g[static_cast<std::size_t>(d + r)] * tmp[static_cast<std::size_t>(ny) * width_ + x];
        }
        data[y * width_ + x] = s;
      }
    }
  }

  void initialise(const std::vector<float>& linear) {
    broadWeight_[0] = static_cast<float>(knob("TW_BL", 0.0) * weights_[0]);
    broadWeight_[1] = static_cast<float>(knob("TW_BC", 0.0));
    broadKernel_ = gaussian(knob("TW_SB", 4.0) * std::sqrt(2.0));
    for (int k = 0; k < 3; ++k) {
      input_[k].resize(width_ * height_);
      for (std::size_t p = 0; p < width_ * height_; ++p) input_[k][p] = toOpponent(&linear[3 * p]).v[k];
    }
    const Palette& pal = palette();
    // Error in each opponent channel, then blurred by rows and by columns.
    std::vector<float> error(width_ * height_);
    std::vector<float> rowPass(width_ * height_);
    for (int k = 0; k < 3; ++k) {
      for (std::size_t p = 0; p < width_ * height_; ++p) {
        const Vec3 in = toOpponent(&linear[3 * p]);
        error[p] = pal.opponent[indices_[p]].v[k] - in.v[k];
      }
      const std::vector<float>& g = kernels_[k == 0 ? 0 : 1];
      const long r = radius_[k == 0 ? 0 : 1];
      for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t x = 0; x < width_; ++x) {
          float s = 0;
          for (long d = -r; d <= r; ++d) {
            const long nx = static_cast<long>(x) + d;
            if (nx < 0 || nx >= static_cast<long>(width_)) continue;
            s += g[static_cast<std::size_t>(d + r)] * error[y * width_ + static_cast<std::size_t>(nx)];
          }
          rowPass[y * width_ + x] = s;
        }
      }
      for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t x = 0; x < width_; ++x) {
          float s = 0;
          for (long d = -r; d <= r; ++d) {
            const long ny = static_cast<long>(y) + d;
            if (ny < 0 || ny >= static_cast<long>(height_)) continue;
            s += g[static_cast<std::size_t>(d + r)] * rowPass[static_cast<std::size_t>(ny) * width_ + x];
          }
          correlation_[k][(y + pad_) * stride_ + x + pad_] = s;
        }
      }
    }
  }

  void apply(std::size_t x, std::size_t y, const Vec3& d) {
    for (int which = 0; which < 2; ++which) {
      const std::vector<float>& g = kernels_[which];
      const long r = radius_[which];
      for (long dy = -r; dy <= r; ++dy) {
        const long ny = static_cast<long>(y) + dy;
        if (ny < 0 || ny >= static_cast<long>(height_)) continue;
        const float gy = g[static_cast<std::size_t>(dy + r)];
        const std::size_t row = (static_cast<std::size_t>(ny) + pad_) * stride_ + x + pad_;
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
  }

  std::size_t width_, height_;
  std::vector<std::uint8_t>& indices_;
  std::array<float, 3> weights_{};
  std::vector<float> kernels_[2];
  int radius_[2]{};
  std::size_t pad_ = 0, stride_ = 0;
  std::vector<float> correlation_[3];
  Vec3 step_[kColours][kColours]{};
  Vec3 twiceWeighted_[kColours][kColours]{};
  float selfCost_[kColours][kColours]{};
  float broadWeight_[2]{};
  std::vector<float> broadKernel_;
  std::vector<float> broad_[3];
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
