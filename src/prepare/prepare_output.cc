#include "prepare/prepare_output.h"

#include <array>
#include <cctype>
#include <memory>
#include <utility>

#include "cli/converter_options.h"
#include "cli/output_name.h"
#include "formats/logo_files.h"
#include "logo/logo_planes.h"
#include "screen_size.h"

namespace {

// A name as one word of a shell command line.
std::string commandWord(const std::string& name) {
  bool plain = !name.empty();
  for (const char c : name) {
    const bool safe = std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                      std::string("._-+,:=@%/\\").find(c) != std::string::npos;
    plain = plain && safe;
  }
  if (plain) return name;
#ifdef _WIN32
  return "\"" + name + "\"";
#else
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

}  // namespace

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

std::string writtenReport(FileKind kind, const std::vector<std::string>& names, PictureSize size,
                          const PrepareOptions& options) {
  const std::string picture = std::to_string(size.width) + "x" + std::to_string(size.height);
  const std::string onScreen = " (" + picture + " picture on " +
                               std::to_string(screen::logoLines(options.fullScreen)) + " lines).\n";
  if (kind == FileKind::kBitmap) {
    LogoSettings settings = options;
    settings.dumps = false;
    return "Wrote " + names[0] + " (" + picture + ").\nMake the boot logo of it with: " +
           converterCommand(commandWord(names[0]), settings, Spelling::kChanged) + "\n";
  }
  if (kind == FileKind::kDump) {
    return "Wrote the MAKELOGO dumps " + names[0] + " to " + names.back() + onScreen;
  }
  return "Wrote the boot logo " + names[0] + onScreen;
}
