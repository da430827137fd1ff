#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/decoder_test_util.h"

namespace {

const std::vector<int> kClear = {0, 0, 0, 0};

std::vector<std::uint8_t> globalColours() {
  return {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
}

std::vector<int> colour(int index) {
  const std::vector<std::uint8_t> colours = globalColours();
  return {colours[index * 3], colours[index * 3 + 1], colours[index * 3 + 2], 255};
}

GifRecipe frameOnScreen(bool interlaced) {
  GifRecipe recipe;
  recipe.screenWidth = 7;
  recipe.screenHeight = 12;
  recipe.left = 2;
  recipe.top = 1;
  recipe.width = 4;
  recipe.height = 10;
  recipe.interlaced = interlaced;
  recipe.globalColours = globalColours();
  recipe.transparent = 3;
  for (int i = 0; i < recipe.width * recipe.height; ++i)
    recipe.indices.push_back(static_cast<std::uint8_t>(i % 4));
  return recipe;
}

// The frame lands at its place on the screen; the screen around it and the frame's transparent
// colour come out transparent, whether the frame is stored interlaced or not.
TEST(GifFrame, LandsOnItsScreenWithTransparency) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    const GifRecipe recipe = frameOnScreen(interlaced);
    const Decoded decoded = decodeAll(makeGif(recipe));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.width, 7u);
    ASSERT_EQ(decoded.height, 12u);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 7; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 1 && y < 11;
        const int index = inside ? recipe.indices[(y - 1) * 4 + (x - 2)] : -1;
        const std::vector<int> want = !inside || index == 3 ? kClear : colour(index);
        EXPECT_EQ(pixelAt(decoded, x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(GifFrame, ALocalColourTableWins) {
  GifRecipe recipe = frameOnScreen(false);
  recipe.transparent = -1;
  recipe.localColours = {9, 8, 7, 6, 5, 4};
  const Decoded decoded = decodeAll(makeGif(recipe));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(pixelAt(decoded, 2, 1), (std::vector<int>{9, 8, 7, 255}));
  EXPECT_EQ(pixelAt(decoded, 3, 1), (std::vector<int>{6, 5, 4, 255}));
}

TEST(GifFrame, AScreenTooSmallGrowsToHoldTheFrame) {
  GifRecipe recipe = frameOnScreen(false);
  recipe.screenWidth = 3;
  recipe.screenHeight = 2;
  const Decoded decoded = decodeAll(makeGif(recipe));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.width, 6u);
  EXPECT_EQ(decoded.height, 11u);
}

TEST(GifFrame, WithoutAnyColourTableIsRefused) {
  // giflib will not write such a file: take the global table out of one.
  Bytes file = makeGif(frameOnScreen(false));
  file[10] &= 0x7F;
  file.erase(file.begin() + 13, file.begin() + 13 + 12);
  const Decoded decoded = decodeAll(file);
  EXPECT_FALSE(decoded.ok);
  EXPECT_EQ(decoded.error, "GIF: the picture has no colour table");
}

// Only the even rows of an interlaced frame are held: 4 by 5 bytes of this 4 by 10 frame.
TEST(GifFrame, AnInterlacedFrameHoldsHalfItsRowsWithinTheBudget) {
  DecodeRequest request;
  request.bufferBudget = 20;
  EXPECT_TRUE(decodeAll(makeGif(frameOnScreen(true)), request).ok);
  request.bufferBudget = 19;
  const Decoded decoded = decodeAll(makeGif(frameOnScreen(true)), request);
  EXPECT_FALSE(decoded.ok);
  EXPECT_EQ(decoded.error,
            "GIF: an interlaced picture of 4 by 10 pixels needs 20 bytes, more than the 19 bytes "
            "allowed");
  EXPECT_TRUE(decodeAll(makeGif(frameOnScreen(false)), request).ok);
}

// A frame of `width` by `height` pixels of two colours (LZW codes of at least 3 bits: clear 4,
// end 5) holding `codes` as they are, widened as the table grows, as giflib reads them; then
// `extra` bytes of data after the codes.
Bytes gifOfCodes(int width, int height, const std::vector<int>& codes, std::size_t extra = 0) {
  Bytes file = {'G',
                'I',
                'F',
                '8',
                '9',
                'a',
                static_cast<std::uint8_t>(width),
                static_cast<std::uint8_t>(width >> 8),
                static_cast<std::uint8_t>(height),
                static_cast<std::uint8_t>(height >> 8),
                0x80,
                0,
                0,
                0,
                0,
                0,
                255,
                255,
                255};
  const Bytes frame = {0x2C, 0, 0, 0, 0, file[6], file[7], file[8], file[9], 0, 2};
  file.insert(file.end(), frame.begin(), frame.end());
  Bytes data;
  unsigned bits = 3, running = 6, limit = 8;
  std::uint32_t pending = 0;
  unsigned pendingBits = 0;
  for (int code : codes) {
    pending |= static_cast<std::uint32_t>(code) << pendingBits;
    pendingBits += bits;
    for (; pendingBits >= 8; pendingBits -= 8, pending >>= 8) data.push_back(pending & 0xFF);
    if (running < 4097 && ++running > limit && bits < 12) {
      limit <<= 1;
      ++bits;
    }
    if (code == 4) bits = 3, running = 6, limit = 8;
  }
  if (pendingBits != 0) data.push_back(pending & 0xFF);
  data.resize(data.size() + extra, 0);
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t block = std::min<std::size_t>(255, data.size() - i);
    file.push_back(static_cast<std::uint8_t>(block));
    file.insert(file.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                data.begin() + static_cast<std::ptrdiff_t>(i + block));
  }
  file.push_back(0);
  file.push_back(0x3B);
  return file;
}

// `clears` clear codes, then the pixels (alternating colours) and the end code.
std::vector<int> clearsThenPixels(std::size_t clears, std::size_t pixels) {
  std::vector<int> codes(clears, 4);
  for (std::size_t i = 0; i < pixels; ++i) codes.push_back(static_cast<int>(i % 2));
  codes.push_back(5);
  return codes;
}

// giflib spends on every LZW clear code and every byte of the frame's data, pixels or not: a
// frame may hold 4096 clear codes and one for every 6 pixels, 64 KiB of data and 3 bytes a
// pixel, and is refused beyond with the figure, before giflib gets to the rest.
TEST(GifFrame, DataBeyondWhatItsPixelsNeedIsRefused) {
  const std::string noLimit;
  Bytes cut = gifOfCodes(1, 1, std::vector<int>(100000, 4));
  cut.resize(cut.size() / 2);
  struct Case {
    const char* name;
    Bytes file;
    std::string error;  // empty: decoded
  } cases[] = {
      {"4096 clear codes", gifOfCodes(1, 1, clearsThenPixels(4096, 1)), noLimit},
      {"4097 clear codes", gifOfCodes(1, 1, clearsThenPixels(4097, 1)),
       "GIF: more than 4096 LZW clear codes for a frame of 1 by 1 pixels"},
      {"a clear code for every 6 pixels", gifOfCodes(60, 100, clearsThenPixels(5096, 6000)),
       noLimit},
      {"one more", gifOfCodes(60, 100, clearsThenPixels(5097, 6000)),
       "GIF: more than 5096 LZW clear codes for a frame of 60 by 100 pixels"},
      // A byte of codes and 65280 more in 257 sub-blocks, with their lengths and the empty
      // one that ends them: 65539 bytes.
      {"64 KiB and 3 bytes of data", gifOfCodes(1, 1, clearsThenPixels(0, 1), 65280), noLimit},
      {"a byte more", gifOfCodes(1, 1, clearsThenPixels(0, 1), 65281),
       "GIF: more than 65539 bytes of data for a frame of 1 by 1 pixels"},
      {"a cut file of clear codes", cut,
       "GIF: more than 4096 LZW clear codes for a frame of 1 by 1 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = decodeAll(c.file);
    EXPECT_EQ(decoded.error, c.error);
    EXPECT_EQ(decoded.ok, c.error.empty());
  }
}

}  // namespace
