// Lowercase hexadecimal digits, the only kind the logo formats and their messages use.
#pragma once

#include <cstdint>
#include <string>

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes the low `digits` digits of value, most significant first; returns the end.
inline char* putHex(char* out, std::uint32_t value, int digits) {
  for (int k = digits - 1; k >= 0; --k) {
    out[k] = kHexDigits[value & 0xF];
    value >>= 4;
  }
  return out + digits;
}

inline std::string hexText(std::uint32_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  putHex(&text[0], value, digits);
  return text;
}

// The value of a lowercase digit, or -1 for any other byte.
inline int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
