/*
 * Checks the orientation parser against small handmade blocks in both byte orders, with one field
 * wrong at a time, and against truncated data. The pixel mapping is not exercised here.
 */
#include "prepare/decode/exif_orientation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// "Exif\0\0", a little-endian TIFF header and one directory entry.
Bytes exif(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint16_t value) {
  // The block takes 32 bytes, the last four being a zero offset to a next directory. Only the low
  // bytes of `type`, `count` and `value` are stored, so arguments must stay below 256.
  return {'E',
          'x',
          'i',
          'f',
          0,
          0,
          'I',
          'I',
          42,
          0,
          8,
          0,
          0,
          0,
          1,
          0,
          static_cast<std::uint8_t>(tag),
          static_cast<std::uint8_t>(tag >> 8),
          static_cast<std::uint8_t>(type),
          0,
          static_cast<std::uint8_t>(count),
          0,
          0,
          0,
          static_cast<std::uint8_t>(value),
          0,
          0,
          0,
          0,
          0,
          0,
          0};
}

TEST(ExifOrientation, ReadsTheTagAndIgnoresWhatIsWrong) {
  struct Case {
    const char* name;
    Bytes data;
    int orientation;
  };
  Bytes farDirectory = exif(0x0112, 3, 1, 6);
  farDirectory[10] = 0xF0;  // the directory offset points past the end
  // The value 8 sits in the first two bytes of its field, high byte first; read in the wrong order
  // it would be 2048 and refused.
  Bytes bigEndian = {'E', 'x', 'i',  'f',  0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                     0,   1,   0x01, 0x12, 0, 3, 0,   0,   0, 1,  0, 8, 0, 0};
  // The "not EXIF" block is exactly 14 bytes long, so it passes the length check and is turned
  // down by its signature alone.
  const Case cases[] = {
      {"little-endian", exif(0x0112, 3, 1, 6), 6},
      {"big-endian", bigEndian, 8},
      {"another tag", exif(0x0110, 3, 1, 6), 1},
      {"wrong type", exif(0x0112, 4, 1, 6), 1},
      {"out of range", exif(0x0112, 3, 1, 9), 1},
      {"zero", exif(0x0112, 3, 1, 0), 1},
      {"directory past the end", farDirectory, 1},
      {"not EXIF", Bytes{'J', 'F', 'I', 'F', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0}, 1},
      {"empty", Bytes{}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exifOrientation(c.data.data(), c.data.size()), c.orientation) << c.name;
  }
  // Every shorter prefix of a good block is read safely.
  const Bytes good = exif(0x0112, 3, 1, 3);
  // The value ends at byte 26, so shorter prefixes give 1 and those from 26 bytes on give 3.
  for (std::size_t size = 0; size < good.size(); ++size) {
    const Bytes prefix(good.begin(), good.begin() + static_cast<long>(size));
    const int orientation = exifOrientation(prefix.data(), prefix.size());
    EXPECT_TRUE(orientation == 1 || orientation == 3) << size;
  }
}

}  // namespace
