#include "prepare/reduce/diffused_reduction.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "prepare/reduce/diffuser.h"
#include "prepare/reduce/few_colours.h"
#include "prepare/reduce/flat_colours.h"
#include "prepare/reduce/lab.h"
#include "prepare/reduce/linear_palette.h"
#include "prepare/reduce/refiner.h"
#include "prepare/srgb.h"

namespace {

constexpr std::size_t kPasses = 3;

// A pixel is in a flat area when the pixels up to this far from it along its row, and in most of
// the rows this far above and below, are of its colour. A run along a row alone comes by chance
// in a gradient, where mixing each level from its own few colours would stripe it.
constexpr std::size_t kFlatReach = 2;
constexpr std::size_t kFlatRows = 2 * kFlatReach + 1;

// The most rows any stage still needs while rows are taken in one by one: the rows the flat test
// waits for, the first sweep's lag, a lead for each later sweep, the row coming in, and a grid
// step to spare.
constexpr std::size_t kRowsInUse =
    kFlatReach + Refiner::kFirstSweepLag + (kPasses - 1) * Refiner::kSweepLead + 2 + kBroadGridStep;

// Finding the few colours costs a search over the palette; after this many flat colours (in a
// picture made to be costly) the rest go without.
constexpr std::size_t kMostFlatColours = 1024;

// A flat colour of some strength is tried alone on a patch this many pixels a side, free to take
// any colour, and keeps the colours that take at least kUsualShare of the patch's middle (the
// border's pixels, which meet the patch's edges, left out).
constexpr std::size_t kTrialSide = 24;
constexpr std::size_t kTrialBorder = 4;
constexpr double kUsualShare = 0.04;
// In CIELAB: how far the nearest mix of the usual colours may be from the flat colour.
constexpr double kMostMixShift = 1;
constexpr std::size_t kMostTried = 8;
// In CIELAB: a colour the clipping moves less than this keeps its own colour as its aim.
constexpr double kChanceShift = 0.5;
constexpr std::size_t kMiddle = (kTrialSide - 2 * kTrialBorder) * (kTrialSide - 2 * kTrialBorder);

// A pixel is in a smooth area, a drawing's shading or a gentle ramp, when no channel of the
// pixels up to kFlatReach from it differs from its own by more than this. There it takes only
// the usual colours of its own colour, so that no dot far from it shows; in a photograph the
// grain keeps most pixels out, where the free choice serves better.
constexpr int kSmoothSpread = 2;

// In CIELAB: a pixel of at most this chroma has about no hue (two shades). Beside a flat area,
// where it is lettering, a line or their smoothed edge, it takes only the greys: the blur of the
// eye would let a coloured dot there make up the hue the ground let go of, and a person sees it
// as a coloured fringe on the letters.
constexpr double kMostNeutralChroma = 2 * kJustNoticeable;

enum class FlatAreas { kMixFromFew, kLeaveFree };

// Inside an area of one colour; beside its edge, where many pixels around are of its colour but a
// line or a corner is near; neither.
enum class Flatness { kInside, kBesideEdge, kNone };

// The positions up to kFlatReach either side of `at`, those among the first `size`.
struct Span {
  std::size_t from, to;
};
Span around(std::size_t at, std::size_t size) {
  return {at < kFlatReach ? 0 : at - kFlatReach, std::min(at + kFlatReach + 1, size)};
}

// A number no packedColour becomes.
constexpr std::uint32_t kOutside = 0xFFFFFFFF;

FlatMix usualColours(const std::uint8_t* rgb);
FlatMix flatColours(const float* linear, const std::uint8_t* rgb);

// How many pixels of the trial patch's middle took each colour.
using Counts = std::array<std::size_t, kColours>;

// The colour a flat area of the colour shows under plain diffusion whose error is clipped to
// what the screen shows, and the colours it takes there.
Counts shownColour(const float* linear, float* shown);

// Of the colours counted, the most used, then rarer ones while they are needed, that make the
// colour `want` (linear light) within `within` in CIELAB; of more than four, the four most used
// that still do. All 16 when none do.
FlatMix fewestOf(const Counts& count, const float* want, double within);

class DiffusedReduction : public RowReduction {
 public:
  DiffusedReduction(std::size_t width, std::size_t height, ColourReducer::Schedule schedule,
                    FlatAreas flatAreas = FlatAreas::kMixFromFew)
      : width_(width),
        height_(height),
        schedule_(schedule),
        flatAreas_(flatAreas),
        indices_(width * height),
        allowed_(width * height, kAnyColour),
        rgb_(3 * width * std::min(height, kFlatRows)),
        runs_(width * std::min(height, kFlatRows)),
        colours_((width + 2 * kFlatReach) * std::min(height, kFlatRows), kOutside),
        spread_(9 * width * std::min(height, kFlatRows)),
        line_(width + 2 * kFlatReach),
        alike_(width),
        smooth_(width),
        least_(width),
        most_(width),
        flatness_(width),
        flatAcross_(width * std::min(height, kFlatRows)),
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
    srgbToLinear(rgb, 3 * width_, &linear_[3 * width_ * (y % rowsKept_)]);
    std::copy(rgb, rgb + 3 * width_, rgbRow(y));
    std::uint32_t* colours = coloursRow(y);
    for (std::size_t x = 0; x < width_; ++x)
      colours[x] = packedColour(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
    markRuns(y);
    markSpread(y);
    arrived_ = y + 1;
    // A row is judged once the rows below it that the flat test reads are in.
    for (; judged_ < arrived_ && (judged_ + kFlatReach < arrived_ || arrived_ == height_);
         ++judged_)
      restrictColours(judged_);
    if (schedule_ == ColourReducer::Schedule::kAsRowsArrive || arrived_ == height_) advance();
  }

  std::vector<std::uint8_t> finish() override { return std::move(indices_); }

 private:
  // A pixel exactly a boot colour keeps it; one inside a flat area or beside its edge is mixed only
  // from the few colours that make its colour with the least visible pattern, so that no odd dot
  // shows, not even as a fringe along a line; one in a smooth area takes only the usual colours
  // of its colour.
  void restrictColours(std::size_t y) {
    const std::uint8_t* rgb = rgbRow(y);
    float* linear = &linear_[3 * width_ * (y % rowsKept_)];
    std::uint16_t* allowed = &allowed_[y * width_];
    const Window window = windowAt(y);
    const std::uint32_t* colours = window.colours[window.centre];
    if (flatAreas_ == FlatAreas::kMixFromFew) {
      countAlike(window);
      markSmooth(window);
    }
    Flatness* flatness = flatness_.data();
    for (std::size_t x = 0; x < width_; ++x) {
      flatness[x] = flatAreas_ == FlatAreas::kMixFromFew ? flatnessAt(x, window) : Flatness::kNone;
    }
    markFlatAcross(y);
    // Neighbours are mostly alike: the mix found last is tried before the table.
    std::uint32_t lastKey = 0;
    const FlatMix* last = nullptr;
    for (std::size_t x = 0; x < width_; ++x) {
      const std::uint8_t* c = rgb + 3 * x;
      if (const int exact = exactIndex(c); exact >= 0) {
        allowed[x] = static_cast<std::uint16_t>(1u << exact);
        continue;
      }
      if (flatAreas_ == FlatAreas::kLeaveFree) continue;
      const bool flat = flatness[x] != Flatness::kNone;
      if (!flat && !smooth_[x]) {
        if (besideFlat(x, y) && isNeutral(linear + 3 * x)) allowed[x] = kGreys;
        continue;
      }
      const std::uint32_t key = colours[x] | std::uint32_t{flat} << 24;
      if (last == nullptr || key != lastKey) {
        auto found = mixes_.find(key);
        if (found == mixes_.end()) {
          if (mixes_.size() == kMostFlatColours) continue;
          const FlatMix mix = flat ? flatColours(linear + 3 * x, c) : usualColours(c);
          found = mixes_.emplace(key, mix).first;
        }
        // The table's entries stay where they are as it grows.
        last = &found->second;
        lastKey = key;
      }
      allowed[x] = last->colours;
      // A flat pixel's colour is the mix its few colours make, so that nothing is left over for
      // the pixels around it to make up; one beside an edge keeps its own, as the mix may have
      // let go of some of its hue and the edge's neighbours would be left to make it up; a smooth
      // one's neighbours differ a little, so it keeps its own, which the usual colours make.
      if (flatness[x] == Flatness::kInside)
        std::copy(last->linear, last->linear + 3, linear + 3 * x);
    }
  }

  // The rows up to kFlatReach above and below a row, those inside the picture, as the tests of
  // each of its pixels read them: `count` rows, the row itself at `centre`.
  struct Window {
    std::size_t count, centre;
    std::array<const std::uint8_t*, kFlatRows> runs;
    std::array<const std::uint32_t*, kFlatRows> colours;
    std::array<const std::uint8_t*, kFlatRows> spread;
  };
  Window windowAt(std::size_t y) {
    const Span rows = around(y, height_);
    Window w{rows.to - rows.from, y - rows.from, {}, {}, {}};
    for (std::size_t i = 0; i < w.count; ++i) {
      w.runs[i] = runsRow(rows.from + i);
      w.colours[i] = coloursRow(rows.from + i);
      w.spread[i] = spreadRow(rows.from + i);
    }
    return w;
  }

  // Each channel of row y: the pixel's own value, and the least and the most of the pixels up to
  // kFlatReach either side of it in the row, those inside the picture.
  void markSpread(std::size_t y) {
    // Stores of bytes could change any member, as far as the compiler knows: the loops read none,
    // so that they run as vector operations.
    const std::size_t n = width_;
    const std::uint8_t* rgb = rgbRow(y);
    std::uint8_t* spread = spreadRow(y);
    // The row's ends repeat past them, which changes no least or most.
    std::uint8_t* line = &line_[kFlatReach];
    for (std::size_t k = 0; k < 3; ++k) {
      std::uint8_t* own = spread + 3 * k * n;
      std::uint8_t* least = own + n;
      std::uint8_t* most = least + n;
      for (std::size_t x = 0; x < n; ++x) line[x] = rgb[3 * x + k];
      std::fill(line - kFlatReach, line, line[0]);
      std::fill(line + n, line + n + kFlatReach, line[n - 1]);
      std::copy(line, line + n, own);
      std::copy(line, line + n, least);
      std::copy(line, line + n, most);
      for (std::size_t d = 1; d <= kFlatReach; ++d) {
        const std::uint8_t* before = line - d;
        const std::uint8_t* after = line + d;
        for (std::size_t x = 0; x < n; ++x) {
          least[x] = std::min(least[x], std::min(before[x], after[x]));
          most[x] = std::max(most[x], std::max(before[x], after[x]));
        }
      }
    }
  }

  // For each pixel of the window's row, whether every pixel up to kFlatReach from it across and
  // down, those inside the picture, is within kSmoothSpread of it in each channel.
  void markSmooth(const Window& window) {
    // As in markSpread, the loops read no member.
    const std::size_t n = width_;
    std::uint8_t* smooth = smooth_.data();
    std::uint8_t* low = least_.data();
    std::uint8_t* high = most_.data();
    std::fill(smooth, smooth + n, n > 2 * kFlatReach);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint8_t* own = window.spread[window.centre] + 3 * k * n;
      std::copy(own, own + n, low);
      std::copy(own, own + n, high);
      for (std::size_t r = 0; r < window.count; ++r) {
        const std::uint8_t* least = window.spread[r] + (3 * k + 1) * n;
        const std::uint8_t* most = least + n;
        for (std::size_t x = 0; x < n; ++x) {
          low[x] = std::min(low[x], least[x]);
          high[x] = std::max(high[x], most[x]);
        }
      }
      for (std::size_t x = 0; x < n; ++x) {
        const bool near = (high[x] - own[x] <= kSmoothSpread) & (own[x] - low[x] <= kSmoothSpread);
        smooth[x] = static_cast<std::uint8_t>(smooth[x] & near);
      }
    }
  }

  // For each pixel of the window's row, how many of the pixels up to kFlatReach from it across
  // and down are of its colour. The margins past the rows' ends hold no pixel's colour.
  void countAlike(const Window& window) {
    std::fill(alike_.begin(), alike_.end(), 0u);
    const std::uint32_t* centre = window.colours[window.centre];
    for (std::size_t r = 0; r < window.count; ++r) {
      for (std::size_t i = 0; i < kFlatRows; ++i) {
        const std::uint32_t* row = window.colours[r] + i - kFlatReach;
        for (std::size_t x = 0; x < width_; ++x) alike_[x] += row[x] == centre[x];
      }
    }
  }

  std::uint8_t* rgbRow(std::size_t y) { return &rgb_[3 * width_ * (y % kFlatRows)]; }
  std::uint8_t* runsRow(std::size_t y) { return &runs_[width_ * (y % kFlatRows)]; }
  std::uint8_t* spreadRow(std::size_t y) { return &spread_[9 * width_ * (y % kFlatRows)]; }
  // Past either end of the row lie kFlatReach values of kOutside.
  std::uint32_t* coloursRow(std::size_t y) {
    return &colours_[(width_ + 2 * kFlatReach) * (y % kFlatRows) + kFlatReach];
  }

  // For each pixel of row y, whether the pixels up to kFlatReach either side of it in the row,
  // those inside the picture, are of its colour.
  void markRuns(std::size_t y) {
    const std::uint32_t* colours = coloursRow(y);
    std::uint8_t* runs = runsRow(y);
    for (std::size_t x = 0; x < width_; ++x) {
      const Span columns = around(x, width_);
      bool same = true;
      for (std::size_t at = columns.from; at < columns.to; ++at) same &= colours[at] == colours[x];
      runs[x] = same;
    }
  }

  std::uint8_t* flatAcrossRow(std::size_t y) { return &flatAcross_[width_ * (y % kFlatRows)]; }

  // For each pixel of row y, whether a pixel up to kFlatReach from it along the row is flat.
  void markFlatAcross(std::size_t y) {
    std::uint8_t* marks = flatAcrossRow(y);
    std::size_t lastFlat = 0;
    bool any = false;
    // A flat pixel at most kFlatReach to the left, or the pixel itself; then to the right.
    for (std::size_t x = 0; x < width_; ++x) {
      if (flatness_[x] != Flatness::kNone) {
        lastFlat = x;
        any = true;
      }
      marks[x] = any && x - lastFlat <= kFlatReach;
    }
    any = false;
    for (std::size_t x = width_; x-- > 0;) {
      if (flatness_[x] != Flatness::kNone) {
        lastFlat = x;
        any = true;
      }
      marks[x] = marks[x] || (any && lastFlat - x <= kFlatReach);
    }
  }

  // Whether a pixel up to kFlatReach from it across, in its row or the rows above, is flat.
  bool besideFlat(std::size_t x, std::size_t y) {
    for (std::size_t r = y < kFlatReach ? 0 : y - kFlatReach; r <= y; ++r) {
      if (flatAcrossRow(r)[x]) return true;
    }
    return false;
  }

  // Of about no hue, as kMostNeutralChroma has it.
  static bool isNeutral(const float* linear) {
    const Lab lab = labOfLinear(linear[0], linear[1], linear[2]);
    return chromaSquared(lab) <= kMostNeutralChroma * kMostNeutralChroma;
  }

  // Inside: the pixel lies inside a run of its colour along its row, and so do the pixels in most
  // of the rows up to kFlatReach above and below it, those inside the picture (an area of one
  // colour, its edge rows along another area included). Beside an edge: of the pixels up to
  // kFlatReach from it across and down, at least three in five are of its colour, or two in five
  // and no other colour as many (where two lines meet beside it).
  Flatness flatnessAt(std::size_t x, const Window& window) const {
    if (width_ <= kFlatReach) return Flatness::kNone;
    const std::uint32_t colour = window.colours[window.centre][x];
    if (window.runs[window.centre][x]) {
      std::size_t alike = 0;
      for (std::size_t r = 0; r < window.count; ++r)
        alike += window.runs[r][x] && window.colours[r][x] == colour;
      if (alike >= std::min(kFlatReach + 1, window.count)) return Flatness::kInside;
    }
    const Span columns = around(x, width_);
    const std::size_t size = window.count * (columns.to - columns.from);
    const std::size_t alike = alike_[x];
    if (5 * alike < 2 * size) return Flatness::kNone;
    if (5 * alike >= 3 * size) return Flatness::kBesideEdge;
    std::array<std::uint32_t, kFlatRows * kFlatRows> others{};
    std::array<std::size_t, kFlatRows * kFlatRows> counts{};
    std::size_t kinds = 0;
    for (std::size_t r = 0; r < window.count; ++r) {
      for (std::size_t i = columns.from; i < columns.to; ++i) {
        const std::uint32_t other = window.colours[r][i];
        if (other == colour) continue;
        std::size_t k = 0;
        while (k < kinds && others[k] != other) ++k;
        if (k == kinds) others[kinds++] = other;
        if (++counts[k] >= alike) return Flatness::kNone;
      }
    }
    return Flatness::kBesideEdge;
  }

  // Runs each stage as far as the rows in allow, in order; with every row in, each stage finishes
  // before the next begins.
  void advance() {
    for (; diffused_ < judged_; ++diffused_) {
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
  FlatAreas flatAreas_;
  std::vector<std::uint8_t> indices_;
  std::vector<std::uint16_t> allowed_;  // the colours each pixel may take
  // The last rows in as they came, and whether each pixel of them is inside a run of its colour;
  // the same rows packed, each colour one number for quick comparing.
  std::vector<std::uint8_t> rgb_, runs_;
  std::vector<std::uint32_t> colours_;
  // The same rows channel by channel (markSpread), and a row with margins to work it out in.
  std::vector<std::uint8_t> spread_, line_;
  // For the row being judged: the counts of countAlike, the flags of markSmooth and its work.
  std::vector<std::uint32_t> alike_;
  std::vector<std::uint8_t> smooth_, least_, most_;
  std::vector<Flatness> flatness_;  // of the row being judged
  // Of the last rows judged, row y in row y % kFlatRows: whether a flat pixel is near along it.
  std::vector<std::uint8_t> flatAcross_;
  // The few colours of each colour met in a flat area (mixingColours or usualColours) and in a
  // smooth one (usualColours), by colour and whether flat
  std::unordered_map<std::uint32_t, FlatMix> mixes_;
  std::size_t rowsKept_;
  std::vector<float> linear_;  // the last rowsKept_ rows in linear light, and one float more
  Diffuser diffuser_;
  Refiner refiner_;
  std::size_t arrived_ = 0;  // rows in linear light
  std::size_t judged_ = 0;   // rows whose colours each pixel may take are settled
  std::size_t diffused_ = 0;
  std::array<std::size_t, kPasses> swept_{};    // rows each sweep has been over
  std::array<std::size_t, kPasses> changed_{};  // pixels each sweep has changed
};

int colourCount(std::uint16_t colours) {
  int n = 0;
  for (unsigned rest = colours; rest != 0; rest &= rest - 1) ++n;
  return n;
}

Counts countMiddle(const std::uint8_t* indices) {
  Counts count{};
  for (std::size_t y = kTrialBorder; y < kTrialSide - kTrialBorder; ++y) {
    for (std::size_t x = kTrialBorder; x < kTrialSide - kTrialBorder; ++x)
      ++count[indices[y * kTrialSide + x]];
  }
  return count;
}

// The colours of the calm mix of the colour, as a flat area of it takes, so that a ramp's levels
// that happen to be flat and those that do not look alike; when it has none, the colours an area
// of the colour takes when each pixel is free, less those of a small share, which would show as
// lone odd dots. With the colour itself, which they make. All 16 when the few most used cannot
// make it.
FlatMix usualColours(const std::uint8_t* rgb) {
  float own[3];
  srgbToLinear(rgb, 3, own);
  if (const FlatMix calm = mixingColours(own); calm.colours != kAnyColour)
    return {calm.colours, {own[0], own[1], own[2]}};
  std::vector<std::uint8_t> row(3 * kTrialSide);
  for (std::size_t x = 0; x < kTrialSide; ++x) std::copy(rgb, rgb + 3, &row[3 * x]);
  DiffusedReduction trial(kTrialSide, kTrialSide, ColourReducer::Schedule::kAtTheEnd,
                          FlatAreas::kLeaveFree);
  for (std::size_t y = 0; y < kTrialSide; ++y) trial.addRow(row.data());
  FlatMix mix = fewestOf(countMiddle(trial.finish().data()), own, kMostMixShift);
  std::copy(own, own + 3, mix.linear);
  return mix;
}

Counts shownColour(const float* linear, float* shown) {
  std::vector<float> row(3 * kTrialSide);
  for (std::size_t x = 0; x < kTrialSide; ++x) std::copy(linear, linear + 3, &row[3 * x]);
  const std::vector<std::uint16_t> any(kTrialSide, kAnyColour);
  std::vector<std::uint8_t> indices(kTrialSide * kTrialSide);
  Diffuser trial(kTrialSide, Diffuser::Error::kClipped);
  float before[3] = {0, 0, 0};
  for (std::size_t y = 0; y < kTrialSide; ++y) {
    if (y == kTrialBorder) std::copy(trial.clipped(), trial.clipped() + 3, before);
    trial.row(y, row.data(), any.data(), &indices[y * kTrialSide]);
  }
  const Counts count = countMiddle(indices.data());
  const LinearPalette& pal = linearPalette();
  std::fill(shown, shown + 3, 0.0f);
  for (std::size_t i = 0; i < kColours; ++i) {
    for (std::size_t k = 0; k < 3; ++k)
      shown[k] += static_cast<float>(count[i]) * pal.linear[i][k] / static_cast<float>(kMiddle);
  }
  // Where the clipping lost next to nothing, the middle differs from the colour only by the
  // pattern's chance, a few of its 256 pixels one way or the other (up to 3 units on a dark
  // ground of four colours); then the colour itself is the truer aim.
  const std::size_t rows = kTrialSide - kTrialBorder;
  float kept[3];
  for (std::size_t k = 0; k < 3; ++k) {
    kept[k] = linear[k] + (trial.clipped()[k] - before[k]) / static_cast<float>(rows * kTrialSide);
  }
  if (labDistanceSquared(labOfLinear(linear[0], linear[1], linear[2]),
                         labOfLinear(kept[0], kept[1], kept[2])) < kChanceShift * kChanceShift)
    std::copy(linear, linear + 3, shown);
  return count;
}

// A flat area is mixed for the colour plain clipped diffusion shows there: on a light tinted
// ground the part of its hue that would take dots far from it (cyan and yellow on mint) is let
// go, as no colour takes it up. Of that colour, the mix of the nearest colours with the least
// visible pattern, when it needs no lone dots of a small share; otherwise, for a muted colour (a
// warm dark ground), the colours the diffusion itself takes, which keep the tint without dots far
// from it; for a clear one, the colours the eye model's own choice takes.
FlatMix flatColours(const float* linear, const std::uint8_t* rgb) {
  float shown[3];
  const Counts count = shownColour(linear, shown);
  FlatMix mix = mixingColours(shown);
  if (mix.colours == kAnyColour && isMuted(labOfLinear(shown[0], shown[1], shown[2])))
    mix = fewestOf(count, shown, kJustNoticeable);
  if (mix.colours == kAnyColour) return usualColours(rgb);
  return calmMix(mix.colours, mix.linear);
}

FlatMix fewestOf(const Counts& count, const float* want, double within) {
  std::array<std::size_t, kColours> byUse{};
  for (std::size_t i = 0; i < byUse.size(); ++i) byUse[i] = i;
  std::stable_sort(byUse.begin(), byUse.end(),
                   [&](std::size_t p, std::size_t q) { return count[p] > count[q]; });
  const auto bit = [&](std::size_t rank) { return static_cast<std::uint16_t>(1u << byUse[rank]); };
  const Lab target = labOfLinear(want[0], want[1], want[2]);
  const auto makes = [&](std::uint16_t colours) {
    const FlatMix nearest = nearestMix(colours, want);
    return labDistanceSquared(labOfLinear(nearest.linear[0], nearest.linear[1], nearest.linear[2]),
                              target) <= within * within;
  };
  // The usual colours, then rarer ones, most used first, until they make the colour. Only the
  // most used few are tried, which bounds the search.
  std::uint16_t colours = 0;
  std::size_t tried = 0;
  for (; tried < kMostTried && count[byUse[tried]] > 0; ++tried) {
    const bool usual = static_cast<double>(count[byUse[tried]]) >= kUsualShare * kMiddle;
    if (!usual && makes(colours)) break;
    colours = static_cast<std::uint16_t>(colours | bit(tried));
  }
  if (!makes(colours)) return {kAnyColour, {want[0], want[1], want[2]}};
  // Four colours make any colour inside the palette; more only add odd dots.
  if (colourCount(colours) > 4) {
    std::size_t mostUsed = 0;
    for (std::size_t a = 0; a < tried; ++a) {
      for (std::size_t b = a + 1; b < tried; ++b) {
        for (std::size_t c = b + 1; c < tried; ++c) {
          for (std::size_t d = c + 1; d < tried; ++d) {
            const std::size_t used =
                count[byUse[a]] + count[byUse[b]] + count[byUse[c]] + count[byUse[d]];
            const auto four = static_cast<std::uint16_t>(bit(a) | bit(b) | bit(c) | bit(d));
            if (used > mostUsed && makes(four)) {
              mostUsed = used;
              colours = four;
            }
          }
        }
      }
    }
  }
  return nearestMix(colours, want);
}

}  // namespace

std::unique_ptr<RowReduction> startDiffusedReduction(std::size_t width, std::size_t height,
                                                     ColourReducer::Schedule schedule) {
  return holdFewColours(width, std::make_unique<DiffusedReduction>(width, height, schedule));
}
