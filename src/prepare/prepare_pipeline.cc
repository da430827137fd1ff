#include "prepare/prepare_pipeline.h"

#include <cstddef>

#include "prepare/colour_reduction.h"
#include "prepare/fit.h"
#include "prepare/prepared_bitmap.h"
#include "screen_size.h"

PictureSize PreparePipeline::screen() const {
  return {screen::kWidth, screen::logoLines(options_.fullScreen)};
}

PictureSize PreparePipeline::fittedSize(PictureSize source) const {
  PictureSize fitted;
  ::fittedSize(source.width, source.height, options_, fitted.width, fitted.height);
  return fitted;
}

std::unique_ptr<FittedPicture> PreparePipeline::fit(PictureSource& source) const {
  const PictureSize size = fittedSize({source.width(), source.height()});
  return std::make_unique<FittedPicture>(source, size.width, size.height, options_.background);
}

RgbImage PreparePipeline::fit(const std::uint8_t* rgba, PictureSize size) const {
  const PictureSize fitted = fittedSize(size);
  PictureFitter fitter(size.width, size.height, fitted.width, fitted.height, options_.background);
  const std::size_t rowBytes = std::size_t{size.width} * 4;
  for (std::uint32_t y = 0; y < size.height; ++y) fitter.addRow(rgba + y * rowBytes);
  return fitter.finish();
}

std::vector<std::uint8_t> PreparePipeline::reduce(const RgbImage& fitted) const {
  return encodePreparedBitmap(reduceColours(fitted, options_.dither), fitted.width, fitted.height);
}

bool PreparePipeline::reduce(RowFeed& rows, PictureSize size, std::vector<std::uint8_t>& bitmap,
                             const RowWatcher& seeRow) const {
  bitmap.clear();
  ColourReducer reducer(size.width, size.height, options_.dither);
  std::vector<std::uint8_t> rgb(std::size_t{size.width} * 3);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const std::uint8_t* row = rows.next();
    if (row == nullptr) return false;
    for (std::size_t x = 0; x < size.width; ++x) {
      rgb[3 * x] = row[4 * x];
      rgb[3 * x + 1] = row[4 * x + 1];
      rgb[3 * x + 2] = row[4 * x + 2];
    }
    reducer.addRow(rgb.data());
    if (seeRow) seeRow(rgb.data());
  }
  bitmap = encodePreparedBitmap(reducer.finish(), size.width, size.height);
  return true;
}

std::vector<std::uint8_t> PreparePipeline::run(const std::uint8_t* rgba, PictureSize size) const {
  if (size.width == 0 || size.height == 0) return {};
  return reduce(fit(rgba, size));
}
