#include "logo/logo_planes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bitmap/bitmap_image.h"

namespace {

enum class Alignment { kStart, kCentre, kEnd };

// The command line's codes: left or top, right or bottom, anything else centre.
Alignment alignment(std::uint8_t code, std::uint8_t startCode, std::uint8_t endCode) {
  if (code == startCode) return Alignment::kStart;
  if (code == endCode) return Alignment::kEnd;
  return Alignment::kCentre;
}

// Where a side of `size` lands in `extent`; a picture larger than the area starts at its edge.
std::int32_t alignedStart(std::int64_t extent, std::int64_t size, Alignment alignment) {
  std::int64_t start = 0;
  switch (alignment) {
    case Alignment::kStart:
      start = 0;
      break;
    case Alignment::kCentre:
      start = (extent - size) / 2;
      break;
    case Alignment::kEnd:
      start = extent - size;
      break;
  }
  return static_cast<std::int32_t>(std::max<std::int64_t>(start, 0));
}

std::size_t logoWords(const LogoPlanes& planes) {
  const std::int32_t lines = std::clamp<std::int32_t>(planes.height, 0, kScreenLines);
  return static_cast<std::size_t>(lines) * kWordsPerLine;
}

// Eight colour indices, the first in the lowest byte whatever the host's byte order (compilers
// make this one load).
std::uint64_t loadEight(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(p[0]) | (static_cast<std::uint64_t>(p[1]) << 8) |
         (static_cast<std::uint64_t>(p[2]) << 16) | (static_cast<std::uint64_t>(p[3]) << 24) |
         (static_cast<std::uint64_t>(p[4]) << 32) | (static_cast<std::uint64_t>(p[5]) << 40) |
         (static_cast<std::uint64_t>(p[6]) << 48) | (static_cast<std::uint64_t>(p[7]) << 56);
}

// Bit n of each of eight colour indices as one plane byte, the first index leftmost. The
// multiply moves bit 0 of byte k to bit 63 - k; all its partial products land on distinct bits,
// so nothing carries into the top byte.
unsigned planeBits(std::uint64_t eight, unsigned n) {
  const std::uint64_t bits = (eight >> n) & 0x0101010101010101ull;
  return static_cast<unsigned>((bits * 0x8040201008040201ull) >> 56);
}

void placePixel(LogoPlanes& planes, std::size_t lineStart, std::int64_t column,
                std::uint8_t colour) {
  const std::size_t word = lineStart + static_cast<std::size_t>(column / 16);
  const auto bit = static_cast<std::uint16_t>(1u << (15 - column % 16));
  for (std::size_t n = 0; n < planes.planes.size(); ++n) {
    std::uint16_t& target = planes.planes[n][word];
    if (((colour >> n) & 1) != 0) {
      target = static_cast<std::uint16_t>(target | bit);
    } else {
      target = static_cast<std::uint16_t>(target & ~bit);
    }
  }
}

}  // namespace

void composeLogo(LogoPlanes& planes, const BitmapImage& image, std::uint8_t background,
                 std::uint8_t hAlign, std::uint8_t vAlign, int fullScreen) {
  planes.height = fullScreen != 0 ? kScreenLines : kLogoLines;
  planes.y =
      alignedStart(planes.height, image.height(), alignment(vAlign, kAlignTop, kAlignBottom));
  planes.x = alignedStart(kScreenWidth, image.width(), alignment(hAlign, kAlignLeft, kAlignRight));
  fillBackground(planes, background);
  placeImage(planes, image);
}

void fillBackground(LogoPlanes& planes, std::uint8_t colour) {
  const std::size_t words = logoWords(planes);
  for (std::size_t n = 0; n < planes.planes.size(); ++n) {
    Plane& plane = planes.planes[n];
    const std::uint16_t fill = ((colour >> n) & 1) != 0 ? 0xFFFF : 0x0000;
    std::fill(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(words), fill);
    std::fill(plane.begin() + static_cast<std::ptrdiff_t>(words), plane.end(), 0);
  }
}

void placeImage(LogoPlanes& planes, const BitmapImage& image) {
  const std::int64_t width = image.width();
  const std::int64_t height = image.height();
  const std::vector<std::uint8_t>& pixels = image.pixels();
  // A picture that failed to load has no complete pixel buffer; there is nothing to draw.
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(pixels.size()) / width < height ||
      planes.x < 0 || planes.y < 0) {
    return;
  }
  const std::int64_t lines = std::clamp<std::int64_t>(planes.height, 0, kScreenLines);
  const std::int64_t rows = std::min(height, lines - planes.y);
  const std::int64_t columns = std::min<std::int64_t>(width, kScreenWidth - planes.x);
  if (columns <= 0) return;
  // Screen columns [first, end) take the picture. Words wholly inside take 16 pixels at once;
  // the word at each edge may share its bits with the background and goes pixel by pixel.
  const std::int64_t first = planes.x;
  const std::int64_t end = planes.x + columns;
  const std::int64_t firstWord = (first + 15) / 16;
  const std::int64_t endWord = std::max(firstWord, end / 16);
  const std::int64_t leadEnd = std::min(end, firstWord * 16);
  const std::int64_t tailStart = std::max(leadEnd, endWord * 16);
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::uint8_t* row = pixels.data() + i * width;
    const std::size_t lineStart = static_cast<std::size_t>(planes.y + i) * kWordsPerLine;
    for (std::int64_t column = first; column < leadEnd; ++column) {
      placePixel(planes, lineStart, column, row[column - first]);
    }
    for (std::int64_t w = firstWord; w < endWord; ++w) {
      const std::uint8_t* sixteen = row + (16 * w - first);
      const std::uint64_t left = loadEight(sixteen);
      const std::uint64_t right = loadEight(sixteen + 8);
      const std::size_t word = lineStart + static_cast<std::size_t>(w);
      for (unsigned n = 0; n < 4; ++n) {
        planes.planes[n][word] =
            static_cast<std::uint16_t>((planeBits(left, n) << 8) | planeBits(right, n));
      }
    }
    for (std::int64_t column = tailStart; column < end; ++column) {
      placePixel(planes, lineStart, column, row[column - first]);
    }
  }
}
