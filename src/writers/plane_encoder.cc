#include "writers/plane_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Worst case of the code: all literal, one header byte per 63, plus the end marker. A repeat
// packet never costs more than the four or more bytes it stands for, and the one extra header it
// can cause by cutting a literal short is paid for by its own saving.
std::size_t maxEncodedSize(std::size_t count) {
  return count + count / kMaxLiteral + 3;
}

// Where the run of bytes equal to bytes[i] ends. Most runs in a picture are either one byte or
// long, so the first byte is checked alone and long runs eight bytes at a time.
std::size_t runEnd(const std::uint8_t* bytes, std::size_t i, std::size_t count) {
  const std::uint8_t value = bytes[i];
  std::size_t j = i + 1;
  if (j == count || bytes[j] != value) return j;
  const std::uint64_t eight = 0x0101010101010101ull * value;
  for (; count - j >= 8; j += 8) {
    std::uint64_t next = 0;
    std::memcpy(&next, bytes + j, 8);
    if (next != eight) break;
  }
  while (j < count && bytes[j] == value) ++j;
  return j;
}

// Appends the literal packets for n pending bytes: 63 to a packet, then the rest.
void emitLiterals(ByteBuffer& out, const std::uint8_t* bytes, std::size_t n) {
  for (; n > kMaxLiteral; n -= kMaxLiteral, bytes += kMaxLiteral) {
    emitLiteral(out, bytes, kMaxLiteral);
  }
  if (n > 0) emitLiteral(out, bytes, n);
}

}  // namespace

std::size_t emitLiteral(ByteBuffer& out, const std::uint8_t* bytes, std::size_t n) {
  out.push_back(static_cast<std::uint8_t>(4 * n));
  out.insert(out.end(), bytes, bytes + n);
  return n + 1;
}

std::size_t emitRepeat(ByteBuffer& out, std::size_t n, std::uint8_t v) {
  out.push_back(0);
  out.push_back(static_cast<std::uint8_t>(n));
  out.push_back(v);
  return 3;
}

int writeU32(ByteBuffer& out, std::size_t at, std::uint32_t value) {
  if (at > out.size() || out.size() - at < 4) return -1;
  for (std::size_t k = 0; k < 4; ++k) {
    out[at + k] = static_cast<std::uint8_t>((value >> (8 * k)) & 0xFF);
  }
  return 0;
}

// Equal bytes go out as repeat packets of up to 255 and, for a last piece shorter than 4, as
// literal bytes. Existing logos are built this way, byte for byte: a run longer than 255 is cut
// into full packets first, even where a different cut would save bytes. Literal bytes wait until
// a repeat packet or the end and then go out 63 to a packet, so they are always one stretch of
// the input.
std::size_t encodeBytes(const std::uint8_t* bytes, std::size_t count, ByteBuffer& out) {
  const std::size_t start = out.size();
  const std::size_t needed = start + maxEncodedSize(count);
  if (out.capacity() < needed) out.reserve(std::max(needed, 2 * out.capacity()));
  std::size_t literalStart = 0;
  for (std::size_t i = 0; i < count;) {
    const std::size_t end = runEnd(bytes, i, count);
    std::size_t length = end - i;
    if (length >= 4) {
      emitLiterals(out, bytes + literalStart, i - literalStart);
      for (; length >= kMaxRepeat; length -= kMaxRepeat) emitRepeat(out, kMaxRepeat, bytes[i]);
      if (length >= 4) {
        emitRepeat(out, length, bytes[i]);
        length = 0;
      }
      literalStart = end - length;
    }
    i = end;
  }
  emitLiterals(out, bytes + literalStart, count - literalStart);
  out.push_back(0);
  out.push_back(0);
  return out.size() - start;
}

std::size_t encodePlane(const Plane& plane, ByteBuffer& out) {
  std::array<std::uint8_t, kPlaneBytes> display;
  for (std::size_t w = 0; w < kPlaneWords; ++w) {
    display[2 * w] = static_cast<std::uint8_t>(plane[w] >> 8);
    display[2 * w + 1] = static_cast<std::uint8_t>(plane[w] & 0xFF);
  }
  return encodeBytes(display.data(), display.size(), out);
}
