// The file the prepare path ends in: what the converter turns into a logo unchanged.
#pragma once

#include <cstdint>
#include <vector>

// The BMP file bytes for colour indices from reduceColours: 4 bits per pixel, uncompressed, a
// 40-byte header and ReferencePalette as its 16 entries.
std::vector<std::uint8_t> encodePreparedBitmap(const std::vector<std::uint8_t>& indices,
                                               std::uint32_t width, std::uint32_t height);
