/*
 * Unpacks one EXEPACK2 plane, packet by packet, until the end marker or the first defect. The low
 * two bits of a packet's first byte choose the handler, which checks that the packet's bytes are
 * present before it reads them and that its output fits before it writes it. A handler moves the
 * read position only when its packet is done, so a defect is reported at the packet's first byte.
 * The count of bytes written so far serves both as the write position and as the limit of how far
 * back a copy may reach.
 */
#include "formats/exepack2.h"

#include <utility>

namespace {

// Called for copy packets only, whose low two bits are 1 to 3, so the default is 3.
const char* copyKind(std::uint8_t first) {
  switch (first & 3) {
    case 1:
      return "short copy";
    case 2:
      return "middle copy";
    default:
      return "long copy";
  }
}

std::size_t tokenBytes(std::uint8_t first) {
  return (first & 3) == 3 ? 3 : 2;
}

// "1 byte", "2 bytes".
std::string bytesText(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// One copy packet's fields, once its token bytes are read.
struct CopyFields {
  std::size_t literals;  // bytes that follow the token and come out before the copy
  std::size_t length;
  std::size_t distance;  // 1 is the byte decoded last
};

// The caller must have made sure that tokenBytes bytes are present. The long token 0x47 0x21 0x00,
// for example, reads as 0x002147: 1 literal byte, length 5, distance 2.
CopyFields copyFields(const std::uint8_t* token) {
  const std::uint32_t word = token[0] | (std::uint32_t{token[1]} << 8);
  switch (token[0] & 3) {
    case 1:
      return {(word >> 2) & 3, ((word >> 4) & 7) + 3, word >> 7};
    case 2:
      return {0, ((word >> 2) & 3) + 3, word >> 4};
    default: {
      const std::uint32_t wide = word | (std::uint32_t{token[2]} << 16);
      return {(wide >> 2) & 0xF, (wide >> 6) & 0x3F, wide >> 12};
    }
  }
}

class Unpacker {
 public:
  Unpacker(const std::uint8_t* data, std::size_t begin, std::size_t end, const std::string& cutBy,
           Plane& plane)
      : data_(data), end_(end), cutBy_(cutBy), plane_(plane), p_(begin) {}

  UnpackedPlane run() {
    while (packet()) {
    }
    return result_;
  }

 private:
  // Decodes the packet at p_; false once the end marker or a defect ends the plane.
  bool packet() {
    // Each handler stays within end_, so p_ can meet it but not pass it, and this test makes the
    // read below valid.
    if (p_ == end_) return fail("no end marker before " + cutBy_);
    const std::uint8_t first = data_[p_];
    if ((first & 3) != 0) return copyPacket();
    // The low two bits are zero here, so the division gives the count exactly: 0x0C is 3 bytes,
    // 0xFC is 63.
    if (first != 0) return literalPacket(first / 4);
    return repeatPacket();
  }

  bool fail(std::string what) {
    result_.produced = filled_;
    result_.defectAt = p_;
    result_.defect = std::move(what);
    return false;
  }

  // Does not check the plane's end itself; each caller asks room() first.
  void put(std::uint8_t value) { setPlaneByte(plane_, filled_++, value); }

  // Whether `count` more bytes still fit the plane.
  bool room(std::size_t count) {
    // Written as a subtraction, which cannot wrap because filled_ stays at or below kPlaneBytes.
    // With 38250 bytes filled, a run of 150 fits and one of 151 does not.
    if (count <= kPlaneBytes - filled_) return true;
    return fail("the plane decodes to more than " + std::to_string(kPlaneBytes) +
                " bytes (this packet would end at byte " + std::to_string(filled_ + count) + ")");
  }

  bool repeatPacket() {
    if (end_ - p_ < 2) return fail("repeat packet or end marker cut off by " + cutBy_);
    const std::uint8_t count = data_[p_ + 1];
    // A plane that is still short is not a defect here; the caller compares produced with the size
    // it wants.
    if (count == 0) {
      result_.produced = filled_;
      result_.endMarker = p_;
      return false;
    }
    if (end_ - p_ < 3) return fail("repeat packet cut off by " + cutBy_);
    if (!room(count)) return false;
    for (std::size_t k = 0; k < count; ++k) put(data_[p_ + 2]);
    p_ += 3;
    return true;
  }

  bool literalPacket(std::size_t count) {
    // At least the first byte is present, so taking 1 off cannot wrap.
    if (end_ - p_ - 1 < count) {
      return fail("literal packet of " + std::to_string(count) + " bytes cut off by " + cutBy_ +
                  " (" + std::to_string(end_ - p_ - 1) + " present)");
    }
    if (!room(count)) return false;
    for (std::size_t k = 0; k < count; ++k) put(data_[p_ + 1 + k]);
    p_ += 1 + count;
    return true;
  }

  bool copyPacket() {
    const std::string kind = copyKind(data_[p_]);
    const std::size_t token = tokenBytes(data_[p_]);
    if (end_ - p_ < token) {
      return fail(kind + " packet cut off by " + cutBy_);
    }
    const CopyFields c = copyFields(data_ + p_);
    const std::size_t present = end_ - p_ - token;
    if (present < c.literals) {
      return fail(kind + " packet with " + std::to_string(c.literals) +
                  " literal bytes cut off by " + cutBy_ + " (" + std::to_string(present) +
                  " present)");
    }
    if (!room(c.literals)) return false;
    // Written before the distance is judged, because they belong to the copy's history: distance 1
    // names the last of them.
    for (std::size_t k = 0; k < c.literals; ++k) put(data_[p_ + token + k]);
    // A copy of no bytes names no byte, so its distance does not matter.
    if (c.length > 0) {
      if (c.distance == 0) {
        return fail("copy distance 0 names no byte (1 is the byte decoded last)");
      }
      if (c.distance > filled_) {
        return fail("copy from " + bytesText(c.distance) +
                    " back reaches before the start of the plane (" + bytesText(filled_) +
                    " decoded)");
      }
      if (!room(c.length)) return false;
      // Byte by byte, so that a copy overlapping its own output repeats it.
      for (std::size_t k = 0; k < c.length; ++k) put(planeByte(plane_, filled_ - c.distance));
    }
    // The copied bytes come from the plane, so only the token and its literal bytes are passed
    // over in the input.
    p_ += token + c.literals;
    return true;
  }

  const std::uint8_t* data_;
  std::size_t end_;
  // A reference, like plane_, so the caller's string must live until run() returns.
  const std::string& cutBy_;
  Plane& plane_;
  std::size_t p_;
  std::size_t filled_ = 0;
  UnpackedPlane result_;
};

}  // namespace

// Takes begin and end as positions within data, so the positions in the result count from the
// start of data too.
UnpackedPlane unpackPlane(const std::uint8_t* data, std::size_t begin, std::size_t end,
                          const std::string& cutBy, Plane& plane) {
  return Unpacker(data, begin, end, cutBy, plane).run();
}
