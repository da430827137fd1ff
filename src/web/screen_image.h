// The boot screen as a canvas shows it: the same 640 by 480 pixels tarnwick-preview draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logo/logo_planes.h"
#include "prepare/rgb_image.h"

constexpr std::size_t kScreenRgbaBytes = std::size_t{kScreenWidth} * kScreenLines * 4;

// Fills `rgba` (kScreenRgbaBytes) with red, green, blue and 255 for each pixel, row 0 on top.
void drawScreen(const LogoPlanes& planes, std::uint8_t* rgba);

// The same screen with `picture`, in its own colours, where the logo placed its 16-colour
// version: what the user compares the boot screen with.
void drawPictureOnScreen(const LogoPlanes& planes, const RgbImage& picture, std::uint8_t* rgba);
