// Reduces a binary PPM on standard input to the 16 boot colours and writes it as a binary PPM on
// standard output, for scoring the colour reduction before the whole program exists.
//   reduce_tool [none|best] [--time N]   (--time: run N times and report the mean on stderr)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap/reference_palette.h"
#include "prepare/colour_reduction.h"

namespace {

bool readNumber(std::istream& in, unsigned& value) {
  in >> std::ws;
  while (in.peek() == '#') {
    std::string comment;
    std::getline(in, comment);
    in >> std::ws;
  }
  return static_cast<bool>(in >> value);
}

bool readPpm(std::istream& in, RgbImage& image) {
  std::string magic;
  unsigned width = 0, height = 0, maximum = 0;
  if (!(in >> magic) || magic != "P6" || !readNumber(in, width) || !readNumber(in, height) ||
      !readNumber(in, maximum) || maximum != 255) {
    return false;
  }
  in.get();
  image.width = width;
  image.height = height;
  image.rgb.resize(std::size_t{width} * height * 3);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(image.rgb.data()),
                                   static_cast<std::streamsize>(image.rgb.size())));
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  DitherMethod method = DitherMethod::kBest;
  int repeats = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--time") == 0 && i + 1 < argc) {
      repeats = std::atoi(argv[++i]);
    } else if (!parseDitherMethod(argv[i], method)) {
      std::cerr << "unknown method " << argv[i] << "\n";
      return 1;
    }
  }
  RgbImage image;
  if (!readPpm(std::cin, image)) {
    std::cerr << "standard input is not a binary PPM with 8-bit samples\n";
    return 2;
  }
  std::vector<std::uint8_t> indices = reduceColours(image, method);
  if (repeats > 0) {
    // Processor time, so that other work on the machine does not count.
    const std::clock_t start = std::clock();
    for (int i = 0; i < repeats; ++i) indices = reduceColours(image, method);
    const double spent = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::cerr << ditherMethodName(method) << ": " << spent / repeats
              << " ms of processor time per picture\n";
  }
  std::cout << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (const std::uint8_t index : indices) {
    const Bgr& c = ReferencePalette[index];
    const char rgb[3] = {static_cast<char>(c.red), static_cast<char>(c.green),
                         static_cast<char>(c.blue)};
    std::cout.write(rgb, 3);
  }
  return std::cout ? 0 : 3;
}
