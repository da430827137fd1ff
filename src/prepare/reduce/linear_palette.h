// The 16 boot colours in linear light and in the eye's opponent channels, and the nearest of them.
#pragma once

#include <cstdint>

constexpr int kColours = 16;

struct Vec3 {
  float v[3];
};

// Linear sRGB to luminance, red-green and blue-yellow, through CIE XYZ.
Vec3 toOpponent(const float* linear);

struct LinearPalette {
  float linear[kColours][3];
  Vec3 opponent[kColours];
};

const LinearPalette& linearPalette();

// The nearest of the 16 to a colour in linear light; ties go to the lower index.
int nearestLinear(const float* target);

// Sets of colours, bit i for colour i.
constexpr std::uint16_t kAnyColour = 0xFFFF;
// The colour when the set holds just one; -1 otherwise.
int onlyColour(std::uint16_t colours);

// The index of a colour (red, green, blue) when it is exactly one of the 16; -1 otherwise.
int exactIndex(const std::uint8_t* rgb);
