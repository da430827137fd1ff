#include "writers/plane_encoder.h"

#include <array>

namespace {

// Literal bytes waiting for the next packet; flushed the moment it holds 63.
class LiteralBuffer {
 public:
  explicit LiteralBuffer(ByteBuffer& out) : out_(out) {}

  std::size_t append(std::uint8_t value) {
    bytes_[size_++] = value;
    return size_ == bytes_.size() ? flush() : 0;
  }

  std::size_t flush() {
    if (size_ == 0) return 0;
    const std::size_t written = emitLiteral(out_, bytes_.data(), size_);
    size_ = 0;
    return written;
  }

  bool empty() const { return size_ == 0; }

 private:
  ByteBuffer& out_;
  std::array<std::uint8_t, kMaxLiteral> bytes_{};
  std::size_t size_ = 0;
};

// Short runs are cheaper as literal bytes than as a 3-byte repeat packet.
std::size_t endRun(ByteBuffer& out, LiteralBuffer& literal, std::uint8_t value, std::size_t run) {
  if (run >= 4) return emitRepeat(out, run, value);
  std::size_t written = 0;
  for (std::size_t k = 0; k < run; ++k) written += literal.append(value);
  return written;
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

std::size_t encodeBytes(const std::uint8_t* bytes, std::size_t count, ByteBuffer& out) {
  std::size_t written = 0;
  LiteralBuffer literal(out);
  bool runPending = count > 0;
  std::uint8_t prev = count > 0 ? bytes[0] : 0;
  std::size_t run = 1;
  for (std::size_t i = 1; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (b != prev) {
      written += endRun(out, literal, prev, run);
      prev = b;
      run = 1;
      continue;
    }
    ++run;
    if (run == kMaxRepeat) {
      written += emitRepeat(out, run, prev);
      // Existing logos are built this way, byte for byte: the byte after a full run opens a run
      // of its own, even when it repeats the value.
      if (i + 1 == count) {
        runPending = false;
        break;
      }
      ++i;
      prev = bytes[i];
      run = 1;
    } else if (run >= 4 && !literal.empty()) {
      written += literal.flush();
    }
  }
  if (runPending) written += endRun(out, literal, prev, run);
  written += literal.flush();
  out.push_back(0);
  out.push_back(0);
  return written + 2;
}

std::size_t encodePlane(const Plane& plane, ByteBuffer& out) {
  std::array<std::uint8_t, kPlaneBytes> display{};
  for (std::size_t k = 0; k < kPlaneBytes; ++k) display[k] = planeByte(plane, k);
  return encodeBytes(display.data(), display.size(), out);
}
