// Colour for colour: a picture of a few colours, each far from the others, is best shown with one
// boot colour for each of them and no mixing at all.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using Rgb = std::array<std::uint8_t, 3>;

// Up to 16 distinct colours into one boot colour each, all different, matched so that together
// they lie as near as they can (the 16 of another VGA palette land on their counterparts). False
// when the colours are too close to each other or to the boot colours to be shown this way.
bool matchColours(const std::vector<Rgb>& colours, std::vector<std::uint8_t>& indices);
