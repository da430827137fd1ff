/*
 * Formats all four planes in memory before one writeOutputFiles call, so that call receives the
 * complete set and can place all or none; its result becomes 1 or 0.
 */
#include "formats/makelogo_writer.h"

#include <string>
#include <vector>

#include "formats/file_kind.h"
#include "formats/makelogo_dump.h"
#include "logo/logo_planes.h"
#include "platform/output_files.h"

int writeMakelogoDumps(const LogoPlanes& planes, const char* baseName) {
  std::vector<OutputFile> files;
  for (std::size_t n = 0; n < planes.planes.size(); ++n) {
    const std::string name =
        std::string(baseName) + extensionOf(FileKind::kDump, static_cast<int>(n));
    files.push_back({name, formatMakelogoDump(planes.planes[n])});
  }
  return writeOutputFiles(files) ? 1 : 0;
}
