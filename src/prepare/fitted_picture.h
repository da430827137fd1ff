// A picture fitted to the screen as it is decoded, handed out a fitted row at a time, so that
// fitting can run on the same thread as decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prepare/fit.h"
#include "prepare/picture_source.h"

class FittedPicture : public PictureSource {
 public:
  // `source` must outlive this; rows of `fittedWidth` by `fittedHeight` as PictureFitter makes
  // them, alpha always 255.
  FittedPicture(PictureSource& source, std::uint32_t fittedWidth, std::uint32_t fittedHeight,
                std::uint8_t background);

  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }
  bool readRow(std::uint8_t* rgba) override;
  const std::string& error() const override { return source_.error(); }
  PictureFailure failure() const override { return source_.failure(); }

 private:
  PictureSource& source_;
  std::uint32_t width_;
  std::uint32_t height_;
  PictureFitter fitter_;
  std::vector<std::uint8_t> sourceRow_;
  std::uint32_t sourceRowsRead_ = 0;
  std::uint32_t rowsHandedOut_ = 0;
  RgbImage finished_;  // the whole fitted picture once the last source row is in
  bool allIn_ = false;
  bool failed_ = false;  // a source that has failed is not asked again
};
