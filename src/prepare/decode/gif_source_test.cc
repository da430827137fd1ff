#include <gtest/gtest.h>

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

}  // namespace
