// Fitting a picture to the screen: its size there, and the resampling that makes it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "prepare/prepare_options.h"
#include "prepare/rgb_image.h"

// The size a picture of `width` by `height` is fitted to: the aspect ratio kept, never larger
// than the screen, never enlarged unless asked; at least 1 by 1.
void fittedSize(std::uint32_t width, std::uint32_t height, const PrepareOptions& options,
                std::uint32_t& fittedWidth, std::uint32_t& fittedHeight);

// Resamples rows of straight-alpha RGBA as they arrive, in linear light with a Catmull-Rom
// filter (widened by the scale when shrinking), blending transparency over the background
// colour. A picture already of the fitted size is not resampled. Both sizes at least 1 by 1.
class PictureFitter {
 public:
  PictureFitter(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t fittedWidth,
                std::uint32_t fittedHeight, std::uint8_t background);
  ~PictureFitter();
  PictureFitter(const PictureFitter&) = delete;
  PictureFitter& operator=(const PictureFitter&) = delete;
  void addRow(const std::uint8_t* rgba);  // sourceWidth pixels, top row first
  // The rows of the fitted picture finished so far, from the top, which no later source row
  // changes: each fittedWidth pixels of red, green, blue. Valid until finish().
  std::uint32_t finishedRows() const;
  const std::uint8_t* finishedRow(std::uint32_t y) const;
  RgbImage finish();  // once every source row has been added

 private:
  struct State;
  std::unique_ptr<State> state_;
};
