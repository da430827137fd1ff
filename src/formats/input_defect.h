// Where an input was found defective and why, as the preview's readers report it.
#pragma once

#include <cstddef>
#include <string>

// Positions count from 0 for byte offsets and from 1 for lines and columns.
struct InputDefect {
  enum class Position { kByteOffset, kLine };
  // What is wrong, as a user would say it.
  enum class Damage {
    kGarbled,   // the data is not as the format has it
    kCutShort,  // the file ends before its data does
    kTrailing,  // bytes follow where the file should end
    kTooLarge,  // larger than any file of its kind
  };

  static constexpr int kNoPlane = -1;

  int plane = kNoPlane;  // 0 to 3, or kNoPlane for the file as a whole
  Position kind = Position::kByteOffset;
  std::size_t position = 0;  // byte offset or line number, as `kind` says
  std::size_t column = 0;    // within the line; 0 when the whole line is meant
  std::string what;
  Damage damage = Damage::kGarbled;

  static InputDefect atOffset(int plane, std::size_t offset, std::string what,
                              Damage damage = Damage::kGarbled);
  static InputDefect atLine(int plane, std::size_t line, std::size_t column, std::string what,
                            Damage damage = Damage::kGarbled);
};

// "plane 2, byte offset 1234: WHAT", "plane 1, line 7, column 13: WHAT".
std::string describeDefect(const InputDefect& defect);
