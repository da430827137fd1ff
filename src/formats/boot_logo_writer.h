// Writes the logo as the boot display's ".lgo" file.
#pragma once

#include <cstdint>
#include <vector>

struct LogoPlanes;

// Writes BASE.lgo; returns 1 when it is complete and in place, 0 after reporting the failure
// on standard error (any earlier file of that name is left as it was).
int writeBootLogo(const LogoPlanes& planes, const char* baseName);

// The whole ".lgo" file, laid out as boot_logo_format.h describes.
std::vector<std::uint8_t> encodeBootLogo(const LogoPlanes& planes);
