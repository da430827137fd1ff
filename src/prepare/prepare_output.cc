#include "prepare/prepare_output.h"

#include <array>
#include <memory>
#include <utility>

#include "cli/output_name.h"
#include "formats/logo_files.h"
#include "logo/logo_planes.h"

bool preparedOutputKind(const std::string& name, FileKind& kind) {
  kind = fileKind(name);
  if (kind == FileKind::kNoExtension) kind = FileKind::kBootLogo;
  return kind != FileKind::kOther;
}

std::vector<std::string> preparedOutputNames(FileKind kind, const std::string& name) {
  if (kind != FileKind::kDump) return {name};
  const std::array<std::string, 4> names = dumpSetNames(name);
  return {names.begin(), names.end()};
}

bool buildPreparedOutput(FileKind kind, const std::string& name, std::vector<std::uint8_t> bitmap,
                         const PrepareOptions& options, std::vector<OutputFile>& files,
                         std::string& error) {
  files.clear();
  if (kind == FileKind::kBitmap) {
    files.push_back({name, std::move(bitmap)});
    return true;
  }
  LogoSettings settings = options;
  settings.dumps = kind == FileKind::kDump;
  const auto planes = std::make_unique<LogoPlanes>();
  LogoFiles contents;
  if (!makeLogo(bitmap.data(), bitmap.size(), settings, *planes, contents, error)) return false;
  bitmap = {};
  const std::vector<std::string> names = preparedOutputNames(kind, name);
  for (std::size_t n = 0; n < names.size(); ++n)
    files.push_back({names[n], std::move(contents[n])});
  return true;
}
