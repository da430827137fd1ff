// What a user chooses about turning a picture into the screen's 16 colours.
#pragma once

#include <cstdint>

#include "prepare/colour_reduction.h"

struct PrepareOptions {
  std::uint8_t background = 0;  // colour 0 to 15 behind transparent pixels, the converter's /B
  bool fullScreen = false;      // fit into 640 by 480 instead of 640 by 400
  bool enlarge = false;         // let a small picture grow to fill the screen
  DitherMethod dither = DitherMethod::kBest;
};
