// The boot screen's size, which every layer from the bitmap's limits to the page is bound by.
#pragma once

#include <cstdint>

namespace screen {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kLines = 480;      // the whole screen, /F and --full
constexpr std::uint32_t kLogoLines = 400;  // the logo area otherwise

// The lines a logo covers, full screen or not.
constexpr std::uint32_t logoLines(bool fullScreen) {
  return fullScreen ? kLines : kLogoLines;
}

}  // namespace screen
