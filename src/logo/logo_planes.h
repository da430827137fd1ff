// The finished logo: a 640 by 480 screen in VGA planar form, four one-bit planes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen_size.h"

class BitmapImage;

constexpr int kScreenWidth = static_cast<int>(screen::kWidth);
constexpr int kScreenLines = static_cast<int>(screen::kLines);
constexpr int kWordsPerLine = kScreenWidth / 16;
constexpr std::size_t kPlaneWords = static_cast<std::size_t>(kScreenLines) * kWordsPerLine;
constexpr std::size_t kPlaneBytes = kPlaneWords * 2;  // 38400
constexpr int kLogoLines = static_cast<int>(screen::kLogoLines);

// Alignment codes as the command line sets them; any other value means centre.
constexpr std::uint8_t kAlignLeft = 1;
constexpr std::uint8_t kAlignRight = 2;
constexpr std::uint8_t kAlignTop = 3;
constexpr std::uint8_t kAlignBottom = 4;

// Line r starts at word 40 * r; bit 15 of a word is the leftmost of its 16 columns.
using Plane = std::array<std::uint16_t, kPlaneWords>;

struct LogoPlanes {
  std::int32_t height = 0;        // logo area in lines: 400, or 480 full screen
  std::array<Plane, 4> planes{};  // planes[n] holds bit n of each colour index
  std::int32_t x = 0;             // screen column of the picture's left edge
  std::int32_t y = 0;             // screen line of the picture's top edge
};

void composeLogo(LogoPlanes& planes, const BitmapImage& image, std::uint8_t background,
                 std::uint8_t hAlign, std::uint8_t vAlign, int fullScreen);
void fillBackground(LogoPlanes& planes, std::uint8_t colour);
void placeImage(LogoPlanes& planes, const BitmapImage& image);

// Display-order byte k (0 to 38399): 8 columns, most significant bit leftmost, 80 bytes a line.
inline std::uint8_t planeByte(const Plane& plane, std::size_t k) {
  const std::uint16_t word = plane[k / 2];
  return static_cast<std::uint8_t>((k % 2 == 0) ? (word >> 8) : (word & 0xFF));
}

// Stores display-order byte k (0 to 38399) of a plane; the inverse of planeByte.
inline void setPlaneByte(Plane& plane, std::size_t k, std::uint8_t value) {
  std::uint16_t& word = plane[k / 2];
  if (k % 2 == 0) {
    word = static_cast<std::uint16_t>((word & 0x00FF) | (value << 8));
  } else {
    word = static_cast<std::uint16_t>((word & 0xFF00) | value);
  }
}

// For a screen read back from a file, which says neither how many lines were shown nor where the
// picture lay: all 480 lines, the picture at the corner.
inline void markReadBack(LogoPlanes& planes) {
  planes.height = kScreenLines;
  planes.x = 0;
  planes.y = 0;
}
