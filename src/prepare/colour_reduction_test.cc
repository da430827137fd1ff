#include "prepare/colour_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bitmap/reference_palette.h"
#include "prepare/reduce/lab.h"

namespace {

const DitherMethod kMethods[] = {DitherMethod::kNone, DitherMethod::kBest};

RgbImage makeImage(
    std::uint32_t width, std::uint32_t height,
    const std::function<std::array<std::uint8_t, 3>(std::uint32_t, std::uint32_t)>& colour) {
  RgbImage image;
  image.width = width;
  image.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> c = colour(x, y);
      image.rgb.insert(image.rgb.end(), c.begin(), c.end());
    }
  }
  return image;
}

// A flat area of 64 by 64 pixels in a picture of many colours: below it, a row of greys from black
// to white. (A picture of one colour alone is shown in one boot colour.)
RgbImage flat(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return makeImage(64, 65, [=](std::uint32_t x, std::uint32_t y) {
    const auto grey = static_cast<std::uint8_t>(4 * x);
    return y < 64 ? std::array<std::uint8_t, 3>{red, green, blue}
                  : std::array<std::uint8_t, 3>{grey, grey, grey};
  });
}

// A smooth sweep through hues and lightness: every kind of colour the reduction has to mix.
RgbImage gradient(std::uint32_t width, std::uint32_t height) {
  return makeImage(width, height, [=](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 255 / (width - 1)),
                                       static_cast<std::uint8_t>(y * 255 / (height - 1)),
                                       static_cast<std::uint8_t>((x + y) * 127 / (width + height))};
  });
}

double linear(std::uint8_t value) {
  const double s = value / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

TEST(ColourReductionTest, PicturesOfThePaletteComeBackUnchanged) {
  // Every colour next to every other, in a pattern no diffusion would produce on its own.
  const RgbImage image = makeImage(37, 23, [](std::uint32_t x, std::uint32_t y) {
    const Bgr& c = ReferencePalette[(x * 7 + y * 3 + x * y) % 16];
    return std::array<std::uint8_t, 3>{c.red, c.green, c.blue};
  });
  for (const DitherMethod method : kMethods) {
    SCOPED_TRACE(ditherMethodName(method));
    const std::vector<std::uint8_t> indices = reduceColours(image, method);
    ASSERT_EQ(indices.size(), std::size_t{37} * 23);
    for (std::uint32_t y = 0; y < 23; ++y) {
      for (std::uint32_t x = 0; x < 37; ++x) {
        EXPECT_EQ(indices[y * 37 + x], (x * 7 + y * 3 + x * y) % 16) << x << "," << y;
      }
    }
  }
}

TEST(ColourReductionTest, OnePixelAndOneRowPictures) {
  const std::uint32_t sizes[][2] = {{1, 1}, {1, 9}, {9, 1}};
  for (const DitherMethod method : kMethods) {
    for (const auto& size : sizes) {
      const RgbImage image = gradient(size[0] + 1, size[1] + 1);
      RgbImage cut;
      cut.width = size[0];
      cut.height = size[1];
      cut.rgb.assign(image.rgb.begin(),
                     image.rgb.begin() + static_cast<long>(3 * size[0] * size[1]));
      EXPECT_EQ(reduceColours(cut, method).size(), std::size_t{size[0]} * size[1]);
    }
  }
}

TEST(ColourReductionTest, OnlyIndicesOfThePaletteAndTheSameAnswerTwice) {
  const RgbImage image = gradient(97, 61);
  for (const DitherMethod method : kMethods) {
    SCOPED_TRACE(ditherMethodName(method));
    const std::vector<std::uint8_t> first = reduceColours(image, method);
    ASSERT_EQ(first.size(), std::size_t{97} * 61);
    for (const std::uint8_t index : first) ASSERT_LT(index, 16);
    EXPECT_EQ(reduceColours(image, method), first);
  }
}

// A gradient under noise: the refinement moves many pixels, so that a stage run out of turn would
// show. Rows from `paletteRows` on; the rows above take palette colours only.
RgbImage noisy(std::uint32_t width, std::uint32_t height, std::uint32_t paletteRows = 0) {
  std::uint32_t state = 12345;
  const auto random = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>(state >> 24) - 128;
  };
  const RgbImage smooth = gradient(width + 2, height + 2);
  return makeImage(width, height, [&](std::uint32_t x, std::uint32_t y) {
    if (y < paletteRows) {
      const Bgr& c = ReferencePalette[(x + 3 * y) % 16];
      return std::array<std::uint8_t, 3>{c.red, c.green, c.blue};
    }
    std::array<std::uint8_t, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) {
      const int v = smooth.rgb[(std::size_t{y} * (width + 2) + x) * 3 + k] + random() / 4;
      c[k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
    return c;
  });
}

std::vector<std::uint8_t> reduceAsRowsArrive(const RgbImage& image, DitherMethod method) {
  ColourReducer reducer(image.width, image.height, method);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    reducer.addRow(image.rgb.data() + std::size_t{y} * image.width * 3);
  }
  return reducer.finish();
}

// Taken in as they arrive, with only the rows still in use kept, rows come out exactly as the
// whole picture at once gives them: heights about the number of rows kept, and a full screen.
TEST(ColourReducerTest, RowsAsTheyArriveGiveWhatTheWholePictureGives) {
  const std::uint32_t sizes[][2] = {{0, 3},    {3, 0},    {1, 1},    {7, 3},    {640, 2},  {23, 60},
                                    {19, 123}, {19, 124}, {19, 125}, {17, 250}, {160, 480}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    const RgbImage image = noisy(size[0], size[1]);
    for (const DitherMethod method : kMethods) {
      const std::vector<std::uint8_t> whole = reduceColours(image, method);
      EXPECT_EQ(whole.size(), std::size_t{size[0]} * size[1]);
      EXPECT_EQ(reduceAsRowsArrive(image, method), whole) << ditherMethodName(method);
    }
  }
}

// Rows of palette colours are held back until a row shows the picture is not made of them.
TEST(ColourReducerTest, PaletteRowsFirstThenOtherColours) {
  constexpr std::uint32_t kWidth = 21;
  constexpr std::uint32_t kHeight = 200;
  for (const std::uint32_t paletteRows : {0u, 1u, 130u, kHeight - 1, kHeight}) {
    SCOPED_TRACE(paletteRows);
    const RgbImage image = noisy(kWidth, kHeight, paletteRows);
    const std::vector<std::uint8_t> whole = reduceColours(image, DitherMethod::kBest);
    EXPECT_EQ(reduceAsRowsArrive(image, DitherMethod::kBest), whole);
    if (paletteRows == kHeight) {
      for (std::size_t p = 0; p < whole.size(); ++p) {
        ASSERT_EQ(whole[p], (p % kWidth + 3 * (p / kWidth)) % 16) << p;
      }
    }
  }
}

// Test cards: pictures drawn in a paint program's 16 colours, lettering on flat areas.

using Colour = std::array<std::uint8_t, 3>;

// Flat blocks of 12 by 10 pixels, four to a row, colour i in block i.
RgbImage blocks(const std::vector<Colour>& colours) {
  const std::uint32_t rows = static_cast<std::uint32_t>((colours.size() + 3) / 4);
  return makeImage(48, 10 * rows, [&](std::uint32_t x, std::uint32_t y) {
    return colours[std::min<std::size_t>(y / 10 * 4 + x / 12, colours.size() - 1)];
  });
}

TEST(ColourReductionTest, FewColourPicturesComeOutColourForColour) {
  struct Case {
    const char* name;
    std::vector<Colour> colours;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      // Light grey 170 is silver, dark grey 85 the boot grey, brown the olive of colour 6.
      {"VGA",
       {{0, 0, 0},
        {0, 0, 170},
        {0, 170, 0},
        {0, 170, 170},
        {170, 0, 0},
        {170, 0, 170},
        {170, 85, 0},
        {170, 170, 170},
        {85, 85, 85},
        {85, 85, 255},
        {85, 255, 85},
        {85, 255, 255},
        {255, 85, 85},
        {255, 85, 255},
        {255, 255, 85},
        {255, 255, 255}},
       {0, 1, 2, 3, 4, 5, 6, 8, 7, 9, 10, 11, 12, 13, 14, 15}},
      {"Windows",
       {{0, 0, 0},
        {128, 0, 0},
        {0, 128, 0},
        {128, 128, 0},
        {0, 0, 128},
        {128, 0, 128},
        {0, 128, 128},
        {192, 192, 192},
        {128, 128, 128},
        {255, 0, 0},
        {0, 255, 0},
        {255, 255, 0},
        {0, 0, 255},
        {255, 0, 255},
        {0, 255, 255},
        {255, 255, 255}},
       {0, 4, 2, 6, 1, 5, 3, 8, 7, 12, 10, 14, 9, 13, 11, 15}},
      {"logo in three colours", {{255, 255, 255}, {20, 30, 120}, {250, 130, 20}}, {15, 1, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage image = blocks(c.colours);
    const std::vector<std::uint8_t> indices = reduceColours(image, DitherMethod::kBest);
    ASSERT_EQ(indices.size(), std::size_t{image.width} * image.height);
    for (std::size_t p = 0; p < indices.size(); ++p) {
      const std::size_t block = std::min(p / 48 / 10 * 4 + p % 48 / 12, c.colours.size() - 1);
      ASSERT_EQ(indices[p], c.expected[block]) << p % 48 << "," << p / 48;
    }
  }
}

// Colours too close to tell apart as one boot colour each are mixed as before.
TEST(ColourReductionTest, FewColoursThatAreShadesOfOneAreMixed) {
  std::vector<Colour> greys;
  for (int i = 0; i < 16; ++i) greys.push_back({static_cast<std::uint8_t>(100 + 4 * i), 100, 100});
  const std::vector<std::uint8_t> indices = reduceColours(blocks(greys), DitherMethod::kBest);
  const std::set<std::uint8_t> used(indices.begin(), indices.end());
  EXPECT_LT(used.size(), 16u);
}

// Anti-aliased strokes, each 1.6 pixels wide, in a cell 64 pixels wide repeated across.
double strokeCover(double x, double y) {
  struct Stroke {
    double x0, y0, x1, y1;
  };
  static const Stroke kStrokes[] = {
      {4, 4, 4, 20},   {4, 4, 12, 4},   {4, 12, 10, 12},  {16, 4, 22, 20}, {22, 20, 28, 4},
      {32, 20, 38, 4}, {38, 4, 44, 20}, {35, 13, 41, 13}, {50, 6, 58, 18}, {58, 6, 50, 18},
  };
  x = std::fmod(x, 64);
  double cover = 0;
  for (const Stroke& s : kStrokes) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double t =
        std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    cover = std::max(cover,
                     std::clamp(1.3 - std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy), 0.0, 1.0));
  }
  return cover;
}

// A dialog: a band of `band` above, then black lettering blended in sRGB over `ground`, as a
// screenshot has it, and below it a stretch of plain ground.
RgbImage dialog(const Colour& band, const Colour& ground) {
  return makeImage(128, 64, [&](std::uint32_t x, std::uint32_t y) {
    if (y < 10) return band;
    const double keep = 1 - (y < 16 ? 0 : strokeCover(x, y - 16.0));
    Colour c{};
    for (std::size_t k = 0; k < 3; ++k)
      c[k] = static_cast<std::uint8_t>(std::lround(ground[k] * keep));
    return c;
  });
}

TEST(ColourReductionTest, FlatGroundBehindLetteringStaysPlain) {
  struct Ground {
    Colour colour;
    double off;  // how far the mix may be from it in each channel, in linear light
  };
  const Ground grounds[] = {
      // Dialog greys of two desktops: near neutral, where any odd dot shows; a shade off rather
      // than a dot of another colour, as plain diffusion shows them.
      {{212, 208, 200}, 0.04},
      {{236, 233, 216}, 0.04},
      // A logo's flat colours, which the palette has no near match for.
      {{34, 139, 34}, 0.01},
      {{255, 140, 0}, 0.01},
      {{90, 140, 220}, 0.01},
      {{120, 40, 140}, 0.01},
  };
  for (const auto& [ground, off] : grounds) {
    SCOPED_TRACE(testing::Message()
                 << int{ground[0]} << "," << int{ground[1]} << "," << int{ground[2]});
    const std::vector<std::uint8_t> indices =
        reduceColours(dialog({0, 128, 128}, ground), DitherMethod::kBest);
    // The band of boot colour 3 keeps every pixel, even along the lettering.
    for (std::size_t p = 0; p < 10 * 128; ++p) ASSERT_EQ(indices[p], 3) << p;
    // The ground from three rows below the lettering on: the few colours that mix it, none so
    // rare that it shows as lone dots.
    std::map<std::uint8_t, std::size_t> away;
    for (auto p = indices.begin() + 40 * 128; p != indices.end(); ++p) ++away[*p];
    EXPECT_LE(away.size(), 4u);
    const std::size_t groundPixels = indices.size() - 40 * 128;
    double sum[3] = {0, 0, 0};
    for (const auto& [index, count] : away) {
      EXPECT_GE(count * 50, groundPixels) << "colour " << int{index};
      const Bgr& c = ReferencePalette[index];
      sum[0] += static_cast<double>(count) * linear(c.red);
      sum[1] += static_cast<double>(count) * linear(c.green);
      sum[2] += static_cast<double>(count) * linear(c.blue);
    }
    // And they still make it, as the eye averages them.
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(sum[k] / static_cast<double>(groundPixels), linear(ground[k]), off)
          << "channel " << k;
    }
  }
}

// A dialog's face beside its frame's lines, where they meet and at their corners, takes only the
// colours the face takes away from them: no fringe of coloured dots along an edge.
TEST(ColourReductionTest, FrameLinesLeaveNoFringe) {
  constexpr std::uint32_t kWidth = 96, kHeight = 65;
  const auto near = [](std::uint32_t at, std::uint32_t line) {
    return at + 5 > line && at < line + 6;
  };
  const Colour faces[] = {{236, 233, 216}, {212, 208, 200}, {226, 236, 248}};
  for (const Colour& face : faces) {
    SCOPED_TRACE(testing::Message() << int{face[0]} << "," << int{face[1]} << "," << int{face[2]});
    // Lines of white, grey and dark grey as a dialog's frame and group box draw them; below, a
    // row of greys, so that the picture has many colours.
    const auto colour = [&](std::uint32_t x, std::uint32_t y) {
      const auto grey = static_cast<std::uint8_t>(2 * x);
      if (y == kHeight - 1) return Colour{grey, grey, grey};
      if (x == 10 || (y == 20 && x < 50)) return Colour{255, 255, 255};
      if (x == 59 || (y == 40 && x > 10 && x < 59)) return Colour{128, 128, 128};
      if (x == 60) return Colour{64, 64, 64};
      return face;
    };
    const std::vector<std::uint8_t> indices =
        reduceColours(makeImage(kWidth, kHeight, colour), DitherMethod::kBest);
    std::set<std::uint8_t> away;
    for (std::uint32_t y = 0; y + 5 < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        if (!near(x, 10) && !near(x, 60) && !near(y, 20) && !near(y, 40))
          away.insert(indices[y * kWidth + x]);
      }
    }
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        if (colour(x, y) != face) continue;
        ASSERT_TRUE(away.count(indices[y * kWidth + x]))
            << x << "," << y << ": " << int{indices[y * kWidth + x]};
      }
    }
  }
}

// A light ground whose hue the screen shows only with dots far from it (mint takes cyan and
// yellow) is mixed from white and greys, with at most a few dots of about its own lightness for
// a faint tint: no speck far from its lightness, and the lettering stays readable on it.
TEST(ColourReductionTest, LightTintedGroundBehindLetteringIsCalm) {
  const Colour grounds[] = {{224, 240, 228}, {232, 244, 232}};
  const std::set<std::uint8_t> neutral = {0, 7, 8, 15};
  const std::set<std::uint8_t> light = {10, 11, 14};  // light green, cyan, yellow
  for (const Colour& ground : grounds) {
    SCOPED_TRACE(testing::Message()
                 << int{ground[0]} << "," << int{ground[1]} << "," << int{ground[2]});
    const std::vector<std::uint8_t> indices =
        reduceColours(dialog({0, 128, 128}, ground), DitherMethod::kBest);
    std::size_t tint = 0;
    for (auto p = indices.begin() + 40 * 128; p != indices.end(); ++p) {
      ASSERT_TRUE(neutral.count(*p) || light.count(*p)) << int{*p};
      tint += light.count(*p);
    }
    EXPECT_LE(tint * 100, 4 * (indices.size() - 40 * 128)) << tint << " coloured dots";
  }
}

// Grey strokes one and two pixels wide, as lettering's, with smoothed edges, on light tinted
// grounds stay grey: the hue the ground lets go of is not made up in them as a coloured fringe.
TEST(ColourReductionTest, GreyStrokesOnATintedGroundStayGrey) {
  const Colour grounds[] = {{224, 240, 228}, {226, 236, 248}, {242, 226, 232}};
  const Colour ink = {72, 72, 72};
  const std::set<std::uint8_t> greys = {0, 7, 8, 15};
  for (const Colour& ground : grounds) {
    SCOPED_TRACE(testing::Message()
                 << int{ground[0]} << "," << int{ground[1]} << "," << int{ground[2]});
    const auto strokeAt = [](std::uint32_t x, std::uint32_t y) {
      return y >= 8 && y < 40 && x % 16 < 1 + x / 64;
    };
    const auto edgeAt = [](std::uint32_t x, std::uint32_t y) {
      return y >= 8 && y < 40 && (x % 16 == 1 + x / 64 || x % 16 == 15);
    };
    // Below, a row of greys from black to white: a picture of few colours is matched colour
    // for colour instead.
    const RgbImage image = makeImage(128, 49, [&](std::uint32_t x, std::uint32_t y) {
      if (y == 48)
        return Colour{static_cast<std::uint8_t>(2 * x), static_cast<std::uint8_t>(2 * x),
                      static_cast<std::uint8_t>(2 * x)};
      if (strokeAt(x, y)) return ink;
      if (!edgeAt(x, y)) return ground;
      Colour half{};
      for (std::size_t k = 0; k < 3; ++k)
        half[k] = static_cast<std::uint8_t>((ink[k] + ground[k]) / 2);
      return half;
    });
    const std::vector<std::uint8_t> indices = reduceColours(image, DitherMethod::kBest);
    std::size_t coloured = 0, strokes = 0;
    for (std::uint32_t y = 0; y < 48; ++y) {
      for (std::uint32_t x = 0; x < 128; ++x) {
        if (!strokeAt(x, y) && !edgeAt(x, y)) continue;
        ++strokes;
        coloured += !greys.count(indices[y * 128 + x]);
      }
    }
    EXPECT_LE(coloured * 100, 5 * strokes) << coloured << " of " << strokes;
  }
}

// A dark warm ramp drawn in bands of one colour each, as a portrait's background has it: every
// band keeps its colour as the eye averages it, rather than going grey or cold.
TEST(ColourReductionTest, DarkWarmRampKeepsItsColour) {
  constexpr std::uint32_t kBand = 20, kBands = 10, kHeight = 48;
  const auto bandColour = [](std::uint32_t band) {
    const Colour dark = {38, 26, 18}, light = {92, 86, 58};
    Colour c{};
    for (std::size_t k = 0; k < 3; ++k) {
      c[k] = static_cast<std::uint8_t>(
          std::lround(dark[k] + (light[k] - dark[k]) * static_cast<double>(band) / (kBands - 1)));
    }
    return c;
  };
  const RgbImage image = makeImage(kBand * kBands, kHeight, [&](std::uint32_t x, std::uint32_t) {
    return bandColour(x / kBand);
  });
  const std::vector<std::uint8_t> indices = reduceColours(image, DitherMethod::kBest);
  for (std::uint32_t band = 0; band < kBands; ++band) {
    const Colour colour = bandColour(band);
    SCOPED_TRACE(testing::Message()
                 << int{colour[0]} << "," << int{colour[1]} << "," << int{colour[2]});
    double sum[3] = {0, 0, 0};
    std::size_t n = 0;
    // The band's middle, away from its neighbours.
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = band * kBand + 2; x < band * kBand + kBand - 2; ++x, ++n) {
        const Bgr& c = ReferencePalette[indices[y * kBand * kBands + x]];
        sum[0] += linear(c.red);
        sum[1] += linear(c.green);
        sum[2] += linear(c.blue);
      }
    }
    for (std::size_t k = 0; k < 3; ++k) {
      const double want = linear(colour[k]);
      EXPECT_NEAR(sum[k] / static_cast<double>(n), want, 0.004 + 0.05 * want) << "channel " << k;
    }
  }
}

// Pixels of a boot colour anywhere in a picture of many colours, a line one pixel wide among
// them, keep their colour.
TEST(ColourReductionTest, BootColoursAmongOthersNeverChange) {
  const RgbImage smooth = noisy(90, 70);
  const auto exact = [](std::uint32_t x, std::uint32_t y) {
    return x == 30 || y == 20 || (x * 7 + y * 13) % 11 == 0;
  };
  const RgbImage image = makeImage(90, 70, [&](std::uint32_t x, std::uint32_t y) {
    const Bgr& c = ReferencePalette[(x + y) % 16];
    if (exact(x, y)) return Colour{c.red, c.green, c.blue};
    const std::uint8_t* s = &smooth.rgb[3 * (std::size_t{y} * 90 + x)];
    return Colour{s[0], s[1], s[2]};
  });
  const std::vector<std::uint8_t> indices = reduceColours(image, DitherMethod::kBest);
  for (std::uint32_t y = 0; y < 70; ++y) {
    for (std::uint32_t x = 0; x < 90; ++x) {
      if (exact(x, y)) {
        ASSERT_EQ(indices[y * 90 + x], (x + y) % 16) << x << "," << y;
      }
    }
  }
}

// Flat areas, boot-colour bands and pictures held back for their few colours come out the same
// fed row by row.
TEST(ColourReducerTest, TestCardsRowByRowGiveWhatTheWholePictureGives) {
  const RgbImage cards[] = {
      dialog({0, 128, 128}, {212, 208, 200}),
      dialog({255, 255, 255}, {34, 139, 34}),
      blocks({{0, 0, 0}, {170, 85, 0}, {85, 255, 255}}),
      blocks({{100, 100, 100}, {104, 100, 100}}),
  };
  for (const RgbImage& card : cards) {
    EXPECT_EQ(reduceAsRowsArrive(card, DitherMethod::kBest),
              reduceColours(card, DitherMethod::kBest));
  }
}

TEST(ColourReductionTest, NoneTakesTheNearestColour) {
  const RgbImage image = gradient(40, 30);
  const std::vector<std::uint8_t> indices = reduceColours(image, DitherMethod::kNone);
  for (std::size_t p = 0; p < indices.size(); ++p) {
    const std::uint8_t* c = &image.rgb[3 * p];
    EXPECT_EQ(indices[p], nearestColour(Bgr{c[2], c[1], c[0]}));
  }
}

// The mean in linear light of what the flat area of flat() comes out as.
std::array<double, 3> flatAreaMean(const std::array<std::uint8_t, 3>& colour) {
  std::vector<std::uint8_t> indices =
      reduceColours(flat(colour[0], colour[1], colour[2]), DitherMethod::kBest);
  indices.resize(64 * 64);
  std::array<double, 3> sum{};
  for (const std::uint8_t index : indices) {
    const Bgr& c = ReferencePalette[index];
    sum[0] += linear(c.red);
    sum[1] += linear(c.green);
    sum[2] += linear(c.blue);
  }
  for (double& v : sum) v /= static_cast<double>(indices.size());
  return sum;
}

// The eye averages light, so a flat area must average to its colour in linear light.
TEST(ColourReductionTest, FlatAreasAverageToTheirColour) {
  const std::array<std::uint8_t, 3> colours[] = {
      {100, 100, 100}, {180, 60, 40}, {40, 120, 200}, {230, 230, 230}, {20, 20, 20}, {150, 200, 90},
  };
  for (const auto& colour : colours) {
    SCOPED_TRACE(testing::Message()
                 << int{colour[0]} << "," << int{colour[1]} << "," << int{colour[2]});
    const std::array<double, 3> mean = flatAreaMean(colour);
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(mean[k], linear(colour[k]), 0.02) << "channel " << k;
  }
}

// A flat dark ground, where a few dots of colour carry all of its tint, keeps its colour as the
// eye averages it: neither colder nor darker by a shade.
TEST(ColourReductionTest, DarkFlatGroundsKeepTheirColour) {
  const std::array<std::uint8_t, 3> grounds[] = {
      {52, 44, 36}, {38, 26, 18}, {30, 22, 20}, {10, 36, 106}, {40, 70, 50},
  };
  for (const auto& ground : grounds) {
    SCOPED_TRACE(testing::Message()
                 << int{ground[0]} << "," << int{ground[1]} << "," << int{ground[2]});
    const std::array<double, 3> mean = flatAreaMean(ground);
    const Lab shown = labOfLinear(mean[0], mean[1], mean[2]);
    const Lab want = labOfLinear(linear(ground[0]), linear(ground[1]), linear(ground[2]));
    EXPECT_LT(std::sqrt(labDistanceSquared(shown, want)), 1.5);
  }
}

// Gentle ramps across, a level every pixel or two, as a drawing's shading has them: past the
// middle level no black dot shows among the lighter ones, and a grey ramp takes only greys.
TEST(ColourReductionTest, RampsHaveNoOddDots) {
  struct Ramp {
    const char* name;
    std::array<std::uint8_t, 3> mask;  // the channels that rise
    std::set<std::uint8_t> colours;    // the only colours it may take
  };
  const Ramp ramps[] = {
      {"grey", {1, 1, 1}, {0, 7, 8, 15}},
      {"green", {0, 1, 0}, {0, 2, 10}},
  };
  constexpr std::uint32_t kWidth = 200, kHeight = 40;
  const auto level = [](std::uint32_t x) { return static_cast<std::uint8_t>(40 + x); };
  for (const Ramp& ramp : ramps) {
    SCOPED_TRACE(ramp.name);
    const RgbImage image = makeImage(kWidth, kHeight, [&](std::uint32_t x, std::uint32_t) {
      Colour c{};
      for (std::size_t k = 0; k < 3; ++k) c[k] = static_cast<std::uint8_t>(ramp.mask[k] * level(x));
      return c;
    });
    const std::vector<std::uint8_t> indices = reduceColours(image, DitherMethod::kBest);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const std::uint8_t index = indices[y * kWidth + x];
        ASSERT_TRUE(ramp.colours.count(index)) << x << "," << y << ": " << int{index};
        if (level(x) > 140) {
          ASSERT_NE(index, 0) << x << "," << y;
        }
      }
    }
  }
}

// A light grey between the two light palette colours is made of greys and white: coloured dots
// would show on it.
TEST(ColourReductionTest, NoColouredSpeckleOnGreys) {
  const std::uint8_t greys[] = {60, 150, 215, 240};
  const std::set<std::uint8_t> neutral = {0, 7, 8, 15};
  for (const std::uint8_t grey : greys) {
    SCOPED_TRACE(int{grey});
    for (const std::uint8_t index : reduceColours(flat(grey, grey, grey), DitherMethod::kBest)) {
      ASSERT_TRUE(neutral.count(index)) << int{index};
    }
  }
}

TEST(ColourReductionTest, MethodNames) {
  for (const DitherMethod method : kMethods) {
    DitherMethod parsed = method == DitherMethod::kNone ? DitherMethod::kBest : DitherMethod::kNone;
    ASSERT_TRUE(parseDitherMethod(ditherMethodName(method), parsed));
    EXPECT_EQ(parsed, method);
  }
  DitherMethod method = DitherMethod::kBest;
  for (const char* name : {"", "None", "floyd", "best "}) {
    EXPECT_FALSE(parseDitherMethod(name, method)) << name;
  }
  EXPECT_EQ(method, DitherMethod::kBest);
  // The option's help and its error message are made from the same table.
  EXPECT_EQ(ditherMethodNames(), "best or none");
  EXPECT_EQ(ditherMethodChoices(), "best (the default) or none (each pixel its nearest colour)");
}

}  // namespace
