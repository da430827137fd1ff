// The last part of a path, as the companion programs name their outputs after their input.
#pragma once

#include <cctype>
#include <string>

// `path` without its directories (written with '/' or '\') and without a drive ("c:") in front
// of a name that has no directory.
inline std::string nameWithoutDirectory(const std::string& path) {
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  if (start == 0 && path.size() >= 2 && path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[0])) != 0) {
    start = 2;
  }
  return path.substr(start);
}
