#include "writers/makelogo_dump.h"

#include <array>
#include <cstdio>

namespace {

// MAKELOGO reads memory as little-endian words, so each group prints the later byte first.
unsigned group(const Plane& plane, std::size_t p) {
  return static_cast<unsigned>(planeByte(plane, p + 1)) * 256u + planeByte(plane, p);
}

}  // namespace

std::vector<std::uint8_t> formatMakelogoDump(const Plane& plane) {
  std::vector<std::uint8_t> out;
  out.reserve(kDumpLines * kDumpLineLength + 1);
  std::array<char, 64> line{};
  for (std::size_t p = 0; p < kPlaneBytes; p += kDumpLineBytes) {
    const int length =
        std::snprintf(line.data(), line.size(), "%%%%%08x  %04x %04x %04x %04x %04x %04x %04x %04x",
                      static_cast<unsigned>(kVideoBase + p), group(plane, p), group(plane, p + 2),
                      group(plane, p + 4), group(plane, p + 6), group(plane, p + 8),
                      group(plane, p + 10), group(plane, p + 12), group(plane, p + 14));
    out.insert(out.end(), line.data(), line.data() + length);
    // Written here rather than by a text stream, so no platform changes the line ends.
    out.push_back('\r');
    out.push_back('\n');
  }
  out.push_back(kEndOfFile);
  return out;
}
