// The boot screen as a canvas shows it: the same 640 by 480 pixels tarnwick-preview draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logo/logo_planes.h"

constexpr std::size_t kScreenRgbaBytes = std::size_t{kScreenWidth} * kScreenLines * 4;

// Fills `rgba` (kScreenRgbaBytes) with red, green, blue and 255 for each pixel, row 0 on top.
void drawScreen(const LogoPlanes& planes, std::uint8_t* rgba);
