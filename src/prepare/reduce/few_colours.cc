#include "prepare/reduce/few_colours.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "prepare/reduce/colour_matching.h"
#include "prepare/reduce/linear_palette.h"

namespace {

class FewColours : public RowReduction {
 public:
  FewColours(std::size_t width, std::unique_ptr<RowReduction> inner)
      : width_(width), inner_(std::move(inner)), row_(width) {}

  void addRow(const std::uint8_t* rgb) override {
    if (holding_ && !holdRow(rgb)) release();
    if (!holding_) inner_->addRow(rgb);
  }

  std::vector<std::uint8_t> finish() override {
    if (holding_) {
      std::vector<std::uint8_t> boot;
      if (allBootColours(boot) || matchColours(colours_, boot)) {
        for (std::uint8_t& pixel : held_) pixel = boot[pixel];
        return std::move(held_);
      }
      release();
    }
    return inner_->finish();
  }

 private:
  // The row as indices into colours_, appended to held_; false at a 17th colour.
  bool holdRow(const std::uint8_t* rgb) {
    for (std::size_t x = 0; x < width_; ++x, rgb += 3) {
      const Rgb c{rgb[0], rgb[1], rgb[2]};
      if (last_ >= colours_.size() || colours_[last_] != c) {
        last_ = static_cast<std::size_t>(std::find(colours_.begin(), colours_.end(), c) -
                                         colours_.begin());
        if (last_ == colours_.size()) {
          if (colours_.size() == kColours) return false;
          colours_.push_back(c);
        }
      }
      row_[x] = static_cast<std::uint8_t>(last_);
    }
    held_.insert(held_.end(), row_.begin(), row_.end());
    return true;
  }

  bool allBootColours(std::vector<std::uint8_t>& boot) const {
    boot.clear();
    for (const Rgb& c : colours_) {
      const int i = exactIndex(c.data());
      if (i < 0) return false;
      boot.push_back(static_cast<std::uint8_t>(i));
    }
    return true;
  }

  // The rows held so far go through as they would have, rebuilt from their colours.
  void release() {
    holding_ = false;
    std::vector<std::uint8_t> rgb(3 * width_);
    for (std::size_t start = 0; start < held_.size(); start += width_) {
      for (std::size_t x = 0; x < width_; ++x) {
        std::copy(colours_[held_[start + x]].begin(), colours_[held_[start + x]].end(),
                  &rgb[3 * x]);
      }
      inner_->addRow(rgb.data());
    }
    held_ = {};
  }

  std::size_t width_;
  std::unique_ptr<RowReduction> inner_;
  bool holding_ = true;
  std::vector<Rgb> colours_;
  std::size_t last_ = 0;  // the colour found last: neighbours are mostly alike
  std::vector<std::uint8_t> row_, held_;
};

}  // namespace

std::unique_ptr<RowReduction> holdFewColours(std::size_t width,
                                             std::unique_ptr<RowReduction> inner) {
  return std::make_unique<FewColours>(width, std::move(inner));
}
