/*
 * Builds the whole boot logo file in memory and hands it to the common output code as a single
 * file.
 */
#include "formats/boot_logo_writer.h"

#include <string>

#include "formats/boot_logo_format.h"
#include "formats/file_kind.h"
#include "formats/plane_encoder.h"
#include "logo/logo_planes.h"
#include "platform/output_files.h"

ByteBuffer encodeBootLogo(const LogoPlanes& planes) {
  // The directory's space is reserved first and its entries filled in afterwards, since a plane's
  // length, and with it the next plane's offset, is known only once the plane is encoded.
  ByteBuffer file(kDirectoryBytes, 0);
  std::uint32_t offset = kDirectoryBytes;
  for (std::size_t n = 0; n < planes.planes.size(); ++n) {
    const auto length = static_cast<std::uint32_t>(encodePlane(planes.planes[n], file));
    writeU32(file, kDirectoryEntryBytes * n, offset);
    writeU32(file, kDirectoryEntryBytes * n + 4, length);
    offset += length;
  }
  return file;
}

int writeBootLogo(const LogoPlanes& planes, const char* baseName) {
  // Moved in: a braced list would copy the whole file.
  std::vector<OutputFile> files;
  files.push_back(
      {std::string(baseName) + extensionOf(FileKind::kBootLogo), encodeBootLogo(planes)});
  return writeOutputFiles(files) ? 1 : 0;
}
