#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "testing/decoder_test_util.h"

namespace {

struct PngKind {
  const char* name;
  int colourType;
  int bitDepth;
  bool interlaced;
  bool transparency;  // tRNS: alpha per palette entry, or one colour key
};

int channelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_GA:
      return 2;
    default:
      return 1;
  }
}

int toEight(int value, int bitDepth) {
  if (bitDepth == 16) return (value * 255 + 32767) / 65535;
  return value * 255 / ((1 << bitDepth) - 1);
}

// A picture of every kind with varied samples, and the RGBA it must decode to.
struct PngCase {
  PngRecipe recipe;
  Bytes expected;
};

PngCase makeCase(const PngKind& kind) {
  PngCase result;
  PngRecipe& recipe = result.recipe;
  recipe.width = 13;
  recipe.height = 11;
  recipe.colourType = kind.colourType;
  recipe.bitDepth = kind.bitDepth;
  recipe.interlaced = kind.interlaced;
  const int channels = channelsOf(kind.colourType);
  const int entries = 1 << std::min(kind.bitDepth, 8);
  const std::uint32_t modulus =
      kind.colourType == PNG_COLOR_TYPE_PALETTE ? entries : 1u << kind.bitDepth;
  for (std::uint32_t y = 0; y < recipe.height; ++y) {
    for (std::uint32_t x = 0; x < recipe.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        recipe.samples.push_back(
            static_cast<std::uint16_t>((x * 7919u + y * 104729u + c * 31u) % modulus));
      }
    }
  }
  if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < entries; ++i) {
      recipe.palette.insert(recipe.palette.end(),
                            {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i * 11)});
    }
    if (kind.transparency) recipe.paletteAlpha = {0, 128, 255};
  } else if (kind.transparency) {
    // The colour key is the first pixel's colour.
    recipe.transparentColour.assign(recipe.samples.begin(), recipe.samples.begin() + channels);
  }
  for (std::size_t i = 0; i < recipe.samples.size(); i += channels) {
    const std::uint16_t* s = &recipe.samples[i];
    int rgba[4] = {0, 0, 0, 255};
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
      for (int c = 0; c < 3; ++c) rgba[c] = recipe.palette[s[0] * 3 + c];
      if (s[0] < recipe.paletteAlpha.size()) rgba[3] = recipe.paletteAlpha[s[0]];
    } else {
      const bool colour = channels >= 3;
      for (int c = 0; c < 3; ++c) rgba[c] = toEight(s[colour ? c : 0], kind.bitDepth);
      if (channels == 2 || channels == 4) rgba[3] = toEight(s[channels - 1], kind.bitDepth);
      if (kind.transparency && std::equal(s, s + channels, recipe.transparentColour.begin())) {
        rgba[3] = 0;
      }
    }
    result.expected.insert(result.expected.end(), rgba, rgba + 4);
  }
  return result;
}

class PngKinds : public testing::TestWithParam<PngKind> {};

TEST_P(PngKinds, DecodeToTheirPixels) {
  const PngCase example = makeCase(GetParam());
  const Decoded decoded = decodeAll(makePng(example.recipe));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.width, 13u);
  EXPECT_EQ(decoded.height, 11u);
  EXPECT_EQ(decoded.rgba, example.expected);
}

const PngKind kPngKinds[] = {
    {"Grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
    {"Grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
    {"Grey4Key", PNG_COLOR_TYPE_GRAY, 4, false, true},
    {"Grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
    {"Grey16Key", PNG_COLOR_TYPE_GRAY, 16, false, true},
    {"GreyAlpha8", PNG_COLOR_TYPE_GA, 8, false, false},
    {"GreyAlpha16", PNG_COLOR_TYPE_GA, 16, false, false},
    {"Rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"Rgb8Key", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"Rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
    {"Rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
    {"Rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    {"Palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {"Palette2Alpha", PNG_COLOR_TYPE_PALETTE, 2, false, true},
    {"Palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
    {"Palette8Alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"InterlacedRgb8", PNG_COLOR_TYPE_RGB, 8, true, false},
    {"InterlacedRgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false},
    {"InterlacedPalette4Alpha", PNG_COLOR_TYPE_PALETTE, 4, true, true},
};
INSTANTIATE_TEST_SUITE_P(Png, PngKinds, testing::ValuesIn(kPngKinds),
                         [](const testing::TestParamInfo<PngKind>& info) {
                           return info.param.name;
                         });

// An interlaced picture too large for the budget is read from its first passes alone: every
// second, fourth or eighth pixel, as long as that still gives the size asked for.
TEST(PngInterlaced, BeyondTheBudgetUsesTheFirstPasses) {
  PngKind kind{"", PNG_COLOR_TYPE_RGB, 8, true, false};
  PngCase example = makeCase(kind);
  example.recipe.width = 40;
  example.recipe.height = 24;
  example.recipe.samples.clear();
  for (std::uint32_t i = 0; i < 40 * 24 * 3; ++i) example.recipe.samples.push_back((i * 29) % 256);
  const Bytes file = makePng(example.recipe);
  const Decoded full = decodeAll(file);
  ASSERT_TRUE(full.ok) << full.error;

  struct Case {
    std::size_t budget;
    std::uint32_t wantWidth, wantHeight;
    std::uint32_t scale;  // 0: refused
  };
  const Case cases[] = {
      {40 * 24 * 4, 640, 400, 1}, {40 * 24 * 4 - 1, 10, 10, 2}, {20 * 12 * 4 - 1, 10, 6, 4},
      {10 * 6 * 4 - 1, 5, 3, 8},  {10 * 6 * 4 - 1, 6, 3, 0},    {5 * 3 * 4 - 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    DecodeRequest request;
    request.bufferBudget = c.budget;
    request.wantWidth = c.wantWidth;
    request.wantHeight = c.wantHeight;
    const Decoded reduced = decodeAll(file, request);
    if (c.scale == 0) {
      EXPECT_FALSE(reduced.ok);
      EXPECT_NE(reduced.error.find("PNG: an interlaced picture of 40 by 24 pixels needs "),
                std::string::npos)
          << reduced.error;
      continue;
    }
    ASSERT_TRUE(reduced.ok) << reduced.error;
    ASSERT_EQ(reduced.width, 40 / c.scale);
    ASSERT_EQ(reduced.height, 24 / c.scale);
    for (std::uint32_t y = 0; y < reduced.height; ++y) {
      for (std::uint32_t x = 0; x < reduced.width; ++x) {
        ASSERT_EQ(pixelAt(reduced, x, y), pixelAt(full, x * c.scale, y * c.scale)) << x << "," << y;
      }
    }
  }
}

// An interlaced file cut anywhere in its data, or without its end chunk, is damaged, whether it
// is buffered whole or read from its first passes: its later passes are read all the same.
TEST(PngInterlaced, ACutFileFailsEvenWhenOnlyTheFirstPassesAreNeeded) {
  PngCase example = makeCase({"", PNG_COLOR_TYPE_RGB, 8, true, false});
  example.recipe.width = 40;
  example.recipe.height = 24;
  example.recipe.samples.clear();
  for (std::uint32_t i = 0; i < 40 * 24 * 3; ++i) example.recipe.samples.push_back((i * 29) % 256);
  const Bytes file = makePng(example.recipe);
  const std::size_t end = file.size() - 12;  // where IEND begins
  DecodeRequest whole;
  DecodeRequest firstPasses;
  firstPasses.bufferBudget = 20 * 12 * 4;
  firstPasses.wantWidth = 10;
  firstPasses.wantHeight = 6;
  for (const DecodeRequest& request : {whole, firstPasses}) {
    SCOPED_TRACE(request.bufferBudget);
    ASSERT_TRUE(decodeAll(file, request).ok);
    for (std::size_t size = end / 2; size < file.size(); ++size) {
      const Bytes cut(file.begin(), file.begin() + static_cast<long>(size));
      const Decoded decoded = decodeAll(cut, request);
      EXPECT_FALSE(decoded.ok) << size;
    }
  }
}

TEST(PngDamage, ReportsTheLibrarysReason) {
  PngCase example = makeCase({"", PNG_COLOR_TYPE_RGB, 8, false, false});
  Bytes file = makePng(example.recipe);
  // The last byte of the IDAT chunk's check value.
  const std::size_t iend = file.size() - 12;
  file[iend - 1] ^= 0xFF;
  const Decoded decoded = decodeAll(file);
  EXPECT_FALSE(decoded.ok);
  EXPECT_EQ(decoded.error, "PNG: IDAT: CRC error");
}

}  // namespace
