// Test-only: reads the boot logo's packets back, independently of the encoder, and checks that
// every packet is one the boot display accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedPlane {
  std::vector<std::uint8_t> bytes;
  std::size_t consumed = 0;  // encoded bytes up to and including the end marker
  std::string error;         // empty when the stream was well formed
};

inline DecodedPlane decodePlane(const std::uint8_t* data, std::size_t size) {
  DecodedPlane result;
  std::size_t p = 0;
  auto fail = [&](const std::string& why) {
    result.error = why + " at offset " + std::to_string(p);
    return result;
  };
  for (;;) {
    if (p >= size) return fail("no end marker");
    const std::uint8_t header = data[p];
    if (header == 0) {
      if (p + 1 >= size) return fail("cut repeat packet");
      const std::uint8_t count = data[p + 1];
      if (count == 0) {
        result.consumed = p + 2;
        return result;
      }
      if (count < 4) return fail("repeat shorter than 4");
      if (p + 2 >= size) return fail("cut repeat packet");
      result.bytes.insert(result.bytes.end(), count, data[p + 2]);
      p += 3;
      continue;
    }
    if (header % 4 != 0 || header > 4 * 63) return fail("bad literal header");
    const std::size_t count = header / 4;
    if (size - p - 1 < count) return fail("cut literal packet");
    result.bytes.insert(result.bytes.end(), data + p + 1, data + p + 1 + count);
    p += 1 + count;
  }
}
