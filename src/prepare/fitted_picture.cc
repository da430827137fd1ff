#include "prepare/fitted_picture.h"

#include <cstddef>

FittedPicture::FittedPicture(PictureSource& source, std::uint32_t fittedWidth,
                             std::uint32_t fittedHeight, std::uint8_t background)
    : source_(source),
      width_(fittedWidth),
      height_(fittedHeight),
      fitter_(source.width(), source.height(), fittedWidth, fittedHeight, background),
      sourceRow_(std::size_t{source.width()} * 4) {}

bool FittedPicture::readRow(std::uint8_t* rgba) {
  if (failed_ || rowsHandedOut_ >= height_) return false;
  // The last row waits for every source row, so that a damaged end is never missed.
  const bool last = rowsHandedOut_ + 1 == height_;
  while (!allIn_ && (last || fitter_.finishedRows() <= rowsHandedOut_)) {
    if (sourceRowsRead_ == source_.height()) {
      finished_ = fitter_.finish();
      allIn_ = true;
      break;
    }
    if (!source_.readRow(sourceRow_.data())) {
      failed_ = true;
      return false;
    }
    ++sourceRowsRead_;
    fitter_.addRow(sourceRow_.data());
  }
  const std::uint8_t* rgb = allIn_ ? &finished_.rgb[std::size_t{rowsHandedOut_} * width_ * 3]
                                   : fitter_.finishedRow(rowsHandedOut_);
  for (std::uint32_t x = 0; x < width_; ++x, rgb += 3, rgba += 4) {
    rgba[0] = rgb[0];
    rgba[1] = rgb[1];
    rgba[2] = rgb[2];
    rgba[3] = 255;
  }
  ++rowsHandedOut_;
  return true;
}
