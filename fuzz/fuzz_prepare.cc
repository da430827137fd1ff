// The prepare path on arbitrary bytes: decode, fit, reduce, write. Either the picture is refused
// with a reason, or the result is a 16-colour BMP that the converter itself accepts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/byte_stream.h"
#include "fuzz_checks.h"
#include "fuzz_targets.h"
#include "prepare/decode/open_picture.h"
#include "prepare/prepare_pipeline.h"

// Pictures of more pixels are refused unread, not decoded: each run stays quick.
constexpr std::uint64_t kMostPixelsDecoded = std::uint64_t{1} << 21;
// The refining colour reduction takes seconds on a whole screen under the sanitizers; larger
// results are reduced to nearest colours, the decoders being what arbitrary bytes exercise.
constexpr std::uint64_t kMostPixelsRefined = std::uint64_t{1} << 16;

std::string runPrepareTarget(const std::uint8_t* data, std::size_t size) {
  PrepareOptions options;
  if (size > 0) {
    // The last byte picks the options too; a picture rarely minds losing it.
    options.background = data[size - 1] & 15u;
    options.fullScreen = (data[size - 1] & 16u) != 0;
    options.enlarge = (data[size - 1] & 32u) != 0;
    options.dither = (data[size - 1] & 64u) != 0 ? DitherMethod::kNone : DitherMethod::kBest;
  }
  std::string error;
  const PictureSize screen = PreparePipeline(options).screen();
  const auto source = openPictureBytes(data, size, screen.width, screen.height, error);
  if (!source) {
    fuzzCheck(!error.empty(), "a refused picture says why");
    return "refused";
  }
  const std::uint32_t width = source->width();
  const std::uint32_t height = source->height();
  fuzzCheck(width >= 1 && height >= 1, "a picture has pixels");
  fuzzCheck(width <= kMaxSourceWidth && std::uint64_t{width} * height <= kMaxSourcePixels,
            "the limits hold");
  if (std::uint64_t{width} * height > kMostPixelsDecoded) return "not-decoded";

  const PictureSize fittedSize = PreparePipeline(options).fittedSize({width, height});
  if (std::uint64_t{fittedSize.width} * fittedSize.height > kMostPixelsRefined) {
    options.dither = DitherMethod::kNone;
  }
  // The program's own path: rows fitted as they are decoded and reduced as they are fitted.
  const PreparePipeline pipeline(options);
  const std::unique_ptr<FittedPicture> fitted = pipeline.fit(*source);
  RowsInTurn rows(*fitted);
  RgbImage whole;
  whole.width = fittedSize.width;
  whole.height = fittedSize.height;
  const auto keepRow = [&whole](const std::uint8_t* rgb) {
    whole.rgb.insert(whole.rgb.end(), rgb, rgb + std::size_t{whole.width} * 3);
  };
  std::vector<std::uint8_t> bmp;
  if (!pipeline.reduce(rows, fittedSize, bmp, keepRow)) {
    fuzzCheck(!fitted->error().empty(), "a damaged picture says why");
    return "damaged";
  }
  std::vector<std::uint8_t> row(std::size_t{fittedSize.width} * 4);
  fuzzCheck(!fitted->readRow(row.data()), "no row past the fitted height");
  fuzzCheck(bmp == pipeline.reduce(whole),
            "the same colours whether the rows are reduced as they arrive or all at once");

  ByteStream stream(bmp.data(), bmp.size());
  const BitmapImage image(stream);
  fuzzCheck(image.status() == status::kOk, "the converter takes the result");
  fuzzCheck(image.width() == fittedSize.width && image.height() == fittedSize.height,
            "at its size");
  return "prepared";
}
