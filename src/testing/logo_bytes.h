// Byte sequences for the tests of the logo formats.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "logo/logo_planes.h"

using Bytes = std::vector<std::uint8_t>;

// The parts one after another.
Bytes join(std::initializer_list<Bytes> parts);

// A plane's 38400 bytes in display order.
Bytes displayBytes(const Plane& plane);

// A ".lgo" file around four plane encodings, with a directory that chains.
Bytes logoFile(const std::array<Bytes, 4>& planes);
