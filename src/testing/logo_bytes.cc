/*
 * Assembles byte sequences in memory for tests, with logoFile laying out the directory itself
 * instead of calling the writer.
 */
#include "testing/logo_bytes.h"

#include "byte_order.h"
#include "formats/boot_logo_format.h"

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes displayBytes(const Plane& plane) {
  Bytes out;
  for (std::size_t k = 0; k < kPlaneBytes; ++k) out.push_back(planeByte(plane, k));
  return out;
}

Bytes logoFile(const std::array<Bytes, 4>& planes) {
  Bytes file(kDirectoryBytes, 0);
  auto offset = static_cast<std::uint32_t>(kDirectoryBytes);
  for (std::size_t n = 0; n < planes.size(); ++n) {
    const auto length = static_cast<std::uint32_t>(planes[n].size());
    storeU32(file, kDirectoryEntryBytes * n, offset);
    storeU32(file, kDirectoryEntryBytes * n + 4, length);
    // Each plane starts where the one before it ends: lengths 2, 3, 2 and 2 give offsets of the
    // directory size plus 0, 2, 5 and 7.
    offset += length;
    file.insert(file.end(), planes[n].begin(), planes[n].end());
  }
  return file;
}
