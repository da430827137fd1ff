/*
 * Turns a boot logo file held in memory into four decoded planes, or into one defect that says
 * where and how the bytes go wrong. The directory is checked in full first, so the spans handed on
 * to plane decoding lie inside the file and follow each other without gaps. The planes are then
 * unpacked in order, and each must give exactly its 38400 bytes and end where its span ends. The
 * first check that fails ends the reading. The shape test at the end walks the directory on its
 * own and leaves the packets alone.
 */
#include "formats/boot_logo_reader.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "byte_order.h"
#include "formats/boot_logo_format.h"
#include "formats/exepack2.h"

namespace {

constexpr std::size_t kPlanes = 4;

// "1 byte follows", "2 bytes follow".
std::string bytesFollow(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " byte follows" : " bytes follow");
}

// Returns false in every case, so that a check can record its defect and leave in one statement.
bool fail(InputDefect& defect, int plane, std::size_t offset, std::string what,
          InputDefect::Damage damage = InputDefect::Damage::kGarbled) {
  defect = InputDefect::atOffset(plane, offset, std::move(what), damage);
  return false;
}

struct Span {
  // 64 bits wide although the file stores 32, so that offset plus length cannot wrap: 32 +
  // 4294967295 stays 4294967327 and is seen to pass the file's end.
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Checks the directory as the writer builds it: plane 0 right behind it, each plane right behind
// the one before, the file ending with plane 3.
bool readDirectory(const std::uint8_t* data, std::size_t size, std::array<Span, kPlanes>& spans,
                   InputDefect& defect) {
  if (size < kDirectoryBytes) {
    // The division names the first plane whose entry is incomplete: a file of 20 bytes gives 20 /
    // 8 = 2, one of 31 bytes gives 3.
    return fail(defect, static_cast<int>(size / kDirectoryEntryBytes), size,
                "the file ends inside the 32-byte directory", InputDefect::Damage::kCutShort);
  }
  std::uint64_t expected = kDirectoryBytes;
  for (std::size_t n = 0; n < kPlanes; ++n) {
    const int plane = static_cast<int>(n);
    Span& span = spans[n];
    const std::size_t entry = kDirectoryEntryBytes * n;
    span.offset = loadU32(data + entry);
    span.length = loadU32(data + entry + 4);
    // Tested before the chain, so that an offset past the file gets this message and not the one
    // about the expected offset.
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
                      std::to_string(size) + " bytes",
                  InputDefect::Damage::kCutShort);
    }
    expected = span.offset + span.length;
  }
  // Each span ended within the file, so expected is at most size here and the subtraction below
  // cannot wrap.
  if (expected != size) {
    return fail(defect, InputDefect::kNoPlane, static_cast<std::size_t>(expected),
                bytesFollow(size - expected) + " plane 3's data, where the file should end",
                InputDefect::Damage::kTrailing);
  }
  return true;
}

// Decodes the packets of one plane, which occupy exactly `span` of the file.
bool readPlane(const std::uint8_t* data, std::size_t size, const Span& span, int planeNumber,
               Plane& plane, InputDefect& defect) {
  const auto end = static_cast<std::size_t>(span.offset + span.length);
  // Behind a good directory plane 3 ends with the file. The string must outlive the unpacking,
  // which keeps only a reference to it.
  const std::string cutBy = end == size ? "the end of the file" : "the end of the plane's data";
  const UnpackedPlane unpacked =
      unpackPlane(data, static_cast<std::size_t>(span.offset), end, cutBy, plane);
  if (!unpacked.defect.empty()) {
    return fail(defect, planeNumber, unpacked.defectAt, unpacked.defect);
  }
  const std::size_t p = unpacked.endMarker;
  // A well-formed end marker can still come too early. The defect then points at the marker, where
  // more packets were due.
  if (unpacked.produced != kPlaneBytes) {
    return fail(defect, planeNumber, p,
                "the plane decodes to " + std::to_string(unpacked.produced) + " bytes instead of " +
                    std::to_string(kPlaneBytes));
  }
  // The unpacker saw both marker bytes inside the span, so p + 2 is at most end and the count of
  // bytes left over cannot wrap.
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

bool looksLikeBootLogo(const std::uint8_t* data, std::size_t size) {
  if (size < kDirectoryEntryBytes) return false;
  std::uint64_t expected = kDirectoryBytes;
  // Only entries that are wholly present are looked at: 20 bytes hold two, at 0 and 8, and the
  // four bytes behind them are ignored.
  for (std::size_t entry = 0; entry + kDirectoryEntryBytes <= std::min(size, kDirectoryBytes);
       entry += kDirectoryEntryBytes) {
    const std::uint32_t length = loadU32(data + entry + 4);
    // Even an empty plane has its end marker.
    if (loadU32(data + entry) != expected || length < 2) return false;
    expected += length;
  }
  return true;
}
