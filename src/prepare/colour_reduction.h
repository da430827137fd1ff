// Reduction of a picture to the 16 boot-screen colours.
#pragma once

#include <cstdint>
#include <memory>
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
// The names for a message, "best or none"; with each one's few words of help for the option's
// help text, "best (the default) or none (each pixel its nearest colour)".
std::string ditherMethodNames();
std::string ditherMethodChoices();

// One colour index (0 to 15, ReferencePalette's order) per pixel, row 0 on top. A picture whose
// colours are all among the 16 comes back unchanged whatever the method.
std::vector<std::uint8_t> reduceColours(const RgbImage& image, DitherMethod method);

// The same a row at a time, as the rows arrive, so that the work overlaps with whatever delivers
// them. The result does not depend on the schedule.
class ColourReducer {
 public:
  enum class Schedule {
    kAsRowsArrive,  // each stage runs as far as the rows in allow, after every row
    kAtTheEnd,      // nothing before the last row; then each stage in turn over the whole picture
  };
  ColourReducer(std::uint32_t width, std::uint32_t height, DitherMethod method,
                Schedule schedule = Schedule::kAsRowsArrive);
  ~ColourReducer();
  ColourReducer(const ColourReducer&) = delete;
  ColourReducer& operator=(const ColourReducer&) = delete;
  void addRow(const std::uint8_t* rgb);  // width pixels of red, green, blue; top row first
  std::vector<std::uint8_t> finish();    // as reduceColours; only once every row is in

 private:
  struct State;
  std::unique_ptr<State> state_;
};
