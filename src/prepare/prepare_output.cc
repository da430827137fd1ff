#include "prepare/prepare_output.h"

#include <cctype>
#include <memory>
#include <utility>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "logo/logo_planes.h"
#include "cli/output_name.h"
#include "convert/status_code.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_dump.h"

namespace {

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The extension of the name's last part in upper case, its dot included; "" for none.
std::string upperExtension(const std::string& name) {
  const std::string last = nameWithoutDirectory(name);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string::npos) return "";
  std::string extension = last.substr(dot);
  for (char& c : extension) c = upper(c);
  return extension;
}

// The alignment code tarnwick's /H and /V set for the letter.
std::uint8_t alignmentCode(char letter) {
  switch (letter) {
    case 'L':
      return kAlignLeft;
    case 'R':
      return kAlignRight;
    case 'T':
      return kAlignTop;
    case 'B':
      return kAlignBottom;
    default:
      return 0;
  }
}

// The converter's screen for the picture; null with tarnwick's reason when it refuses it.
std::unique_ptr<LogoPlanes> composeScreen(const std::vector<std::uint8_t>& bitmap,
                                          const PrepareOptions& options,
                                          const LogoPlacement& placement, std::string& error) {
  ByteStream stream(bitmap.data(), bitmap.size());
  const auto image = std::make_unique<BitmapImage>(stream);
  if (image->status() != status::kOk) {
    const char* message = statusMessage(image->status());
    error = message != nullptr ? message : "the prepared picture ends early";
    return nullptr;
  }
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, *image, options.background, alignmentCode(placement.horizontal),
              alignmentCode(placement.vertical), options.fullScreen ? 1 : 0);
  return planes;
}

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

PreparedOutput preparedOutputKind(const std::string& name) {
  const std::string extension = upperExtension(name);
  if (extension == ".BMP") return PreparedOutput::kBitmap;
  if (extension.empty() || extension == ".LGO") return PreparedOutput::kBootLogo;
  if (extension.size() == 4 && extension.compare(0, 3, ".VR") == 0 && extension[3] >= '0' &&
      extension[3] <= '3') {
    return PreparedOutput::kDumps;
  }
  return PreparedOutput::kUnknown;
}

bool parsePlacement(const std::string& text, const char* letters, char& placement) {
  if (text.size() != 1) return false;
  for (const char* c = letters; *c != '\0'; ++c) {
    if (upper(text[0]) == *c) {
      placement = *c;
      return true;
    }
  }
  return false;
}

std::vector<std::string> preparedOutputNames(PreparedOutput kind, const std::string& name) {
  if (kind != PreparedOutput::kDumps) return {name};
  const std::array<std::string, 4> names = dumpSetNames(name);
  return {names.begin(), names.end()};
}

bool buildPreparedOutput(PreparedOutput kind, const std::string& name,
                         std::vector<std::uint8_t> bitmap, const PrepareOptions& options,
                         const LogoPlacement& placement, std::vector<OutputFile>& files,
                         std::string& error) {
  files.clear();
  if (kind == PreparedOutput::kBitmap) {
    files.push_back({name, std::move(bitmap)});
    return true;
  }
  const std::unique_ptr<LogoPlanes> planes = composeScreen(bitmap, options, placement, error);
  if (!planes) return false;
  bitmap = {};
  if (kind == PreparedOutput::kBootLogo) {
    files.push_back({name, encodeBootLogo(*planes)});
    return true;
  }
  const std::vector<std::string> names = preparedOutputNames(kind, name);
  for (std::size_t n = 0; n < names.size(); ++n) {
    files.push_back({names[n], formatMakelogoDump(planes->planes[n])});
  }
  return true;
}

std::string tarnwickCommand(const std::string& bitmapName, const PrepareOptions& options,
                            const LogoPlacement& placement) {
  std::string command = "tarnwick " + commandWord(bitmapName);
  if (options.fullScreen) command += " /F";
  if (options.background != 0) command += " /B" + std::to_string(options.background);
  if (placement.horizontal != 0) command += std::string(" /H") + placement.horizontal;
  if (placement.vertical != 0) command += std::string(" /V") + placement.vertical;
  return command;
}
