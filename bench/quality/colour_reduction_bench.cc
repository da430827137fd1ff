// Time of the colour reduction on a full 640x400 screen picture, for each method. The web page
// reruns the default method on every change of an option, so it has a budget of a few tens of
// milliseconds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "prepare/colour_reduction.h"

namespace {

// Smooth shading, hues in every direction, hard edges and fine texture, as in a photo.
RgbImage photoLike(std::uint32_t width, std::uint32_t height) {
  RgbImage image{width, height, {}};
  image.rgb.reserve(std::size_t{width} * height * 3);
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const double grain = static_cast<double>(noise >> 24) / 32.0 - 4.0;
      const double shade = 0.5 + 0.5 * std::sin(x * 0.013) * std::cos(y * 0.021);
      const bool inside = (x / 80 + y / 80) % 3 == 0;
      const double base[3] = {shade * 230 + (inside ? 20 : 0), 40 + 150.0 * y / height,
                              200 - shade * 120};
      for (const double c : base) {
        image.rgb.push_back(static_cast<std::uint8_t>(std::fmin(255.0, std::fmax(0.0, c + grain))));
      }
    }
  }
  return image;
}

void reduce(benchmark::State& state, DitherMethod method) {
  const RgbImage image = photoLike(640, 400);
  for (auto _ : state) benchmark::DoNotOptimize(reduceColours(image, method));
  state.SetItemsProcessed(state.iterations() * 640 * 400);
}

BENCHMARK_CAPTURE(reduce, none, DitherMethod::kNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reduce, best, DitherMethod::kBest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
