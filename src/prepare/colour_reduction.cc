#include "prepare/colour_reduction.h"

#include <cassert>
#include <cstddef>
#include <utility>

#include "prepare/reduce/dither_methods.h"

// The eye sees the average of light, not of sRGB numbers, so all mixing happens in linear light.
// The methods themselves are in reduce/, one row each in the table of dither_methods.cc.

struct ColourReducer::State {
  State(std::size_t w, std::size_t h, DitherMethod m, Schedule s)
      : height(h), reduction(ditherMethodEntry(m).start(w, h, s)) {}

  std::size_t height;
  std::unique_ptr<RowReduction> reduction;
  std::size_t rowsIn = 0;
};

ColourReducer::ColourReducer(std::uint32_t width, std::uint32_t height, DitherMethod method,
                             Schedule schedule)
    : state_(std::make_unique<State>(width, height, method, schedule)) {}

ColourReducer::~ColourReducer() = default;

void ColourReducer::addRow(const std::uint8_t* rgb) {
  if (state_->rowsIn >= state_->height) return;
  ++state_->rowsIn;
  state_->reduction->addRow(rgb);
}

std::vector<std::uint8_t> ColourReducer::finish() {
  State& s = *state_;
  assert(s.rowsIn == s.height);
  return s.reduction->finish();
}

bool parseDitherMethod(const std::string& name, DitherMethod& method) {
  for (const DitherMethodEntry* e = ditherMethodsBegin(); e != ditherMethodsEnd(); ++e) {
    if (name == e->name) {
      method = e->method;
      return true;
    }
  }
  return false;
}

const char* ditherMethodName(DitherMethod method) {
  return ditherMethodEntry(method).name;
}

namespace {

// "a, b or c", each entry as `say` puts it.
template <typename Say>
std::string listOfMethods(Say say) {
  std::string list;
  for (const DitherMethodEntry* e = ditherMethodsBegin(); e != ditherMethodsEnd(); ++e) {
    if (e != ditherMethodsBegin()) list += e + 1 == ditherMethodsEnd() ? " or " : ", ";
    list += say(*e);
  }
  return list;
}

}  // namespace

std::string ditherMethodNames() {
  return listOfMethods([](const DitherMethodEntry& e) { return std::string(e.name); });
}

std::string ditherMethodChoices() {
  return listOfMethods(
      [](const DitherMethodEntry& e) { return std::string(e.name) + " (" + e.help + ")"; });
}

std::vector<std::uint8_t> reduceColours(const RgbImage& image, DitherMethod method) {
  ColourReducer reducer(image.width, image.height, method, ColourReducer::Schedule::kAtTheEnd);
  for (std::size_t y = 0; y < image.height; ++y) {
    reducer.addRow(image.rgb.data() + 3 * y * image.width);
  }
  return reducer.finish();
}
