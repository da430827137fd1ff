// Serpentine Floyd-Steinberg in linear light, a row at a time: the refiner's starting point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Diffuser {
 public:
  explicit Diffuser(std::size_t width);

  // Row y of the picture in linear light into its colour indices; rows in order from the top.
  void row(std::size_t y, const float* linear, std::uint8_t* indices);

 private:
  std::size_t width_;
  std::vector<float> current_, next_;
};
