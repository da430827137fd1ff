#include "prepare/fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bitmap/reference_palette.h"
#include "prepare/srgb.h"

namespace {

struct FitCase {
  std::uint32_t width, height;
  bool full, enlarge;
  std::uint32_t wantWidth, wantHeight;
};

TEST(FittedSize, KeepsTheShapeAndNeverEnlargesUnlessAsked) {
  const FitCase cases[] = {
      {640, 400, false, false, 640, 400},    // exactly the screen
      {320, 200, false, false, 320, 200},    // small: left alone
      {320, 200, false, true, 640, 400},     // small, enlarged
      {100, 400, false, true, 100, 400},     // already touching the bottom
      {4000, 3000, false, false, 533, 400},  // landscape photo, height decides
      {4000, 3000, true, false, 640, 480},   // the same on the full screen
      {3000, 4000, false, false, 300, 400},  // portrait
      {1920, 1080, false, false, 640, 360},  // wide: width decides
      {640, 480, false, false, 533, 400},    // too tall for 400 lines
      {640, 480, true, false, 640, 480},     // fits the full screen
      {100000, 1, false, false, 640, 1},     // a line never shrinks to nothing
      {1, 100000, false, false, 1, 400},    {2, 1, false, true, 640, 320},
  };
  for (const FitCase& c : cases) {
    PrepareOptions options;
    options.fullScreen = c.full;
    options.enlarge = c.enlarge;
    std::uint32_t w = 0, h = 0;
    fittedSize(c.width, c.height, options, w, h);
    EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height;
  }
}

std::vector<std::uint8_t> filled(std::uint32_t width, std::uint32_t height,
                                 std::vector<std::uint8_t> rgba) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t i = 0; i < width * height; ++i)
    out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

RgbImage fit(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
             std::uint32_t toWidth, std::uint32_t toHeight, std::uint8_t background = 0) {
  PictureFitter fitter(width, height, toWidth, toHeight, background);
  for (std::uint32_t y = 0; y < height; ++y) fitter.addRow(&rgba[std::size_t{y} * width * 4]);
  return fitter.finish();
}

TEST(Srgb, EveryCodeSurvivesLinearLight) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(linearToSrgb(srgbToLinear(static_cast<std::uint8_t>(code))), code);
  }
  EXPECT_EQ(linearToSrgb(-1.0f), 0);
  EXPECT_EQ(linearToSrgb(2.0f), 255);
}

TEST(PictureFitter, SameSizeCopiesOpaquePixelsExactly) {
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t i = 0; i < 7 * 5; ++i) {
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 3 + 1),
                             static_cast<std::uint8_t>(255 - i), 255});
  }
  const RgbImage out = fit(rgba, 7, 5, 7, 5, 12);
  ASSERT_EQ(out.rgb.size(), 7u * 5 * 3);
  for (std::size_t i = 0; i < 7 * 5; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out.rgb[3 * i + c], rgba[4 * i + c]);
  }
}

TEST(PictureFitter, TransparencyShowsTheBackgroundColour) {
  for (const std::uint8_t background : {0, 4, 8, 15}) {
    const Bgr& bg = ReferencePalette[background];
    // Same size, then shrunk: both paths blend.
    for (const std::uint32_t to : {6u, 2u}) {
      const RgbImage out = fit(filled(6, 6, {10, 200, 30, 0}), 6, 6, to, to, background);
      for (std::size_t i = 0; i < out.rgb.size(); i += 3) {
        EXPECT_EQ(out.rgb[i], bg.red);
        EXPECT_EQ(out.rgb[i + 1], bg.green);
        EXPECT_EQ(out.rgb[i + 2], bg.blue);
      }
    }
  }
  // Half covered white over black is half the light, not half the code.
  const RgbImage half = fit(filled(1, 1, {255, 255, 255, 128}), 1, 1, 1, 1, 0);
  EXPECT_EQ(half.rgb[0], linearToSrgb(128 / 255.0f));
}

TEST(PictureFitter, ResamplingKeepsAFlatColourExact) {
  const RgbImage shrunk = fit(filled(300, 200, {90, 160, 220, 255}), 300, 200, 97, 61);
  const RgbImage grown = fit(filled(3, 2, {90, 160, 220, 255}), 3, 2, 640, 427);
  for (const RgbImage* image : {&shrunk, &grown}) {
    for (std::size_t i = 0; i < image->rgb.size(); i += 3) {
      ASSERT_EQ(image->rgb[i], 90);
      ASSERT_EQ(image->rgb[i + 1], 160);
      ASSERT_EQ(image->rgb[i + 2], 220);
    }
  }
}

TEST(PictureFitter, ShrinksInLinearLightWithPremultipliedAlpha) {
  // Black and white stripes average to half the light: sRGB 188, not 128.
  std::vector<std::uint8_t> stripes;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t v = x % 2 == 0 ? 0 : 255;
      stripes.insert(stripes.end(), {v, v, v, 255});
    }
  }
  // Away from the edges, where the filter has all its taps.
  const RgbImage grey = fit(stripes, 64, 64, 8, 8);
  EXPECT_NEAR(grey.rgb[(4 * 8 + 4) * 3], 188, 1);

  // The colour of an invisible pixel must not bleed into its visible neighbour.
  std::vector<std::uint8_t> fringe;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (x % 2 == 0)
        fringe.insert(fringe.end(), {255, 0, 0, 255});
      else
        fringe.insert(fringe.end(), {0, 255, 0, 0});
    }
  }
  const RgbImage red = fit(fringe, 4, 4, 1, 1, 0);
  EXPECT_GT(red.rgb[0], 150);
  EXPECT_EQ(red.rgb[1], 0);
  EXPECT_EQ(red.rgb[2], 0);
}

TEST(PictureFitter, RowsMissingAtTheEndLeaveNoGarbage) {
  PictureFitter fitter(10, 10, 5, 5, 0);
  const std::vector<std::uint8_t> row = filled(10, 1, {255, 255, 255, 255});
  for (int y = 0; y < 3; ++y) fitter.addRow(row.data());
  const RgbImage out = fitter.finish();
  EXPECT_EQ(out.width, 5u);
  EXPECT_EQ(out.rgb.size(), 5u * 5 * 3);
}

}  // namespace
