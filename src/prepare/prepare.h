// The path from a decoded picture to the BMP that the converter turns into a logo unchanged:
// fit to the screen, reduce to the 16 colours, write 4 bits per pixel. Standard library only,
// so the web page runs the very same code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "prepare/colour_reduction.h"
#include "prepare/rgb_image.h"

struct PrepareOptions {
  std::uint8_t background = 0;  // colour 0 to 15 behind transparent pixels, the converter's /B
  bool fullScreen = false;      // fit into 640 by 480 instead of 640 by 400
  bool enlarge = false;         // let a small picture grow to fill the screen
  DitherMethod dither = DitherMethod::kBest;
};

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

// The BMP file bytes for colour indices from reduceColours: 4 bits per pixel, uncompressed, a
// 40-byte header and ReferencePalette as its 16 entries.
std::vector<std::uint8_t> encodePreparedBitmap(const std::vector<std::uint8_t>& indices,
                                               std::uint32_t width, std::uint32_t height);

// The whole path on a picture decoded into memory (the web page's entry): `width` by `height`
// pixels of straight-alpha RGBA, row 0 on top. Empty for a picture without pixels.
std::vector<std::uint8_t> preparePicture(const std::uint8_t* rgba, std::uint32_t width,
                                         std::uint32_t height, const PrepareOptions& options);
