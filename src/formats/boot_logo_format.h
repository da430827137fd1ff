// The ".lgo" boot logo file, as the boot display reads it; the writer and the preview's reader
// both follow this. All numbers are little-endian, 32 bits.
//
//   offset 0    the directory: an (offset, length) pair for each of planes 0 to 3, in that order;
//               plane 0's data starts right behind the directory and each next plane's right
//               behind the one before; the file ends with plane 3's data
//   offset 32   the four encoded planes, plane 0 (bit 0 of the colour index) first
//
// An encoded plane is its 38400 display-order bytes (planeByte), all 480 lines whatever the
// logo's height, packed with EXEPACK2, the page compression of the system's executables: packets
// up to the end marker, which the plane's length counts too. The low two bits of a packet's first
// byte tell its kind; multi-byte tokens are little-endian, bit 0 the lowest:
//
//   literal      4 * n, then the n bytes as they are           (1 <= n <= 63)
//   repeat       0x00, n, v: n copies of v                     (1 <= n <= 255)
//   end marker   0x00, 0x00
//   short copy   2-byte token, bits 0-1 = 01: bits 2-3 the number of literal bytes that follow
//                the token (0 to 3), bits 4-6 the copy's length - 3 (3 to 10), bits 7-15 its
//                distance (up to 511)
//   middle copy  2-byte token, bits 0-1 = 10: bits 2-3 the length - 3 (3 to 6), bits 4-15 the
//                distance (up to 4095)
//   long copy    3-byte token, bits 0-1 = 11: bits 2-5 the number of literal bytes that follow
//                (0 to 15), bits 6-11 the length itself (0 to 63), bits 12-23 the distance
//
// A copy packet's literal bytes come out first, then the copy: `length` bytes, one at a time,
// each the byte `distance` places back in the plane decoded so far (1 is the byte decoded last),
// so a distance shorter than the length repeats. The history is the plane's own bytes, at most
// 4095 back, none from before its start; distance 0 names no byte. Source:
// "The Effect of Compression on Performance in a Demand Paging System", Journal of Systems and
// Software 50 (2000) 151-170, section 3.2, with three corrections from people who decoded real
// files: the long copy's length is not biased by 3, distance 1 is the last byte, literal bytes
// before the copy. Our writer uses only literal and repeat packets, repeats of 4 or more.
#pragma once

#include <cstddef>

constexpr std::size_t kDirectoryBytes = 32;
constexpr std::size_t kDirectoryEntryBytes = 8;  // one plane's offset and length
constexpr std::size_t kMaxLiteral = 63;
constexpr std::size_t kMinRepeat = 4;
constexpr std::size_t kMaxRepeat = 255;
