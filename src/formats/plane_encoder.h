// The boot logo's run-length code (boot_logo_format.h), built in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logo/logo_planes.h"

using ByteBuffer = std::vector<std::uint8_t>;

// Where the encoder's packets go: gathered in a block of its own and appended to the buffer when
// the block is full, since a capacity check per byte, as push_back makes, costs more than
// finding the runs. Whatever is still in the block is appended by flush() or at the end.
class PacketStream {
 public:
  explicit PacketStream(ByteBuffer& out) : out_(out) {}
  PacketStream(const PacketStream&) = delete;
  PacketStream& operator=(const PacketStream&) = delete;
  ~PacketStream() { flush(); }

  // Room for n bytes (at most the block's size), to be filled before the next call.
  std::uint8_t* claim(std::size_t n) {
    if (block_.size() - used_ < n) flush();
    std::uint8_t* room = block_.data() + used_;
    used_ += n;
    return room;
  }

  void flush() {
    out_.insert(out_.end(), block_.data(), block_.data() + used_);
    used_ = 0;
  }

 private:
  ByteBuffer& out_;
  std::array<std::uint8_t, 4096> block_;
  std::size_t used_ = 0;
};

// Appends one encoded plane (its 38400 display-order bytes, then the end marker); returns the
// number of bytes appended.
std::size_t encodePlane(const Plane& plane, ByteBuffer& out);

// Appends the encoding of any byte sequence, end marker included; returns the bytes appended.
std::size_t encodeBytes(const std::uint8_t* bytes, std::size_t count, ByteBuffer& out);

// Writes the header 4 * n and the n bytes (1 to 63); returns n + 1.
std::size_t emitLiteral(PacketStream& stream, const std::uint8_t* bytes, std::size_t n);

// Writes 0x00, n, v (n 4 to 255); returns 3.
std::size_t emitRepeat(PacketStream& stream, std::size_t n, std::uint8_t v);

// Writes value lowest byte first over out[at] to out[at + 3]; returns 0, or -1 with nothing
// written when those bytes lie beyond the end.
int writeU32(ByteBuffer& out, std::size_t at, std::uint32_t value);
