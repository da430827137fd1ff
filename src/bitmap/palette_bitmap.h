// The head of every picture the programs write: a BMP of 4 bits per pixel, uncompressed, rows
// bottom first, with the 16 logo colours as its palette in index order, so that colour index i
// stays colour i through the converter.
#pragma once

#include <cstdint>
#include <vector>

// File header, 40-byte info header and 16 palette entries: where the pixel data starts.
constexpr std::uint32_t kPaletteBitmapDataOffset = 14 + 40 + 16 * 4;

// Appends everything before the pixel data of a `width` by `height` picture whose pixel data
// takes `pixelBytes`.
void appendPaletteBitmapHead(std::vector<std::uint8_t>& out, std::uint32_t width,
                             std::uint32_t height, std::uint32_t pixelBytes,
                             std::uint32_t pixelsPerMetre);
