// Writes the logo as the boot display's ".lgo" file.
#pragma once

#include <cstdint>
#include <vector>

struct LogoPlanes;

// Writes BASE.lgo; returns 1 when it is complete and in place, 0 after reporting the failure
// on standard error (any earlier file of that name is left as it was).
int writeBootLogo(const LogoPlanes& planes, const char* baseName);

// The whole ".lgo" file: the 32-byte directory of offsets and lengths, then the four encoded
// planes, plane 0 first.
std::vector<std::uint8_t> encodeBootLogo(const LogoPlanes& planes);
