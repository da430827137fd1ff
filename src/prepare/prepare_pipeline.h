// The one path from a picture to the BMP that the converter turns into a logo unchanged: fit to
// the screen, reduce to the 16 colours, write 4 bits per pixel. The program, the web page and the
// fuzz target all drive it; standard library only, so the page runs the very same code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "prepare/fitted_picture.h"
#include "prepare/picture_source.h"
#include "prepare/prepare_options.h"
#include "prepare/rgb_image.h"
#include "prepare/row_feed.h"

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class PreparePipeline {
 public:
  explicit PreparePipeline(const PrepareOptions& options) : options_(options) {}

  const PrepareOptions& options() const { return options_; }

  // The smallest picture a decoder that scales while decoding may deliver: the whole logo area,
  // as the fitted size is not known before the picture's own size is.
  PictureSize screen() const;
  // The size a picture of `source` is fitted to (see fittedSize).
  PictureSize fittedSize(PictureSize source) const;

  // The fit alone, for a caller that keeps its result: rows of `source` fitted as they are
  // decoded (`source` must outlive the result), or a picture of RGBA in memory, row 0 on top.
  std::unique_ptr<FittedPicture> fit(PictureSource& source) const;
  RgbImage fit(const std::uint8_t* rgba, PictureSize size) const;

  // The colour reduction and the bitmap: from a fitted picture in memory, or from `size.height`
  // fitted rows of RGBA as `rows` hands them out, each shown to `seeRow` (as red, green, blue)
  // once reduced. False when `rows` runs dry; `bitmap` is then left empty.
  std::vector<std::uint8_t> reduce(const RgbImage& fitted) const;
  using RowWatcher = std::function<void(const std::uint8_t* rgb)>;
  [[nodiscard]] bool reduce(RowFeed& rows, PictureSize size, std::vector<std::uint8_t>& bitmap,
                            const RowWatcher& seeRow = {}) const;

  // All of it on the caller's thread: empty for a picture without pixels.
  std::vector<std::uint8_t> run(const std::uint8_t* rgba, PictureSize size) const;

 private:
  PrepareOptions options_;
};
