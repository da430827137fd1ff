// Reads a ".lgo" boot logo back into the screen it describes, refusing anything the boot display
// might read differently from us.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "logo/logo_planes.h"

// Where an input was found defective and why. Positions count from 0 for byte offsets and from 1
// for lines and columns.
struct InputDefect {
  enum class Position { kByteOffset, kLine };

  static constexpr int kNoPlane = -1;

  int plane = kNoPlane;  // 0 to 3, or kNoPlane for the file as a whole
  Position kind = Position::kByteOffset;
  std::size_t position = 0;  // byte offset or line number, as `kind` says
  std::size_t column = 0;    // within the line; 0 when the whole line is meant
  std::string what;
};

// "plane 2, byte offset 1234: WHAT", "plane 1, line 7, column 13: WHAT".
std::string describeDefect(const InputDefect& defect);

// Decodes a whole ".lgo" file held in memory. On success fills all four planes, sets the height to
// 480 (the file does not say how many lines were meant to be shown) and returns true; otherwise
// returns false with the first defect in `defect`, and `planes` holds nothing meaningful.
bool readBootLogo(const std::uint8_t* data, std::size_t size, LogoPlanes& planes,
                  InputDefect& defect);

// Stores display-order byte k (0 to 38399) of a plane; the inverse of planeByte.
void setPlaneByte(Plane& plane, std::size_t k, std::uint8_t value);
