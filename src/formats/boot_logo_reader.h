// Reads a ".lgo" boot logo back into the screen it describes, refusing anything the boot display
// might read differently from us.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logo/logo_planes.h"
#include "formats/input_defect.h"

// Decodes a whole ".lgo" file held in memory. On success fills all four planes, sets the height to
// 480 (the file does not say how many lines were meant to be shown) and returns true; otherwise
// returns false with the first defect in `defect`, and `planes` holds nothing meaningful.
[[nodiscard]] bool readBootLogo(const std::uint8_t* data, std::size_t size, LogoPlanes& planes,
                                InputDefect& defect);

// Whether the bytes are laid out as a boot logo: a directory whose first offset is 32, each next
// offset the one before plus its length (at least an end marker's 2), the file ending right after
// plane 3. For a name that does not say what it is, such as OS2LOGO copied from the boot drive; the
// planes are not looked at, readBootLogo does that.
bool looksLikeBootLogo(const std::uint8_t* data, std::size_t size);
