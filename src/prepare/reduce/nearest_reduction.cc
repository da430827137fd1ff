#include "prepare/reduce/nearest_reduction.h"

#include <utility>
#include <vector>

#include "bitmap/reference_palette.h"

namespace {

class NearestReduction : public RowReduction {
 public:
  NearestReduction(std::size_t width, std::size_t height)
      : width_(width), indices_(width * height) {}
  void addRow(const std::uint8_t* rgb) override {
    // data(), not [], as a picture 0 pixels wide has rows but no storage.
    std::uint8_t* out = indices_.data() + width_ * rowsIn_++;
    for (std::size_t x = 0; x < width_; ++x, rgb += 3) {
      out[x] = nearestColour(Bgr{rgb[2], rgb[1], rgb[0]});
    }
  }
  std::vector<std::uint8_t> finish() override { return std::move(indices_); }

 private:
  std::size_t width_;
  std::size_t rowsIn_ = 0;
  std::vector<std::uint8_t> indices_;
};

}  // namespace

std::unique_ptr<RowReduction> startNearestReduction(std::size_t width, std::size_t height,
                                                    ColourReducer::Schedule) {
  return std::make_unique<NearestReduction>(width, height);
}
