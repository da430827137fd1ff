// Reads a ".lgo" boot logo back into the screen it describes, refusing anything the boot display
// might read differently from us.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/input_defect.h"
#include "logo/logo_planes.h"

// Decodes a whole ".lgo" file held in memory. On success fills all four planes, sets the height to
// 480 (the file does not say how many lines were meant to be shown) and returns true; otherwise
// returns false with the first defect in `defect`, and `planes` holds nothing meaningful.
[[nodiscard]] bool readBootLogo(const std::uint8_t* data, std::size_t size, LogoPlanes& planes,
                                InputDefect& defect);

// Whether the bytes start as a boot logo does: a directory (as much of it as the file holds, at
// least one entry) whose first offset is 32, each next offset the one before plus its length (at
// least an end marker's 2). For a name that does not say what it is, such as OS2LOGO copied from
// the boot drive: a file of that shape is a logo, damaged or not, and readBootLogo says how.
bool looksLikeBootLogo(const std::uint8_t* data, std::size_t size);
