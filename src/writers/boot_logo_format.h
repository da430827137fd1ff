// The ".lgo" boot logo file, as the boot display reads it; the writer and the preview's reader
// both follow this. All numbers are little-endian, 32 bits.
//
//   offset 0    the directory: an (offset, length) pair for each of planes 0 to 3, in that order;
//               plane 0's data starts right behind the directory and each next plane's right
//               behind the one before; the file ends with plane 3's data
//   offset 32   the four encoded planes, plane 0 (bit 0 of the colour index) first
//
// An encoded plane is its 38400 display-order bytes (planeByte), all 480 lines whatever the
// logo's height, as packets, then the end marker; its length counts the end marker too:
//
//   literal     4 * n, then the n bytes as they are   (1 <= n <= 63)
//   repeat      0x00, n, v: n copies of v             (4 <= n <= 255; readers take 1 to 255)
//   end marker  0x00, 0x00
#pragma once

#include <cstddef>

constexpr std::size_t kDirectoryBytes = 32;
constexpr std::size_t kDirectoryEntryBytes = 8;  // one plane's offset and length
constexpr std::size_t kMaxLiteral = 63;
constexpr std::size_t kMinRepeat = 4;
constexpr std::size_t kMaxRepeat = 255;
