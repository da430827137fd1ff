// Serpentine Floyd-Steinberg in linear light, a row at a time: the refiner's starting point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Diffuser {
 public:
  // Clipped, each pixel's colour with the error that reached it is kept inside what the screen
  // shows, so that error no colour can take up is dropped rather than carried on.
  enum class Error { kCarried, kClipped };
  explicit Diffuser(std::size_t width, Error error = Error::kCarried);

  // Row y of the picture in linear light into its colour indices, each pixel taking one of the
  // colours `allowed` it (bit i for colour i); rows in order from the top. A pixel allowed one
  // colour is that colour exactly, and passes no error on.
  void row(std::size_t y, const float* linear, const std::uint16_t* allowed, std::uint8_t* indices);

  // How much the clipping has added to the picture so far, channel by channel, summed over the
  // pixels: what the error diffusion would otherwise have kept.
  const float* clipped() const { return clipped_; }

 private:
  std::size_t width_;
  Error error_;
  std::vector<float> current_, next_;
  float clipped_[3] = {0, 0, 0};
};
