#include "bitmap/reference_palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ReferencePaletteTest, EveryReferenceColourMapsToItself) {
  for (std::size_t i = 0; i < ReferencePalette.size(); ++i) {
    EXPECT_EQ(colourDistance(ReferencePalette[i], ReferencePalette[i]), 0u);
    EXPECT_EQ(nearestColour(ReferencePalette[i]), i);
  }
}

TEST(ReferencePaletteTest, NearestColourWithTruncatedTies) {
  struct Case {
    Bgr colour;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {{64, 64, 64}, 0},     // 110 from each of 0 to 7: the lowest wins
      {{96, 96, 96}, 7},     // the darker grey sits at index 7
      {{192, 192, 192}, 8},  // the lighter grey at index 8
      {{0, 16, 192}, 4},     // 65 from both 4 and 12 once truncated, though 12 is nearer
      {{255, 255, 255}, 15}, {{250, 5, 3}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int{c.colour.blue} << "," << int{c.colour.green} << "," << int{c.colour.red});
    EXPECT_EQ(nearestColour(c.colour), c.expected);
  }
}

TEST(ReferencePaletteTest, TiedDistancesAreEqualAfterTruncation) {
  for (std::size_t j = 0; j < 8; ++j) {
    EXPECT_EQ(colourDistance({64, 64, 64}, ReferencePalette[j]), 110u) << j;
  }
  EXPECT_EQ(colourDistance({0, 16, 192}, ReferencePalette[4]), 65u);
  EXPECT_EQ(colourDistance({0, 16, 192}, ReferencePalette[12]), 65u);
}

TEST(ReferencePaletteTest, DistanceIsTheTruncatedSquareRoot) {
  // Two free components cover every sum of two squares; the third reaches the largest sums.
  for (int third : {0, 1, 128, 255}) {
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        const Bgr x{static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                    static_cast<std::uint8_t>(third)};
        const double sum = a * a + b * b + third * third;
        ASSERT_EQ(colourDistance(x, {0, 0, 0}), static_cast<unsigned>(std::sqrt(sum)))
            << a << "," << b << "," << third;
      }
    }
  }
  EXPECT_EQ(colourDistance({255, 255, 255}, {0, 0, 0}), 441u);
  EXPECT_EQ(colourDistance({0, 0, 0}, {255, 255, 255}), 441u);
}

}  // namespace
