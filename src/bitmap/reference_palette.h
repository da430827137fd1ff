// The 16 colours of the boot logo and the mapping of any colour onto the nearest of them.
#pragma once

#include <array>
#include <cstdint>

struct Bgr {
  std::uint8_t blue;
  std::uint8_t green;
  std::uint8_t red;
};

// Indexed by colour index; bit n of an index is the pixel's bit in plane n.
extern const std::array<Bgr, 16> ReferencePalette;

// The integer square root of the squared distance (0 to 441).
unsigned colourDistance(const Bgr& a, const Bgr& b);

// The nearest reference colour; ties go to the lowest index.
std::uint8_t nearestColour(const Bgr& colour);
