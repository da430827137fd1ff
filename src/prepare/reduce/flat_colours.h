// The few boot colours a flat area of one colour is best mixed from.
#pragma once

#include <cstdint>

// A set of at most four of the 16 (bit i for colour i) whose mix makes the colour (linear light)
// with the least visible pattern: the mix whose colours lie nearest it as the eye weighs
// differences. All 16 when no such set is found.
std::uint16_t mixingColours(const float* linear);
