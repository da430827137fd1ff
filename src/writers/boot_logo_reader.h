// Reads a ".lgo" boot logo back into the screen it describes, refusing anything the boot display
// might read differently from us.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logo/logo_planes.h"
#include "writers/input_defect.h"

// Decodes a whole ".lgo" file held in memory. On success fills all four planes, sets the height to
// 480 (the file does not say how many lines were meant to be shown) and returns true; otherwise
// returns false with the first defect in `defect`, and `planes` holds nothing meaningful.
[[nodiscard]] bool readBootLogo(const std::uint8_t* data, std::size_t size, LogoPlanes& planes,
                                InputDefect& defect);

// Whether `data` has the shape of a boot logo: a directory whose first plane starts right after
// it, each next plane right after the one before, and the file ending with plane 3. A boot drive's
// own logo, OS2LOGO, has no extension to tell it from a picture by.
bool looksLikeBootLogo(const std::uint8_t* data, std::size_t size);
