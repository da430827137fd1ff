// The boot logo's run-length code: literal packets of 1 to 63 bytes, repeat packets of 4 to 255
// copies, and an end marker, built in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "logo/logo_planes.h"

using ByteBuffer = std::vector<std::uint8_t>;

constexpr std::size_t kMaxLiteral = 63;
constexpr std::size_t kMaxRepeat = 255;

// Appends one encoded plane (its 38400 display-order bytes, then the end marker); returns the
// number of bytes appended.
std::size_t encodePlane(const Plane& plane, ByteBuffer& out);

// Appends the encoding of any byte sequence, end marker included; returns the bytes appended.
std::size_t encodeBytes(const std::uint8_t* bytes, std::size_t count, ByteBuffer& out);

// Appends the header 4 * n and the n bytes (1 to 63); returns n + 1.
std::size_t emitLiteral(ByteBuffer& out, const std::uint8_t* bytes, std::size_t n);

// Appends 0x00, n, v (n 4 to 255); returns 3.
std::size_t emitRepeat(ByteBuffer& out, std::size_t n, std::uint8_t v);

// Writes value lowest byte first over out[at] to out[at + 3]; returns 0, or -1 with nothing
// written when those bytes lie beyond the end.
int writeU32(ByteBuffer& out, std::size_t at, std::uint32_t value);
