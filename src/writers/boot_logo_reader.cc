#include "writers/boot_logo_reader.h"

#include <array>
#include <string>
#include <utility>

#include "byte_order.h"
#include "hex.h"
#include "writers/boot_logo_format.h"

namespace {

constexpr std::size_t kPlanes = 4;

// "1 byte follows", "2 bytes follow".
std::string bytesFollow(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " byte follows" : " bytes follow");
}

bool fail(InputDefect& defect, int plane, std::size_t offset, std::string what) {
  defect = InputDefect::atOffset(plane, offset, std::move(what));
  return false;
}

struct Span {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Checks the directory as the writer builds it: plane 0 right behind it, each plane right behind
// the one before, the file ending with plane 3.
bool readDirectory(const std::uint8_t* data, std::size_t size, std::array<Span, kPlanes>& spans,
                   InputDefect& defect) {
  if (size < kDirectoryBytes) {
    return fail(defect, static_cast<int>(size / kDirectoryEntryBytes), size,
                "the file ends inside the 32-byte directory");
  }
  std::uint64_t expected = kDirectoryBytes;
  for (std::size_t n = 0; n < kPlanes; ++n) {
    const int plane = static_cast<int>(n);
    Span& span = spans[n];
    const std::size_t entry = kDirectoryEntryBytes * n;
    span.offset = loadU32(data + entry);
    span.length = loadU32(data + entry + 4);
    if (span.offset > size) {
      return fail(defect, plane, entry,
                  "data offset " + std::to_string(span.offset) + " lies outside the file of " +
                      std::to_string(size) + " bytes");
    }
    if (span.offset != expected) {
      return fail(defect, plane, entry,
                  "data offset " + std::to_string(span.offset) + " should be " +
                      std::to_string(expected) +
                      (n == 0 ? " (right after the directory)"
                              : " (the previous plane's offset plus its length)"));
    }
    if (span.offset + span.length > size) {
      return fail(defect, plane, entry + 4,
                  "data of " + std::to_string(span.length) + " bytes from offset " +
                      std::to_string(span.offset) + " runs past the end of the file of " +
                      std::to_string(size) + " bytes");
    }
    expected = span.offset + span.length;
  }
  if (expected != size) {
    return fail(defect, InputDefect::kNoPlane, static_cast<std::size_t>(expected),
                bytesFollow(size - expected) + " plane 3's data, where the file should end");
  }
  return true;
}

// Decodes the packets of one plane, which occupy exactly `span` of the file.
bool readPlane(const std::uint8_t* data, std::size_t size, const Span& span, int planeNumber,
               Plane& plane, InputDefect& defect) {
  const auto end = static_cast<std::size_t>(span.offset + span.length);
  const std::string cutBy = end == size ? "the end of the file" : "the end of the plane's data";
  std::size_t filled = 0;  // display-order bytes decoded so far
  std::size_t p = static_cast<std::size_t>(span.offset);
  auto append = [&](std::size_t count, const std::uint8_t* from, std::uint8_t value) {
    if (count > kPlaneBytes - filled) {
      return fail(defect, planeNumber, p,
                  "the plane decodes to more than " + std::to_string(kPlaneBytes) +
                      " bytes (this packet would end at byte " + std::to_string(filled + count) +
                      ")");
    }
    for (std::size_t k = 0; k < count; ++k) {
      setPlaneByte(plane, filled + k, from != nullptr ? from[k] : value);
    }
    filled += count;
    return true;
  };
  for (;;) {
    if (p == end) {
      return fail(defect, planeNumber, p, "no end marker before " + cutBy);
    }
    const std::uint8_t header = data[p];
    if (header == 0) {
      if (end - p < 2) {
        return fail(defect, planeNumber, p, "repeat packet or end marker cut off by " + cutBy);
      }
      const std::uint8_t count = data[p + 1];
      if (count == 0) break;
      if (end - p < 3) return fail(defect, planeNumber, p, "repeat packet cut off by " + cutBy);
      if (!append(count, nullptr, data[p + 2])) return false;
      p += 3;
      continue;
    }
    if (header % 4 != 0) {
      return fail(defect, planeNumber, p,
                  "literal header 0x" + hexText(header, 2) + " is not a multiple of 4");
    }
    const std::size_t count = header / 4;
    if (end - p - 1 < count) {
      return fail(defect, planeNumber, p,
                  "literal packet of " + std::to_string(count) + " bytes cut off by " + cutBy +
                      " (" + std::to_string(end - p - 1) + " present)");
    }
    if (!append(count, data + p + 1, 0)) return false;
    p += 1 + count;
  }
  if (filled != kPlaneBytes) {
    return fail(defect, planeNumber, p,
                "the plane decodes to " + std::to_string(filled) + " bytes instead of " +
                    std::to_string(kPlaneBytes));
  }
  if (p + 2 != end) {
    return fail(defect, planeNumber, p + 2,
                bytesFollow(end - p - 2) + " the end marker within the plane's data");
  }
  return true;
}

}  // namespace

bool readBootLogo(const std::uint8_t* data, std::size_t size, LogoPlanes& planes,
                  InputDefect& defect) {
  std::array<Span, kPlanes> spans;
  if (!readDirectory(data, size, spans, defect)) return false;
  for (std::size_t n = 0; n < kPlanes; ++n) {
    if (!readPlane(data, size, spans[n], static_cast<int>(n), planes.planes[n], defect)) {
      return false;
    }
  }
  markReadBack(planes);
  return true;
}
