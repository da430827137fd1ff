// Conversion between 8-bit sRGB and linear light, where mixing and filtering are done.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 to 1, through a table: exact for every code.
float srgbToLinear(std::uint8_t code);

// The nearest sRGB code (rounded in sRGB terms); values outside 0 to 1 are clamped.
std::uint8_t linearToSrgb(float linear);

// srgbToLinear of `count` codes.
void srgbToLinear(const std::uint8_t* codes, std::size_t count, float* linear);
