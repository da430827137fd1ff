#include "prepare/reduce/diffused_reduction.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <unordered_map>
#include <utility>
#include <vector>

#include "prepare/reduce/diffuser.h"
#include "prepare/reduce/few_colours.h"
#include "prepare/reduce/flat_colours.h"
#include "prepare/reduce/linear_palette.h"
#include "prepare/reduce/refiner.h"
#include "prepare/srgb.h"

namespace {

constexpr std::size_t kPasses = 3;

// The most rows any stage still needs while rows are taken in one by one: the first sweep's lag,
// a lead for each later sweep, the row coming in, and a grid step to spare.
constexpr std::size_t kRowsInUse =
    Refiner::kFirstSweepLag + (kPasses - 1) * Refiner::kSweepLead + 2 + kBroadGridStep;

// Finding the few colours costs a search over the palette; after this many flat colours (in a
// picture made to be costly) the rest go without.
constexpr std::size_t kMostFlatColours = 1024;
constexpr std::size_t kFlatReach = 2;

class DiffusedReduction : public RowReduction {
 public:
  DiffusedReduction(std::size_t width, std::size_t height, ColourReducer::Schedule schedule)
      : width_(width),
        height_(height),
        schedule_(schedule),
        indices_(width * height),
        allowed_(width * height, kAnyColour),
        // Taken in one by one, rows are done with soon after; all at the end, every row is kept.
        rowsKept_(std::max<std::size_t>(
            schedule == ColourReducer::Schedule::kAtTheEnd ? height : std::min(height, kRowsInUse),
            1)),
        linear_(3 * width * rowsKept_ + 1, 0.0f),
        diffuser_(width),
        refiner_(linear_, rowsKept_, width, height, indices_, allowed_) {}

  void addRow(const std::uint8_t* rgb) override {
    const std::size_t y = arrived_;
    if (width_ == 0) return;
    // A row leaves the ring only when every stage is done with it.
    assert(y < rowsKept_ || swept_.back() > y - rowsKept_);
    float* linear = &linear_[3 * width_ * (y % rowsKept_)];
    srgbToLinear(rgb, 3 * width_, linear);
    restrictColours(y, rgb, linear);
    arrived_ = y + 1;
    if (schedule_ == ColourReducer::Schedule::kAsRowsArrive || arrived_ == height_) advance();
  }

  std::vector<std::uint8_t> finish() override { return std::move(indices_); }

 private:
  // A pixel exactly a boot colour keeps it; one inside a flat area is mixed only from the few
  // colours that make its colour with the least visible pattern, so that no odd dot shows.
  void restrictColours(std::size_t y, const std::uint8_t* rgb, float* linear) {
    std::uint16_t* allowed = &allowed_[y * width_];
    for (std::size_t x = 0; x < width_; ++x) {
      const std::uint8_t* c = rgb + 3 * x;
      if (const int exact = exactIndex(c); exact >= 0) {
        allowed[x] = static_cast<std::uint16_t>(1u << exact);
        continue;
      }
      if (!isFlat(x, rgb)) continue;
      const std::uint32_t key = std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
      auto found = mixes_.find(key);
      if (found == mixes_.end()) {
        if (mixes_.size() == kMostFlatColours) continue;
        found = mixes_.emplace(key, mixingColours(linear + 3 * x)).first;
      }
      // The colour is the mix its few colours make, so that nothing is left over for the
      // pixels around it to make up.
      allowed[x] = found->second.colours;
      std::copy(found->second.linear, found->second.linear + 3, linear + 3 * x);
    }
  }

  // Whether the pixels up to kFlatReach either side in its row, those inside the picture, are of
  // its colour: a row decides alone, so that none waits for the next, and a line one pixel high
  // counts as flat. Shorter runs come by chance in photographs.
  bool isFlat(std::size_t x, const std::uint8_t* rgb) const {
    const std::size_t from = x < kFlatReach ? 0 : x - kFlatReach;
    const std::size_t to = std::min(x + kFlatReach + 1, width_);
    if (to - from <= kFlatReach) return false;
    for (std::size_t at = from; at < to; ++at) {
      if (!std::equal(rgb + 3 * x, rgb + 3 * x + 3, rgb + 3 * at)) return false;
    }
    return true;
  }

  // Runs each stage as far as the rows in allow, in order; with every row in, each stage finishes
  // before the next begins.
  void advance() {
    for (; diffused_ < arrived_; ++diffused_) {
      diffuser_.row(diffused_, &linear_[3 * width_ * (diffused_ % rowsKept_)],
                    &allowed_[diffused_ * width_], &indices_[diffused_ * width_]);
      refiner_.takeRow();
    }
    std::size_t ready = refiner_.sweepableRows();
    for (std::size_t pass = 0; pass < kPasses; ++pass) {
      std::size_t& done = swept_[pass];
      // A whole sweep that changed nothing leaves the later ones nothing to change either.
      if (pass > 0 && swept_[pass - 1] == height_ && changed_[pass - 1] == 0) done = height_;
      while (done < ready) changed_[pass] += refiner_.sweepRow(done++, static_cast<int>(pass) + 1);
      ready = done == height_ ? height_ : done - std::min(done, Refiner::kSweepLead);
    }
  }

  std::size_t width_, height_;
  ColourReducer::Schedule schedule_;
  std::vector<std::uint8_t> indices_;
  std::vector<std::uint16_t> allowed_;  // the colours each pixel may take
  // mixingColours of each flat colour met
  std::unordered_map<std::uint32_t, FlatMix> mixes_;
  std::size_t rowsKept_;
  std::vector<float> linear_;  // the last rowsKept_ rows in linear light, and one float more
  Diffuser diffuser_;
  Refiner refiner_;
  std::size_t arrived_ = 0;  // rows in linear light
  std::size_t diffused_ = 0;
  std::array<std::size_t, kPasses> swept_{};    // rows each sweep has been over
  std::array<std::size_t, kPasses> changed_{};  // pixels each sweep has changed
};

}  // namespace

std::unique_ptr<RowReduction> startDiffusedReduction(std::size_t width, std::size_t height,
                                                     ColourReducer::Schedule schedule) {
  return holdFewColours(width, std::make_unique<DiffusedReduction>(width, height, schedule));
}
