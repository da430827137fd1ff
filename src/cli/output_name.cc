/*
 * Derives output names by cutting up the input's name as text; the file system is not consulted.
 */
#include "cli/output_name.h"

#include <cctype>
#include <cstddef>

std::string nameWithoutDirectory(const std::string& path) {
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  // A drive counts only when no separator was found: d:warp.lgo gives warp.lgo.
  if (start == 0 && path.size() >= 2 && path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[0])) != 0) {
    start = 2;
  }
  return path.substr(start);
}

std::string defaultOutputName(const std::string& input, const char* suffix, LeadingDot leadingDot) {
  std::string base = nameWithoutDirectory(input);
  const std::size_t dot = base.rfind('.');
  // A dot at the very front would leave an empty base, so .hidden stays whole on request.
  const bool keepWhole = dot == 0 && leadingDot == LeadingDot::kHiddenName;
  if (dot != std::string::npos && !keepWhole) base.erase(dot);
  return base + suffix;
}

std::array<std::string, 4> dumpSetNames(const std::string& dumpName) {
  std::array<std::string, 4> names;
  for (std::size_t n = 0; n < names.size(); ++n) {
    names[n] = dumpName;
    // back() on an empty string is undefined, hence the test.
    if (!names[n].empty()) names[n].back() = static_cast<char>('0' + n);
  }
  return names;
}
