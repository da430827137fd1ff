#include "formats/file_kind.h"

#include <cctype>
#include <cstddef>

namespace {

// The extension of the name's last part in lower case, its dot included; "" for none.
std::string lowerExtension(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

int dumpPlane(const std::string& name) {
  const std::string extension = lowerExtension(name);
  if (extension.size() != 4 || extension.compare(0, 3, ".vr") != 0) return -1;
  if (extension[3] < '0' || extension[3] > '3') return -1;
  return extension[3] - '0';
}

FileKind fileKind(const std::string& name) {
  const std::string extension = lowerExtension(name);
  if (extension.empty()) return FileKind::kNoExtension;
  if (extension == ".lgo") return FileKind::kBootLogo;
  if (extension == ".bmp") return FileKind::kBitmap;
  if (dumpPlane(name) >= 0) return FileKind::kDump;
  return FileKind::kOther;
}
