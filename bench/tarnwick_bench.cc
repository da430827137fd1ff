// Each stage of a conversion on 640 by 480 pictures: a drawing at 1, 4 and 8 bits per pixel and
// random noise, the run-length encoder's worst case. Everything runs in memory, so the numbers
// are the program's own work without the disk or process start-up (see compare.sh for those).
//
//   cmake -S . -B build-bench -DTARNWICK_BENCH=ON -DBUILD_TESTING=OFF
//   cmake --build build-bench --target tarnwick_bench && build-bench/bench/tarnwick_bench
//
// On a shared machine add --benchmark_repetitions=5 --benchmark_report_aggregates_only=true and
// read the CPU column of the medians.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_dump.h"
#include "logo/logo_planes.h"
#include "testing/bmp_fixture.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr std::int64_t kPixels = std::int64_t{kWidth} * kHeight;
constexpr std::int64_t kAllPlaneBytes = 4 * static_cast<std::int64_t>(kPlaneBytes);

enum Picture { kDrawing1, kDrawing4, kDrawing8, kNoise8 };

// Horizontal bands, a ring and a diagonal stripe: long runs broken where shapes cross, as in
// a real logo. Values 0 to 255; fewer bits keep the high ones.
std::uint8_t drawing(int x, int y) {
  const int dx = x - kWidth / 2;
  const int dy = y - kHeight / 2;
  const int d2 = dx * dx + dy * dy;
  if (d2 >= 120 * 120 && d2 < 160 * 160) return static_cast<std::uint8_t>(40 + (x / 16) % 8);
  if (x - y >= 0 && x - y < 48) return 200;
  return static_cast<std::uint8_t>((y / 30) * 16);
}

std::vector<std::uint8_t> makePicture(Picture picture) {
  BmpRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kHeight;
  recipe.bitsPerPixel = picture == kDrawing1 ? 1 : picture == kDrawing4 ? 4 : 8;
  recipe.indices.resize(static_cast<std::size_t>(kPixels));
  if (picture == kNoise8) {
    // The default palette sends index i to colour i mod 16, so every plane bit is a coin toss.
    std::mt19937 random(7);
    for (std::uint8_t& index : recipe.indices) index = static_cast<std::uint8_t>(random() & 0xFF);
    return makeBmp(recipe);
  }
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      recipe.indices[static_cast<std::size_t>(y) * kWidth + x] =
          static_cast<std::uint8_t>(drawing(x, y) >> (8 - recipe.bitsPerPixel));
    }
  }
  if (picture == kDrawing8) {
    // A colour ramp, so that the mapping onto 16 colours has real choices to make.
    for (int i = 0; i < 256; ++i) {
      recipe.palette.push_back({static_cast<std::uint8_t>(255 - i),
                                static_cast<std::uint8_t>((i * 3) % 256),
                                static_cast<std::uint8_t>(i)});
    }
  }
  return makeBmp(recipe);
}

const std::vector<std::uint8_t>& pictureFile(Picture picture) {
  static const std::vector<std::uint8_t> files[] = {makePicture(kDrawing1), makePicture(kDrawing4),
                                                    makePicture(kDrawing8), makePicture(kNoise8)};
  return files[picture];
}

std::unique_ptr<BitmapImage> load(const std::vector<std::uint8_t>& file) {
  ByteStream stream(file.data(), file.size());
  return std::make_unique<BitmapImage>(stream);
}

std::unique_ptr<LogoPlanes> compose(const BitmapImage& image) {
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, image, 1, 0, 0, 0);
  return planes;
}

bool loadedWell(benchmark::State& state, const BitmapImage& image) {
  if (image.status() == status::kOk) return true;
  state.SkipWithError("the picture did not load");
  return false;
}

// Headers, palette mapping, unpacking and row order, from the file's bytes in memory.
void BM_Load(benchmark::State& state, Picture picture) {
  const std::vector<std::uint8_t>& file = pictureFile(picture);
  if (!loadedWell(state, *load(file))) return;
  for (auto _ : state) {
    ByteStream stream(file.data(), file.size());
    BitmapImage image(stream);
    benchmark::DoNotOptimize(image.pixels().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

// Background fill and placement of the picture on the four planes.
void BM_Compose(benchmark::State& state, Picture picture) {
  const auto image = load(pictureFile(picture));
  if (!loadedWell(state, *image)) return;
  auto planes = std::make_unique<LogoPlanes>();
  for (auto _ : state) {
    composeLogo(*planes, *image, 1, 0, 0, 0);
    benchmark::DoNotOptimize(planes->planes[0].data());
  }
  state.SetBytesProcessed(state.iterations() * kPixels);
}

// The four planes run-length encoded behind the directory: the whole ".lgo" file.
void BM_EncodePlanes(benchmark::State& state, Picture picture) {
  const auto image = load(pictureFile(picture));
  if (!loadedWell(state, *image)) return;
  const auto planes = compose(*image);
  for (auto _ : state) {
    const std::vector<std::uint8_t> file = encodeBootLogo(*planes);
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(state.iterations() * kAllPlaneBytes);
}

// The four MAKELOGO hex dumps.
void BM_FormatDumps(benchmark::State& state, Picture picture) {
  const auto image = load(pictureFile(picture));
  if (!loadedWell(state, *image)) return;
  const auto planes = compose(*image);
  for (auto _ : state) {
    for (const Plane& plane : planes->planes) {
      const std::vector<std::uint8_t> dump = formatMakelogoDump(plane);
      benchmark::DoNotOptimize(dump.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * kAllPlaneBytes);
}

// File bytes in, ".lgo" bytes out: everything a run does but the console and the disk.
void BM_ConvertInMemory(benchmark::State& state, Picture picture) {
  const std::vector<std::uint8_t>& file = pictureFile(picture);
  if (!loadedWell(state, *load(file))) return;
  for (auto _ : state) {
    const auto image = load(file);
    const auto planes = compose(*image);
    const std::vector<std::uint8_t> logo = encodeBootLogo(*planes);
    benchmark::DoNotOptimize(logo.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const struct {
    const char* name;
    void (*run)(benchmark::State&, Picture);
  } stages[] = {{"Load", BM_Load},
                {"Compose", BM_Compose},
                {"EncodePlanes", BM_EncodePlanes},
                {"FormatDumps", BM_FormatDumps},
                {"ConvertInMemory", BM_ConvertInMemory}};
  const struct {
    const char* name;
    Picture picture;
  } pictures[] = {{"drawing-1bit", kDrawing1},
                  {"drawing-4bit", kDrawing4},
                  {"drawing-8bit", kDrawing8},
                  {"noise-8bit", kNoise8}};
  for (const auto& stage : stages) {
    for (const auto& p : pictures) {
      const std::string name = std::string(stage.name) + "/" + p.name;
      benchmark::RegisterBenchmark(name.c_str(), stage.run, p.picture);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
