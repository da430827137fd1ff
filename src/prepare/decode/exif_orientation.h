// The orientation tag of an EXIF block, which says how a camera's rows must be turned upright.
#pragma once

#include <cstddef>
#include <cstdint>

// `data` is the body of a JPEG APP1 segment ("Exif\0\0" and a TIFF structure). Returns the
// orientation, 1 to 8; 1 (as stored) when there is none or the block is damaged.
int exifOrientation(const std::uint8_t* data, std::size_t size);

// Whether an orientation swaps width and height (5 to 8).
inline bool orientationTransposes(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

// Where the pixel shown at (x, y) of the upright picture is stored in a picture of `width` by
// `height` (the stored size) with the given orientation.
void orientedSource(int orientation, std::uint32_t width, std::uint32_t height, std::uint32_t x,
                    std::uint32_t y, std::uint32_t& sourceX, std::uint32_t& sourceY);
