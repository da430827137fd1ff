#include "formats/plane_encoder.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "formats/boot_logo_format.h"

namespace {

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

// Literal packets for n bytes: 63 to a packet, then the rest.
std::size_t emitLiterals(PacketStream& stream, const std::uint8_t* bytes, std::size_t n) {
  std::size_t written = 0;
  while (n > 0) {
    const std::size_t chunk = std::min(n, kMaxLiteral);
    written += emitLiteral(stream, bytes, chunk);
    bytes += chunk;
    n -= chunk;
  }
  return written;
}

std::size_t emitEndMarker(PacketStream& stream) {
  std::uint8_t* marker = stream.claim(2);
  marker[0] = 0;
  marker[1] = 0;
  return 2;
}

}  // namespace

std::size_t emitLiteral(PacketStream& stream, const std::uint8_t* bytes, std::size_t n) {
  std::uint8_t* packet = stream.claim(n + 1);
  packet[0] = static_cast<std::uint8_t>(4 * n);
  std::memcpy(packet + 1, bytes, n);
  return n + 1;
}

std::size_t emitRepeat(PacketStream& stream, std::size_t n, std::uint8_t v) {
  std::uint8_t* packet = stream.claim(3);
  packet[0] = 0;
  packet[1] = static_cast<std::uint8_t>(n);
  packet[2] = v;
  return 3;
}

int writeU32(ByteBuffer& out, std::size_t at, std::uint32_t value) {
  if (at > out.size() || out.size() - at < 4) return -1;
  storeU32(out.data() + at, value);
  return 0;
}

// Equal bytes go out as repeat packets of up to 255 and, for a last piece shorter than 4, as
// literal bytes. Existing logos are built this way, byte for byte: a run longer than 255 is cut
// into full packets first, even where a different cut would save bytes. Literal bytes wait until
// a repeat packet or the end and then go out 63 to a packet, so they are always one stretch of
// the input.
std::size_t encodeBytes(const std::uint8_t* bytes, std::size_t count, ByteBuffer& out) {
  PacketStream packets(out);
  std::size_t written = 0;
  std::size_t literalStart = 0;
  for (std::size_t i = 0; i < count;) {
    const std::size_t end = runEnd(bytes, i, count);
    std::size_t length = end - i;
    if (length >= kMinRepeat) {
      written += emitLiterals(packets, bytes + literalStart, i - literalStart);
      for (; length >= kMaxRepeat; length -= kMaxRepeat) {
        written += emitRepeat(packets, kMaxRepeat, bytes[i]);
      }
      if (length >= kMinRepeat) {
        written += emitRepeat(packets, length, bytes[i]);
        length = 0;
      }
      literalStart = end - length;
    }
    i = end;
  }
  written += emitLiterals(packets, bytes + literalStart, count - literalStart);
  return written + emitEndMarker(packets);
}

std::size_t encodePlane(const Plane& plane, ByteBuffer& out) {
  std::array<std::uint8_t, kPlaneBytes> display;
  for (std::size_t w = 0; w < kPlaneWords; ++w) {
    display[2 * w] = static_cast<std::uint8_t>(plane[w] >> 8);
    display[2 * w + 1] = static_cast<std::uint8_t>(plane[w] & 0xFF);
  }
  return encodeBytes(display.data(), display.size(), out);
}
