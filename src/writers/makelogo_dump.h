// One plane as MAKELOGO reads it: a word dump of VGA video memory from 0xA0000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "logo/logo_planes.h"

constexpr std::uint32_t kVideoBase = 0xA0000;
constexpr std::size_t kDumpLineBytes = 16;
constexpr std::size_t kDumpLines = kPlaneBytes / kDumpLineBytes;  // 2400
// "%%", 8 address digits, 2 blanks, 8 groups of 4 digits with 7 blanks between, CR LF.
constexpr std::size_t kDumpLineLength = 2 + 8 + 2 + 8 * 4 + 7 + 2;
constexpr std::uint8_t kEndOfFile = 0x1A;

// The complete file: one line per 16 bytes, each ended by CR LF on every platform, then 0x1A.
std::vector<std::uint8_t> formatMakelogoDump(const Plane& plane);
