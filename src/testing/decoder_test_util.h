// Pictures made in memory for the decoder tests, with the formats' own libraries where there is
// one, and a way to decode them whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prepare/decode/decoder.h"

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
  bool ok = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;
  std::string error;
};

// Opens and reads every row; ok is false with the reason when either fails.
Decoded decodeAll(const Bytes& file, const DecodeRequest& request = DecodeRequest());
Decoded decodeAll(const Bytes& file, std::uint32_t wantWidth, std::uint32_t wantHeight);

// One pixel of a decoded picture.
std::vector<int> pixelAt(const Decoded& picture, std::uint32_t x, std::uint32_t y);

// A BMP with a header of `headerSize` bytes whose first fields are given; `extra` goes between
// the header and `palette` (bit field masks), `pixels` are the rows as stored.
struct RawBmp {
  std::uint32_t headerSize = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bitsPerPixel = 24;
  std::uint32_t compression = 0;
  Bytes headerTail;  // the header's bytes after the compression field (masks of larger headers)
  Bytes extra;
  Bytes palette;
  Bytes pixels;
};
Bytes makeRawBmp(const RawBmp& recipe);

#ifdef TARNWICK_HAVE_PNG
// `samples` are the picture's rows as PNG stores them, one value per sample (before packing).
struct PngRecipe {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int colourType = 0;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::uint16_t> samples;
  std::vector<std::uint8_t> palette;  // red, green, blue per entry
  std::vector<std::uint8_t> paletteAlpha;
  std::vector<std::uint16_t> transparentColour;  // grey, or red, green, blue
  std::vector<std::string> compressedTexts;      // each in a zTXt chunk of its own
};
Bytes makePng(const PngRecipe& recipe);
#endif

#ifdef TARNWICK_HAVE_JPEG
struct JpegRecipe {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int components = 3;  // 1 grey, 3 RGB, 4 CMYK (stored inverted, as files with an APP14 marker are)
  bool ycck = false;
  bool progressive = false;
  bool arithmetic = false;  // arithmetic coding instead of Huffman's
  Bytes samples;
  Bytes exif;  // the APP1 body, when not empty
};
Bytes makeJpeg(const JpegRecipe& recipe);
// An EXIF body holding only an orientation tag, in either byte order.
Bytes makeExif(int orientation, bool bigEndian);
#endif

#ifdef TARNWICK_HAVE_GIF
struct GifRecipe {
  int screenWidth = 1;
  int screenHeight = 1;
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
  bool interlaced = false;
  std::vector<std::uint8_t> globalColours;  // red, green, blue; a power of two entries
  std::vector<std::uint8_t> localColours;
  int transparent = -1;
  Bytes indices;  // the frame's, top row first
};
Bytes makeGif(const GifRecipe& recipe);
#endif
