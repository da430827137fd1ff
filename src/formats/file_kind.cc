/*
 * Classifies a file name by comparing its lower-cased extension with what extensionOf returns, so
 * the spellings for writing and for recognising come from one switch.
 */
#include "formats/file_kind.h"

#include <cctype>
#include <cstddef>

namespace {

// The extension of the name's last part in lower case, its dot included; "" for none.
std::string lowerExtension(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: "my.d/OS2LOGO" has its dot at 2 and its
  // slash at 4, hence no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = name.substr(dot);
  // tolower is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the inner cast.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

std::string extensionOf(FileKind kind, int plane) {
  switch (kind) {
    case FileKind::kBootLogo:
      return ".lgo";
    case FileKind::kBitmap:
      return ".bmp";
    case FileKind::kDump:
      if (plane >= 0 && plane <= 3) return ".vr" + std::to_string(plane);
      break;
    case FileKind::kNoExtension:
    case FileKind::kOther:
      break;
  }
  return "";
}

int dumpPlane(const std::string& name) {
  const std::string extension = lowerExtension(name);
  for (int plane = 0; plane <= 3; ++plane) {
    if (extension == extensionOf(FileKind::kDump, plane)) return plane;
  }
  return -1;
}

FileKind fileKind(const std::string& name) {
  const std::string extension = lowerExtension(name);
  if (extension.empty()) return FileKind::kNoExtension;
  if (extension == extensionOf(FileKind::kBootLogo)) return FileKind::kBootLogo;
  if (extension == extensionOf(FileKind::kBitmap)) return FileKind::kBitmap;
  if (dumpPlane(name) >= 0) return FileKind::kDump;
  return FileKind::kOther;
}
