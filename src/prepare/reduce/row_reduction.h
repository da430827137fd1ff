// One way of turning a picture into colour indices, fed a row at a time.
#pragma once

#include <cstdint>
#include <vector>

class RowReduction {
 public:
  virtual ~RowReduction() = default;
  // The next row from the top: the picture's width in pixels of red, green, blue.
  virtual void addRow(const std::uint8_t* rgb) = 0;
  // One index a pixel, row 0 on top; only once every row is in.
  virtual std::vector<std::uint8_t> finish() = 0;
};
