// One plane as MAKELOGO reads it: a word dump of VGA video memory from 0xA0000, written by
// writeMakelogoDumps and read back by the preview.
//
// A dump is 2400 lines, one for each 16 display-order bytes of the plane (planeByte), then the
// single byte 0x1A. Each line ends in CR LF on every platform and reads
//
//   %%000a0010  00ff 0000 0000 0000 0000 0000 0000 0000
//
// two percent signs; the address 0xA0000 + 16 * line (from 0) in 8 digits; two blanks; then 8
// groups of 4 digits, one blank before each but the first: group m is the little-endian word at
// address + 2m, so it prints display byte 2m + 1 before byte 2m. Digits are lowercase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "logo/logo_planes.h"

constexpr std::uint32_t kVideoBase = 0xA0000;
constexpr std::size_t kDumpLineBytes = 16;
constexpr std::size_t kDumpLines = kPlaneBytes / kDumpLineBytes;  // 2400
// One line without its CR LF: '%' itself, 'x' a hexadecimal digit, ' ' a blank.
constexpr char kDumpLinePattern[] = "%%xxxxxxxx  xxxx xxxx xxxx xxxx xxxx xxxx xxxx xxxx";
constexpr std::size_t kDumpLineLength = sizeof(kDumpLinePattern) - 1 + 2;  // CR LF included
constexpr std::uint8_t kDumpEndMark = 0x1A;

// The complete file.
std::vector<std::uint8_t> formatMakelogoDump(const Plane& plane);
