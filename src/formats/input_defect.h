// Where an input was found defective and why, as the preview's readers report it.
#pragma once

#include <cstddef>
#include <string>

// Positions count from 0 for byte offsets and from 1 for lines and columns.
struct InputDefect {
  enum class Position { kByteOffset, kLine };

  static constexpr int kNoPlane = -1;

  int plane = kNoPlane;  // 0 to 3, or kNoPlane for the file as a whole
  Position kind = Position::kByteOffset;
  std::size_t position = 0;  // byte offset or line number, as `kind` says
  std::size_t column = 0;    // within the line; 0 when the whole line is meant
  std::string what;

  static InputDefect atOffset(int plane, std::size_t offset, std::string what);
  static InputDefect atLine(int plane, std::size_t line, std::size_t column, std::string what);
};

// "plane 2, byte offset 1234: WHAT", "plane 1, line 7, column 13: WHAT".
std::string describeDefect(const InputDefect& defect);
