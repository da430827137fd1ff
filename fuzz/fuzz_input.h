// How the conversion fuzz target reads its input, shared with the tests that replay what it found:
// a command line's options up to the first NUL byte, then the bitmap file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/options.h"

struct ConvertInput {
  const std::uint8_t* options = nullptr;
  std::size_t optionsSize = 0;
  bool hasBitmap = false;  // false when no NUL byte ends the options
  const std::uint8_t* bitmap = nullptr;
  std::size_t bitmapSize = 0;
};

inline ConvertInput splitConvertInput(const std::uint8_t* data, std::size_t size) {
  ConvertInput input;
  const std::uint8_t* end = data + size;
  const std::uint8_t* nul = std::find(data, end, std::uint8_t{0});
  input.options = data;
  input.optionsSize = static_cast<std::size_t>(nul - data);
  if (nul != end) {
    input.hasBitmap = true;
    input.bitmap = nul + 1;
    input.bitmapSize = static_cast<std::size_t>(end - nul - 1);
  }
  return input;
}

// The options text split at blanks, behind a program name and the input name "fuzz", parsed as
// the program parses its arguments.
inline CommandOptions parseOptionText(const std::uint8_t* text, std::size_t size) {
  std::vector<std::string> words = {"tarnwick", "fuzz"};
  std::string word;
  for (std::size_t k = 0; k <= size; ++k) {
    if (k < size && text[k] != ' ') {
      word += static_cast<char>(text[k]);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  CommandOptions options;
  parseCommandLine(options, static_cast<int>(argv.size()), argv.data());
  return options;
}
