#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/decoder_test_util.h"

namespace {

using Pixels = std::vector<std::vector<int>>;  // RGBA, top row first

// Three colours as a palette (blue, green, red, unused per entry) and as RGBA.
const Bytes kPalette = {10, 20, 30, 0, 200, 100, 50, 0, 0, 0, 255, 0};
const std::vector<int> kC0 = {30, 20, 10, 255};
const std::vector<int> kC1 = {50, 100, 200, 255};
const std::vector<int> kC2 = {255, 0, 0, 255};
const std::vector<int> kNone = {0, 0, 0, 0};
const Pixels kPalettePicture = {kC0, kC1, kC2, kC2, kC1, kC0};  // the 3 by 2 picture below

// Little-endian masks for bit fields.
Bytes masks(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

RawBmp paletted(std::uint32_t headerSize, std::uint16_t bits, Bytes pixels) {
  RawBmp recipe;
  recipe.headerSize = headerSize;
  recipe.width = 3;
  recipe.height = 2;
  recipe.bitsPerPixel = bits;
  recipe.palette = kPalette;
  recipe.pixels = std::move(pixels);
  return recipe;
}

RawBmp direct(std::uint32_t headerSize, std::uint16_t bits, std::uint32_t compression,
              Bytes pixels) {
  RawBmp recipe = paletted(headerSize, bits, std::move(pixels));
  recipe.palette.clear();
  recipe.compression = compression;
  return recipe;
}

struct BmpKind {
  std::string name;
  RawBmp recipe;
  Pixels expected;
};

std::vector<BmpKind> bmpKinds() {
  std::vector<BmpKind> kinds;
  // Rows bottom first, each padded to four bytes: bottom 2 1 0, top 0 1 2.
  kinds.push_back({"Bits1Core",
                   paletted(12, 1, {0x40, 0, 0, 0, 0xA0, 0, 0, 0}),
                   {kC1, kC0, kC1, kC0, kC1, kC0}});
  kinds.back().recipe.palette = {10, 20, 30, 200, 100, 50};
  kinds.push_back({"Bits2", paletted(40, 2, {0x90, 0, 0, 0, 0x18, 0, 0, 0}), kPalettePicture});
  kinds.push_back(
      {"Bits4", paletted(40, 4, {0x21, 0x00, 0, 0, 0x01, 0x20, 0, 0}), kPalettePicture});
  kinds.push_back({"Bits8", paletted(40, 8, {2, 1, 0, 0, 0, 1, 2, 0}), kPalettePicture});
  kinds.push_back({"Bits8TopDown", paletted(40, 8, {0, 1, 2, 0, 2, 1, 0, 0}), kPalettePicture});
  kinds.back().recipe.height = -2;
  kinds.push_back({"Bits8Os2Short", paletted(16, 8, {2, 1, 0, 0, 0, 1, 2, 0}), kPalettePicture});
  kinds.push_back({"Bits8Os2", paletted(64, 8, {2, 1, 0, 0, 0, 1, 2, 0}), kPalettePicture});
  kinds.push_back({"Bits8V5", paletted(124, 8, {2, 1, 0, 0, 0, 1, 2, 0}), kPalettePicture});
  // An index past the palette shows black.
  kinds.push_back({"Bits8BadIndex",
                   paletted(40, 8, {2, 1, 9, 0, 0, 1, 2, 0}),
                   {kC0, kC1, kC2, kC2, kC1, {0, 0, 0, 255}}});
  // 5-5-5 by default: red, green, blue, then (16, 8, 4) of 31.
  const Pixels rgbq = {{255, 0, 0, 255},   {0, 255, 0, 255}, {0, 0, 255, 255},
                       {132, 66, 33, 255}, {0, 0, 0, 255},   {255, 255, 255, 255}};
  kinds.push_back(
      {"Bits16",
       direct(40, 16, 0,
              {0x04, 0x41, 0x00, 0x00, 0xFF, 0x7F, 0, 0, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0}),
       rgbq});
  RawBmp rgb565 =
      direct(40, 16, 3,
             {0xE0, 0xFF, 0x1F, 0x00, 0x00, 0xF8, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xE0, 0x07, 0, 0});
  rgb565.extra = masks({0xF800, 0x07E0, 0x001F});
  kinds.push_back({"Bits16BitFields565",
                   rgb565,
                   {{0, 0, 0, 255},
                    {255, 255, 255, 255},
                    {0, 255, 0, 255},
                    {255, 255, 0, 255},
                    {0, 0, 255, 255},
                    {255, 0, 0, 255}}});
  RawBmp rgb444 =
      direct(52, 16, 3,
             {0x00, 0x0F, 0xF0, 0x00, 0x0F, 0x00, 0, 0, 0x21, 0x03, 0xFF, 0x0F, 0x00, 0x00, 0, 0});
  rgb444.headerTail = masks({0x0F00, 0x00F0, 0x000F});
  kinds.push_back({"Bits16Header52",
                   rgb444,
                   {{51, 34, 17, 255},
                    {255, 255, 255, 255},
                    {0, 0, 0, 255},
                    {255, 0, 0, 255},
                    {0, 255, 0, 255},
                    {0, 0, 255, 255}}});
  const Pixels rgb = {{1, 2, 3, 255},    {4, 5, 6, 255},    {7, 8, 9, 255},
                      {10, 11, 12, 255}, {13, 14, 15, 255}, {16, 17, 18, 255}};
  kinds.push_back({"Bits24", direct(40, 24, 0, {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,
                                                3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0}),
                   rgb});
  // The fourth byte of plain 32-bit pixels is not alpha.
  const Bytes bgra = {12, 11, 10, 0, 15, 14, 13, 0, 18, 17, 16, 9,
                      3,  2,  1,  0, 6,  5,  4,  7, 9,  8,  7,  0};
  kinds.push_back({"Bits32", direct(40, 32, 0, bgra), rgb});
  Pixels withAlpha = rgb;
  const int alphas[] = {0, 7, 0, 0, 0, 9};
  for (int i = 0; i < 6; ++i) withAlpha[i][3] = alphas[i];
  const Bytes alphaMasks = masks({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000});
  for (std::uint32_t header : {56u, 108u, 124u}) {
    RawBmp recipe = direct(header, 32, 3, bgra);
    recipe.headerTail = alphaMasks;
    kinds.push_back({"Bits32AlphaHeader" + std::to_string(header), recipe, withAlpha});
  }
  RawBmp alphaFields = direct(40, 32, 6, bgra);
  alphaFields.extra = alphaMasks;
  kinds.push_back({"Bits32AlphaBitFields", alphaFields, withAlpha});
  // Bottom row: a run of three 1s. Top row: one 2, a skip over one pixel, one 1.
  RawBmp rle8 = paletted(40, 8, {3, 1, 0, 0, 1, 2, 0, 2, 1, 0, 1, 1, 0, 1});
  rle8.compression = 1;
  kinds.push_back({"Rle8WithSkip", rle8, {kC2, kNone, kC1, kC1, kC1, kC1}});
  // Bottom row: a run alternating 1 and 2. Top row: the literal 0 1 2.
  RawBmp rle4 = paletted(40, 4, {3, 0x12, 0, 0, 0, 3, 0x01, 0x20, 0, 1});
  rle4.compression = 2;
  kinds.push_back({"Rle4", rle4, {kC0, kC1, kC2, kC1, kC2, kC1}});
  return kinds;
}

TEST(BmpKinds, DecodeToTheirPixels) {
  for (const BmpKind& kind : bmpKinds()) {
    SCOPED_TRACE(kind.name);
    const Decoded decoded = decodeAll(makeRawBmp(kind.recipe));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.width, 3u);
    ASSERT_EQ(decoded.height, 2u);
    for (std::uint32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(pixelAt(decoded, i % 3, i / 3), kind.expected[i]) << "pixel " << i;
    }
  }
}

// Bottom-up rows are read backwards a chunk at a time; a picture of many chunks must still come
// out in order.
TEST(BmpRows, ManyChunksComeOutTopFirst) {
  RawBmp recipe = direct(40, 24, 0, {});
  recipe.width = 1000;
  recipe.height = 1200;
  for (int y = recipe.height - 1; y >= 0; --y) {
    for (int x = 0; x < recipe.width; ++x) {
      recipe.pixels.insert(recipe.pixels.end(),
                           {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                            static_cast<std::uint8_t>(y >> 8)});
    }
  }
  const Decoded decoded = decodeAll(makeRawBmp(recipe));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  for (std::uint32_t y = 0; y < 1200; y += 7) {
    EXPECT_EQ(
        pixelAt(decoded, 999, y),
        (std::vector<int>{static_cast<int>(y >> 8), static_cast<int>(y & 0xFF), 999 & 0xFF, 255}));
  }
}

TEST(BmpRows, TheLongestLiteralRunsAreRead) {
  for (std::uint16_t bits : {4, 8}) {
    SCOPED_TRACE(bits);
    RawBmp recipe = paletted(40, bits, {0, 255});
    recipe.compression = bits == 8 ? 1 : 2;
    recipe.width = 255;
    recipe.height = 1;
    const std::size_t bytes = bits == 8 ? 255 : 128;
    for (std::size_t i = 0; i < bytes; ++i) recipe.pixels.push_back(bits == 8 ? i % 3 : 0x12);
    recipe.pixels.resize(2 + (bytes + 1) / 2 * 2, 0);
    recipe.pixels.insert(recipe.pixels.end(), {0, 1});
    const Decoded decoded = decodeAll(makeRawBmp(recipe));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(pixelAt(decoded, 253, 0), bits == 8 ? kC1 : kC2);
    EXPECT_EQ(pixelAt(decoded, 254, 0), bits == 8 ? kC2 : kC1);
  }
}

// A compressed picture wide enough that each chunk decoded holds four rows: runs, a gap left by a
// jump over a chunk's edge, short rows and a literal come out where they belong, top first,
// whether the rows are stored bottom-up or top-down.
TEST(BmpRows, CompressedRowsAreDecodedAChunkAtATime) {
  constexpr std::int32_t kWidth = 262144;
  Bytes data;
  for (std::uint8_t row = 0; row < 3; ++row) data.insert(data.end(), {255, row, 0, 0});
  data.insert(data.end(), {0, 2, 3, 3, 2, 2, 0, 0});  // on to x 3 of row 6, two pixels
  for (std::uint8_t row = 7; row < 9; ++row) data.insert(data.end(), {1, row, 0, 0});
  data.insert(data.end(), {0, 3, 1, 0, 2, 0, 0, 1});
  // The palette indices of the file rows' pixels at x 0, 3, 4, 254 and 255; -1 for none.
  const std::vector<std::vector<int>> expected = {
      {0, 0, 0, 0, -1},     {1, 1, 1, 1, -1},     {2, 2, 2, 2, -1},   {-1, -1, -1, -1, -1},
      {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, 2, 2, -1, -1}, {7, -1, -1, -1, -1},
      {8, -1, -1, -1, -1},  {1, -1, -1, -1, -1}};
  const std::uint32_t columns[] = {0, 3, 4, 254, 255};
  Bytes palette;
  for (int i = 0; i < 9; ++i) {
    palette.insert(palette.end(),
                   {static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(i * 20),
                    static_cast<std::uint8_t>(i * 5 + 1), 0});
  }
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    RawBmp raw = paletted(40, 8, data);
    raw.compression = 1;
    raw.width = kWidth;
    raw.height = topDown ? -10 : 10;
    raw.palette = palette;
    const Decoded decoded = decodeAll(makeRawBmp(raw));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    for (std::uint32_t fileRow = 0; fileRow < 10; ++fileRow) {
      const std::uint32_t y = topDown ? fileRow : 9 - fileRow;
      for (std::size_t k = 0; k < 5; ++k) {
        const int index = expected[fileRow][k];
        std::vector<int> want = kNone;
        if (index >= 0) {
          want = {palette[index * 4 + 2], palette[index * 4 + 1], palette[index * 4], 255};
        }
        EXPECT_EQ(pixelAt(decoded, columns[k], y), want)
            << "file row " << fileRow << " x " << columns[k];
      }
    }
    EXPECT_EQ(pixelAt(decoded, kWidth - 1, topDown ? 0 : 9), kNone);
  }
}

TEST(BmpRefusals, SayWhy) {
  struct Case {
    const char* name;
    RawBmp recipe;
    const char* error;
  };
  RawBmp huge = paletted(40, 8, {});
  huge.width = 20000;
  huge.height = 20000;
  RawBmp gaps = direct(40, 16, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  gaps.extra = masks({0xF0F0, 0x0F00, 0x000F});
  RawBmp truncated = paletted(40, 8, {2, 1, 0, 0, 0, 1});
  RawBmp rleCut = paletted(40, 8, {3, 1, 0, 0, 1, 2});
  rleCut.compression = 1;
  RawBmp huffman = paletted(64, 1, {});
  huffman.compression = 3;
  const Case cases[] = {
      {"huge", huge,
       "BMP: the picture is too large (20000 by 20000 pixels, more than 100 million)"},
      {"gaps", gaps, "BMP: a bit field mask is not contiguous"},
      {"bits", direct(40, 64, 0, {}), "BMP: 64 bits per pixel are not supported"},
      {"jpeg", direct(40, 24, 4, {}), "BMP: embedded JPEG or PNG data is not supported"},
      {"rle24", direct(64, 24, 4, {}), "BMP: RLE24 compression is not supported"},
      {"huffman", huffman, "BMP: Huffman compression is not supported"},
      {"header", paletted(130, 8, {}), "BMP: unknown header size 130"},
      {"truncated", truncated, "BMP: the file ends inside the pixel data"},
      {"rleCut", rleCut, "BMP: the file ends inside the compressed pixel data"},
  };
  for (const Case& c : cases) {
    const Decoded decoded = decodeAll(makeRawBmp(c.recipe));
    EXPECT_FALSE(decoded.ok) << c.name;
    EXPECT_EQ(decoded.error, c.error) << c.name;
  }
}

// Codes that set no pixel (moves by nothing, runs past the row's end) would keep the decoder
// busy for as long as the file goes on: an RLE picture's codes may take 64 KiB and 8 bytes a
// pixel.
TEST(BmpRefusals, CompressedDataLongerThanThePictureCanNeed) {
  for (bool longer : {false, true}) {
    SCOPED_TRACE(longer ? "longer" : "at the limit");
    RawBmp rle = paletted(40, 8, {});
    rle.compression = 1;
    // 3 by 2 pixels: 65584 bytes, of which the first 2 set a pixel, the last 2 end the picture
    // and the others are moves by nothing.
    const std::size_t size = 65584 + (longer ? 2 : 0);
    rle.pixels.resize(size);
    rle.pixels[0] = 1;
    for (std::size_t i = 2; i + 4 <= size - 2; i += 4) rle.pixels[i + 1] = 2;
    rle.pixels[size - 1] = 1;
    const Bytes file = makeRawBmp(rle);
    const Decoded decoded = decodeAll(file);
    if (longer) {
      EXPECT_EQ(decoded.error, "BMP: the file goes on past " + std::to_string(file.size() - 2) +
                                   " bytes, more than a picture of 3 by 2 pixels needs");
    } else {
      EXPECT_TRUE(decoded.ok) << decoded.error;
    }
  }
}

}  // namespace
