// Builds small bitmap files in memory for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BmpRecipe {
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative gives a top-down header value
  std::uint16_t bitsPerPixel = 8;
  std::uint32_t headerSize = 40;  // 12 or less writes the core header (16-bit fields)
  std::uint16_t planes = 1;
  std::uint32_t compression = 0;
  std::uint16_t recording = 0;       // written only when the header reaches it
  std::uint32_t colourEncoding = 0;  // likewise
  // Blue, green, red per entry; written as 3-byte entries for core headers, else 4-byte.
  // Empty means a full palette of 2^bits grey-free entries mapping index i to reference colour i
  // (i mod 16).
  std::vector<std::vector<std::uint8_t>> palette;
  // width * |height| palette indices, top row first. Empty means all zero.
  std::vector<std::uint8_t> indices;
  // Overrides the data offset when nonzero; the rows are still written right after the palette.
  std::uint32_t dataOffset = 0;
};

// Returns the complete file, rows bottom first with their padding.
std::vector<std::uint8_t> makeBmp(const BmpRecipe& recipe);

// A 640 by 480 8-bit picture of stripes in every colour: the encoder meets both short and long
// runs.
std::vector<std::uint8_t> largestPicture();

// Writes bytes to a file; returns false on failure.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Reads a whole file; empty when it does not exist.
std::vector<std::uint8_t> readFile(const std::string& path);
