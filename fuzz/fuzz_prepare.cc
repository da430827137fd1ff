// The prepare path on arbitrary bytes: decode, fit, reduce, write. Either the picture is refused
// with a reason, or the result is a 16-colour BMP that the converter itself accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/byte_stream.h"
#include "fuzz_checks.h"
#include "fuzz_targets.h"
#include "prepare/fitted_picture.h"
#include "prepare/picture_source.h"
#include "prepare/prepare.h"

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
  const auto source = openPictureBytes(data, size, 640, options.fullScreen ? 480 : 400, error);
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

  std::uint32_t fittedWidth = 0;
  std::uint32_t fittedHeight = 0;
  fittedSize(width, height, options, fittedWidth, fittedHeight);
  if (std::uint64_t{fittedWidth} * fittedHeight > kMostPixelsRefined) {
    options.dither = DitherMethod::kNone;
  }
  // The program's own path: rows fitted as they are decoded and reduced as they are fitted.
  FittedPicture fitted(*source, fittedWidth, fittedHeight, options.background);
  ColourReducer reducer(fittedWidth, fittedHeight, options.dither);
  std::vector<std::uint8_t> row(std::size_t{fittedWidth} * 4);
  std::vector<std::uint8_t> rgb(std::size_t{fittedWidth} * 3);
  RgbImage whole;
  whole.width = fittedWidth;
  whole.height = fittedHeight;
  for (std::uint32_t y = 0; y < fittedHeight; ++y) {
    if (!fitted.readRow(row.data())) {
      fuzzCheck(!fitted.error().empty(), "a damaged picture says why");
      return "damaged";
    }
    for (std::size_t x = 0; x < rgb.size() / 3; ++x) {
      for (std::size_t c = 0; c < 3; ++c) rgb[3 * x + c] = row[4 * x + c];
    }
    reducer.addRow(rgb.data());
    whole.rgb.insert(whole.rgb.end(), rgb.begin(), rgb.end());
  }
  fuzzCheck(!fitted.readRow(row.data()), "no row past the fitted height");
  const std::vector<std::uint8_t> indices = reducer.finish();
  fuzzCheck(indices == reduceColours(whole, options.dither),
            "the same colours whether the rows are reduced as they arrive or all at once");
  const std::vector<std::uint8_t> bmp = encodePreparedBitmap(indices, fittedWidth, fittedHeight);

  ByteStream stream(bmp.data(), bmp.size());
  const BitmapImage image(stream);
  fuzzCheck(image.status() == status::kOk, "the converter takes the result");
  fuzzCheck(image.width() == fittedWidth && image.height() == fittedHeight, "at its size");
  return "prepared";
}
