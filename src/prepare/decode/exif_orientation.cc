/*
 * Finds the orientation in an EXIF block and maps upright pixel positions back to stored ones. The
 * parser picks the byte order from the TIFF header, then walks the first directory through a
 * bounds-checked reader. Whatever is missing, cut short or out of range yields 1, so a caller gets
 * a usable orientation and no error.
 */
#include "prepare/decode/exif_orientation.h"

#include <cstring>

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kExifHeaderSize = 6;  // "Exif\0\0"
constexpr std::size_t kEntrySize = 12;

class TiffReader {
 public:
  TiffReader(const std::uint8_t* data, std::size_t size, bool bigEndian)
      : data_(data), size_(size), bigEndian_(bigEndian) {}
  bool u16(std::size_t at, std::uint16_t& value) const {
    // Testing `at` against the size first keeps the subtraction from wrapping, so huge offsets
    // taken from the file fail here.
    if (at > size_ || size_ - at < 2) return false;
    const std::uint8_t* p = data_ + at;
    value = static_cast<std::uint16_t>(bigEndian_ ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& value) const {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    if (!u16(at, first) || !u16(at + 2, second)) return false;
    value = bigEndian_ ? std::uint32_t{first} << 16 | second : std::uint32_t{second} << 16 | first;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool bigEndian_;
};

}  // namespace

int exifOrientation(const std::uint8_t* data, std::size_t size) {
  // Fourteen bytes cover the signature and the TIFF header, so the comparison and the byte-order
  // test below stay within the data.
  if (size < kExifHeaderSize + 8 || std::memcmp(data, "Exif\0\0", kExifHeaderSize) != 0) return 1;
  const std::uint8_t* tiff = data + kExifHeaderSize;
  const std::size_t tiffSize = size - kExifHeaderSize;
  bool bigEndian = false;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    bigEndian = true;
  } else if (tiff[0] != 'I' || tiff[1] != 'I') {
    return 1;
  }
  const TiffReader reader(tiff, tiffSize, bigEndian);
  std::uint16_t magic = 0;
  std::uint32_t ifd = 0;
  std::uint16_t entries = 0;
  // Offsets count from the TIFF header, not from the start of `data`.
  if (!reader.u16(2, magic) || magic != 42 || !reader.u32(4, ifd) || !reader.u16(ifd, entries)) {
    return 1;
  }
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = std::size_t{ifd} + 2 + i * kEntrySize;
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint16_t value = 0;
    // A single short fills the first two bytes of the entry's four-byte value field in either byte
    // order, hence offset 8.
    if (!reader.u16(entry, tag) || !reader.u16(entry + 2, type) || !reader.u32(entry + 4, count) ||
        !reader.u16(entry + 8, value)) {
      return 1;
    }
    // The first entry with the tag decides, even when its contents are refused.
    if (tag != kOrientationTag) continue;
    if (type != kShortType || count != 1 || value < 1 || value > 8) return 1;
    return value;
  }
  return 1;
}

// For 5 to 8, `x` must stay below `height` and `y` below `width`, or the unsigned subtractions
// wrap. With orientation 6 and a stored size of 4 by 3, upright (0, 0) comes from (0, 2) and (2,
// 3) from (3, 0).
void orientedSource(int orientation, std::uint32_t width, std::uint32_t height, std::uint32_t x,
                    std::uint32_t y, std::uint32_t& sourceX, std::uint32_t& sourceY) {
  switch (orientation) {
    case 2:  // mirrored left to right
      sourceX = width - 1 - x, sourceY = y;
      break;
    case 3:  // turned half round
      sourceX = width - 1 - x, sourceY = height - 1 - y;
      break;
    case 4:  // mirrored top to bottom
      sourceX = x, sourceY = height - 1 - y;
      break;
    case 5:  // mirrored along the main diagonal
      sourceX = y, sourceY = x;
      break;
    case 6:  // stored a quarter turn anticlockwise
      sourceX = y, sourceY = height - 1 - x;
      break;
    case 7:  // mirrored along the other diagonal
      sourceX = width - 1 - y, sourceY = height - 1 - x;
      break;
    case 8:  // stored a quarter turn clockwise
      sourceX = width - 1 - y, sourceY = x;
      break;
    default:
      sourceX = x, sourceY = y;
      break;
  }
}
