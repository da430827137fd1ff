// Little-endian numbers, lowest byte first, as the bitmap and both logo formats store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Put together from byte values rather than by copying memory, so the result is the same on a host
// of either byte order and p need not be aligned: the bytes 34 12 give 0x1234.
inline std::uint16_t loadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t loadU32(const std::uint8_t* p) {
  // The upper half is widened before the shift; left as 16 bits it would become a signed int, and
  // a half of 0x8000 or more would be shifted into its sign bit.
  return static_cast<std::uint32_t>(loadU16(p)) | static_cast<std::uint32_t>(loadU16(p + 2)) << 16;
}

inline void storeU16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void storeU32(std::uint8_t* p, std::uint32_t value) {
  storeU16(p, static_cast<std::uint16_t>(value & 0xFFFF));
  storeU16(p + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void appendU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.resize(out.size() + 2);
  // The address is taken after the resize, which may have moved the buffer.
  storeU16(out.data() + out.size() - 2, value);
}

inline void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  storeU32(out.data() + out.size() - 4, value);
}

// The same at a position inside a buffer, which must hold those bytes.
inline std::uint16_t loadU16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return loadU16(bytes.data() + at);
}

inline std::uint32_t loadU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return loadU32(bytes.data() + at);
}

inline void storeU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  storeU16(bytes.data() + at, value);
}

inline void storeU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  storeU32(bytes.data() + at, value);
}
