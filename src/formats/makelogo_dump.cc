#include "formats/makelogo_dump.h"

#include <array>

#include "formats/hex.h"

// Formatted by hand: a formatted-print call per line cost twenty times the rest of the run.
std::vector<std::uint8_t> formatMakelogoDump(const Plane& plane) {
  std::vector<std::uint8_t> out;
  out.reserve(kDumpLines * kDumpLineLength + 1);
  std::array<char, kDumpLineLength> line;
  for (std::size_t p = 0; p < kPlaneBytes; p += kDumpLineBytes) {
    char* next = line.data();
    *next++ = '%';
    *next++ = '%';
    next = putHex(next, static_cast<std::uint32_t>(kVideoBase + p), 8);
    *next++ = ' ';
    for (std::size_t m = 0; m < kDumpLineBytes / 2; ++m) {
      *next++ = ' ';
      // MAKELOGO reads memory as little-endian words, so each group prints the later byte first.
      const std::uint16_t word = plane[p / 2 + m];
      next = putHex(next, static_cast<std::uint32_t>((word & 0xFF) << 8 | word >> 8), 4);
    }
    // Written here rather than by a text stream, so no platform changes the line ends.
    *next++ = '\r';
    *next++ = '\n';
    out.insert(out.end(), line.begin(), next);
  }
  out.push_back(kDumpEndMark);
  return out;
}
