// Reads the four MAKELOGO plane dumps back into the screen they describe. The format is checked
// to the byte, as the writer makes it: another program may read a sloppy dump differently.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/input_defect.h"
#include "logo/logo_planes.h"

// Decodes one dump held in memory into `plane`. Returns true, or false with the first defect in
// `defect`, labelled with `planeNumber`; `plane` then holds nothing meaningful.
[[nodiscard]] bool readMakelogoDump(const std::uint8_t* data, std::size_t size, int planeNumber,
                                    Plane& plane, InputDefect& defect);

// Decodes the ".vr0" to ".vr3" dumps, in that order, into the four planes and sets the height to
// 480, as for a boot logo file.
[[nodiscard]] bool readMakelogoDumps(const std::array<std::vector<std::uint8_t>, 4>& dumps,
                                     LogoPlanes& planes, InputDefect& defect);
