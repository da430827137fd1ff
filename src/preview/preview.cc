#include "preview/preview.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "bitmap/palette_bitmap.h"
#include "cli/converter_options.h"
#include "cli/out_of_memory.h"
#include "cli/output_name.h"
#include "cli/usage.h"
#include "formats/boot_logo_reader.h"
#include "formats/makelogo_reader.h"
#include "platform/file_handle.h"
#include "platform/output_files.h"
#include "platform/platform_files.h"

namespace {

constexpr std::size_t kRowBytes = kScreenWidth / 2;  // two pixels a byte, already a multiple of 4
constexpr std::size_t kPixelBytes = kRowBytes * kScreenLines;

// Bit 7 - j of a plane byte moved to bit 28 - 4 j: each pixel's bit at the foot of its nibble.
constexpr std::array<std::uint32_t, 256> makeNibbleSpread() {
  std::array<std::uint32_t, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    for (int j = 0; j < 8; ++j) {
      if (((byte >> (7 - j)) & 1u) != 0) table[byte] |= std::uint32_t{1} << (28 - 4 * j);
    }
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kNibbleSpread = makeNibbleSpread();

constexpr const char* kStandardOutputName = "-";

constexpr const char* kUsage =
    "Usage: tarnwick-preview INPUT [OUTPUT]\n"
    "\n"
    "Writes the screen that a boot logo shows as a 640x480 16-colour BMP picture.\n"
    "INPUT is a .lgo boot logo file, or one of the MAKELOGO dumps .vr0 to .vr3, in\n"
    "which case all four dumps with the same base name are read. A boot logo is also\n"
    "recognised by its content, under any other name, such as OS2LOGO copied from\n"
    "the boot drive. OUTPUT defaults to the input's name without directory and\n"
    "extension, followed by -preview.bmp, in the current directory; - writes it to\n"
    "standard output. An output that is the same file as an input is refused.\n"
    "\n"
    "Exit statuses: 0 picture written, 1 usage error, 2 input cannot be opened or\n"
    "read, 3 picture cannot be written, 4 defective input, 5 out of memory.\n"
    "\n"
    "--version shows the program's version.\n";

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The extension in lower case: the last four characters when they start with a dot.
std::string lowerExtension(const std::string& name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return "";
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) c = lower(c);
  return extension;
}

std::string systemReason() {
  return lastSystemError().message();
}

// Reads a whole input file, but no more than one byte beyond kMaxInputBytes, so that an endless
// stream cannot hold the program. Prints the failure and returns its status.
int readUpToLimit(const std::string& name, std::vector<std::uint8_t>& bytes) {
  errno = 0;
  const FilePointer file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    std::fprintf(stderr, "Error opening %s: %s\n", name.c_str(), systemReason().c_str());
    return exit_status::kUnreadable;
  }
  // Grown as the file is read, so a small logo costs its own size, not the whole limit.
  bytes.clear();
  std::array<std::uint8_t, 64 * 1024> chunk;
  errno = 0;
  while (bytes.size() <= kMaxInputBytes) {
    const std::size_t wanted = std::min(chunk.size(), kMaxInputBytes + 1 - bytes.size());
    const std::size_t got = std::fread(chunk.data(), 1, wanted, file.get());
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  if (std::ferror(file.get()) != 0) {
    std::fprintf(stderr, "Error reading %s: %s\n", name.c_str(), systemReason().c_str());
    return exit_status::kUnreadable;
  }
  return exit_status::kOk;
}

// As readUpToLimit, and a file beyond the limit is a defect.
int readInputFile(const std::string& name, std::vector<std::uint8_t>& bytes) {
  if (const int status = readUpToLimit(name, bytes); status != exit_status::kOk) return status;
  if (bytes.size() > kMaxInputBytes) {
    std::fprintf(stderr,
                 "Error in %s: byte offset %s: the file is larger than any boot logo or plane "
                 "dump\n",
                 name.c_str(), std::to_string(kMaxInputBytes).c_str());
    return exit_status::kDefective;
  }
  return exit_status::kOk;
}

int reportDefect(const std::string& name, const InputDefect& defect) {
  std::fprintf(stderr, "Error in %s: %s\n", name.c_str(), describeDefect(defect).c_str());
  return exit_status::kDefective;
}

int decodeBootLogo(const std::string& name, const std::vector<std::uint8_t>& bytes,
                   LogoPlanes& planes) {
  InputDefect defect;
  if (!readBootLogo(bytes.data(), bytes.size(), planes, defect)) return reportDefect(name, defect);
  return exit_status::kOk;
}

int loadBootLogo(const std::string& name, LogoPlanes& planes) {
  std::vector<std::uint8_t> bytes;
  if (const int status = readInputFile(name, bytes); status != exit_status::kOk) return status;
  return decodeBootLogo(name, bytes, planes);
}

int loadDumps(const std::string& anyDump, LogoPlanes& planes) {
  const std::array<std::string, 4> names = dumpSetNames(anyDump);
  const SettledDirectory settled(names[0]);
  std::array<std::vector<std::uint8_t>, 4> dumps;
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (const int status = readInputFile(names[n], dumps[n]); status != exit_status::kOk)
      return status;
  }
  InputDefect defect;
  if (!readMakelogoDumps(dumps, planes, defect)) {
    return reportDefect(names[static_cast<std::size_t>(defect.plane)], defect);
  }
  return exit_status::kOk;
}

constexpr const char* kProgram = "tarnwick-preview";

int usageError(const std::string& why) {
  return ::usageError(kProgram, why);
}

// A name that does not tell, such as OS2LOGO from the boot drive: a boot logo if its directory
// says so, anything else a usage error as before.
int loadByContent(const std::string& name, LogoPlanes& planes) {
  std::vector<std::uint8_t> bytes;
  if (const int status = readUpToLimit(name, bytes); status != exit_status::kOk) return status;
  if (bytes.size() > kMaxInputBytes || !looksLikeBootLogo(bytes.data(), bytes.size())) {
    return usageError(name + " is neither a .lgo file nor a .vr0 to .vr3 dump");
  }
  return decodeBootLogo(name, bytes, planes);
}

}  // namespace

std::vector<std::uint8_t> renderPreview(const LogoPlanes& planes) {
  std::vector<std::uint8_t> out;
  out.reserve(kPaletteBitmapDataOffset + kPixelBytes);
  // No resolution: the boot screen's pixels are not square.
  appendPaletteBitmapHead(out, kScreenWidth, kScreenLines, static_cast<std::uint32_t>(kPixelBytes),
                          0);

  for (std::size_t line = kScreenLines; line-- > 0;) {
    const std::size_t first = line * (kScreenWidth / 8);
    for (std::size_t k = first; k < first + kScreenWidth / 8; ++k) {
      // Eight pixels, one nibble each, leftmost in the high nibble of the first byte.
      std::uint32_t pixels = 0;
      for (std::size_t n = 0; n < 4; ++n) {
        pixels |= kNibbleSpread[planeByte(planes.planes[n], k)] << n;
      }
      for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(pixels >> shift));
      }
    }
  }
  return out;
}

PreviewInput previewInputKind(const std::string& name) {
  const std::string extension = lowerExtension(name);
  if (extension == ".lgo") return PreviewInput::kBootLogo;
  if (extension.size() == 4 && extension.compare(0, 3, ".vr") == 0 && extension[3] >= '0' &&
      extension[3] <= '3') {
    return PreviewInput::kDumps;
  }
  return PreviewInput::kUnknown;
}

int loadPreviewInput(const std::string& input, LogoPlanes& planes) {
  switch (previewInputKind(input)) {
    case PreviewInput::kBootLogo:
      return loadBootLogo(input, planes);
    case PreviewInput::kDumps:
      return loadDumps(input, planes);
    case PreviewInput::kUnknown:
      break;
  }
  return loadByContent(input, planes);
}

std::vector<std::string> previewInputNames(const std::string& input) {
  switch (previewInputKind(input)) {
    case PreviewInput::kBootLogo:
    case PreviewInput::kUnknown:
      break;
    case PreviewInput::kDumps: {
      const std::array<std::string, 4> names = dumpSetNames(input);
      return {names.begin(), names.end()};
    }
  }
  return {input};
}

const char* previewUsageText() {
  return kUsage;
}

namespace {

int runPreviewSteps(int argc, const char* const* argv) {
  bool help = argc < 2;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    help = help || argument == "-h" || argument == "--help";
    version = version || argument == "--version";
  }
  if (help) {
    std::printf("%s", kUsage);
    return exit_status::kOk;
  }
  if (version) {
    printVersion(kProgram);
    return exit_status::kOk;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.size() > 1 && argument[0] == '-') return usageError("unknown option " + argument);
    if (refuseConverterOption(CompanionProgram::kPreview, argument)) {
      return exit_status::kUsageError;
    }
  }
  if (argc > 3) return usageError("too many arguments");

  const std::string input = argv[1];
  const std::string output =
      argc == 3 ? argv[2] : defaultOutputName(input, "-preview.bmp", LeadingDot::kExtension);
  const bool toStandardOutput = output == kStandardOutputName;
  if (!toStandardOutput) {
    // Replacing an input would destroy the very logo the picture shows.
    for (const std::string& name : previewInputNames(input)) {
      if (sameFile(output.c_str(), name.c_str())) {
        return usageError(output + " is the same file as the input " + name);
      }
    }
  }
  const auto planes = std::make_unique<LogoPlanes>();
  if (const int status = loadPreviewInput(input, *planes); status != exit_status::kOk)
    return status;
  if (toStandardOutput) {
    return writeToStandardOutput(renderPreview(*planes)) ? exit_status::kOk
                                                         : exit_status::kWriteFailed;
  }
  const bool quiet = isStandardStream(StandardStream::kOutput, output.c_str());
  if (!writeOutputFiles({{output, renderPreview(*planes)}})) return exit_status::kWriteFailed;
  if (!quiet) std::printf("Wrote %s.\n", output.c_str());
  return exit_status::kOk;
}

}  // namespace

int runPreview(int argc, const char* const* argv) {
  const OutOfMemoryReport outOfMemory;
  return runPreviewSteps(argc, argv);
}
