// Direct binary search on the eye-filtered error, from the diffusion's result. The filtered error
// is kept as its correlation with the filter's autocorrelation, so trying a colour costs three
// products. The broad part changes slowly and is kept on a coarse grid, read back by bilinear
// interpolation.
//
// Rows are taken in as the diffusion finishes them, and each stage runs as far as the rows in
// allow, so that the work overlaps with whatever delivers the picture. A move reads and changes
// the correlations only within a fixed reach of its pixel, so two stages kept that far apart
// do exactly what they would one after the other: the result does not depend on the schedule.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "prepare/reduce/eye_model.h"

class Refiner {
 public:
  // `input` holds the last `rowsKept` rows of the picture in linear light, row y in row
  // y % rowsKept, three floats a pixel and one more at the end; each row is turned into the
  // opponent channels in place when taken in. The correlations are kept for as many rows.
  // A pixel moves only to the colours `allowed` it (bit i for colour i, a pixel a value).
  Refiner(std::vector<float>& input, std::size_t rowsKept, std::size_t width, std::size_t height,
          std::vector<std::uint8_t>& indices, const std::vector<std::uint16_t>& allowed);
  ~Refiner();
  Refiner(const Refiner&) = delete;
  Refiner& operator=(const Refiner&) = delete;

  // Takes in the next row of the diffusion's result, rows in order from the top.
  void takeRow();
  // The rows from the top that the first sweep may go over now: those whose moves reach only
  // correlations already set up.
  std::size_t sweepableRows() const;
  // Row y of sweep `pass` (from 1); the number of pixels changed.
  std::size_t sweepRow(std::size_t y, int pass);

  // The grid rows a move at grid row gy changes reach down to gy + kGridAfter (and up to
  // gy - kBroadReach / kStep).
  static constexpr int kGridAfter = kBroadTaps - 1 - (kBroadReach - (kStep - 1)) / kStep;
  // How many rows one sweep must stay ahead of the next: moves further apart than this neither
  // read nor change the same correlations.
  static constexpr std::size_t kSweepLead = static_cast<std::size_t>(
      std::max(kStep * (kGridAfter + kBroadReach / kStep + 1), 2 * kNarrowReach + 1));
  // At most how far the first sweep stays behind the rows taken in: its moves reach kNarrowReach
  // rows down and kGridAfter grid rows, which are set up once the rows their blur reaches are in.
  static constexpr std::size_t kFirstSweepLag =
      static_cast<std::size_t>(std::max(2 * kNarrowReach, kStep* kGridAfter + kBroadReach + 1));

 private:
  class Sweeps;
  std::unique_ptr<Sweeps> sweeps_;
};
