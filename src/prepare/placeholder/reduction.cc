// Nearest colour only, until the real colour reduction is in this tree.
#include "bitmap/reference_palette.h"
#include "prepare/colour_reduction.h"

bool parseDitherMethod(const std::string& name, DitherMethod& method) {
  if (name == "none")
    method = DitherMethod::kNone;
  else if (name == "best")
    method = DitherMethod::kBest;
  else
    return false;
  return true;
}

const char* ditherMethodName(DitherMethod method) {
  return method == DitherMethod::kNone ? "none" : "best";
}

std::vector<std::uint8_t> reduceColours(const RgbImage& image, DitherMethod) {
  std::vector<std::uint8_t> out(std::size_t{image.width} * image.height);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = nearestColour(Bgr{image.rgb[3 * i + 2], image.rgb[3 * i + 1], image.rgb[3 * i]});
  }
  return out;
}
