// Reduction of a picture to the 16 boot-screen colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prepare/rgb_image.h"

enum class DitherMethod {
  kNone,  // each pixel becomes its nearest colour
  kBest,  // the strongest method we have; the default
};

// "none", "best" and any further names; false for an unknown name.
bool parseDitherMethod(const std::string& name, DitherMethod& method);
const char* ditherMethodName(DitherMethod method);

// One colour index (0 to 15, ReferencePalette's order) per pixel, row 0 on top. A picture whose
// colours are all among the 16 comes back unchanged whatever the method.
std::vector<std::uint8_t> reduceColours(const RgbImage& image, DitherMethod method);
