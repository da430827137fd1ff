// From a 16-colour bitmap to the logo or the dumps: the one way every program and the page make
// them, tarnwick's own steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logo/logo_planes.h"
#include "logo/logo_settings.h"

using LogoFiles = std::vector<std::vector<std::uint8_t>>;

// The files that hold a screen: the ".lgo" alone, or the four dumps ".vr0" to ".vr3" in order.
LogoFiles encodeLogoFiles(const LogoPlanes& planes, bool dumps);

// The screen tarnwick makes of a BMP file held in memory with `settings`, and its files. False,
// with tarnwick's reason in `why`, for a bitmap tarnwick refuses.
[[nodiscard]] bool makeLogo(const std::uint8_t* bitmap, std::size_t size,
                            const LogoSettings& settings, LogoPlanes& planes, LogoFiles& files,
                            std::string& why);
