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
#include "cli/failure.h"
#include "cli/out_of_memory.h"
#include "cli/output_name.h"
#include "cli/usage.h"
#include "formats/boot_logo_reader.h"
#include "formats/file_kind.h"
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

std::string usageText() {
  return "Usage: tarnwick-preview INPUT [OUTPUT]\n"
         "\n"
         "Writes the screen that a boot logo shows as a 640x480 16-colour BMP picture.\n"
         "INPUT is a .lgo boot logo file, or one of the MAKELOGO dumps .vr0 to .vr3, in\n"
         "which case all four dumps with the same base name are read. A boot logo is also\n"
         "recognised by its content, under any other name, such as OS2LOGO copied from\n"
         "the boot drive. OUTPUT defaults to the input's name without directory and\n"
         "extension, followed by -preview.bmp, in the current directory; - writes it to\n"
         "standard output. An output that is the same file as an input is refused.\n"
         "\n" +
         exitStatusesText("picture") +
         "\n"
         "--version shows the program's version.\n";
}

std::string systemReason() {
  return lastSystemError().message();
}

// Reads a whole input file, but no more than one byte beyond kMaxInputBytes, so that an endless
// stream cannot hold the program.
[[nodiscard]] bool readUpToLimit(const std::string& name, std::vector<std::uint8_t>& bytes,
                                 Failure& failure) {
  errno = 0;
  const FilePointer file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    failure = unopenableFile(name, systemReason());
    return false;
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
    failure = unreadableFile(name, systemReason());
    return false;
  }
  return true;
}

Failure defectFailure(const std::string& name, const InputDefect& defect) {
  return defectiveInput(name, describeDefect(defect));
}

// A file read by readUpToLimit that goes beyond the limit is a defect.
[[nodiscard]] bool checkSize(const std::string& name, const std::vector<std::uint8_t>& bytes,
                             Failure& failure) {
  if (bytes.size() <= kMaxInputBytes) return true;
  failure = defectFailure(name, oversizedInput());
  return false;
}

[[nodiscard]] bool readInputFile(const std::string& name, std::vector<std::uint8_t>& bytes,
                                 Failure& failure) {
  return readUpToLimit(name, bytes, failure) && checkSize(name, bytes, failure);
}

[[nodiscard]] bool decodeBootLogo(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                  LogoPlanes& planes, Failure& failure) {
  InputDefect defect;
  if (readBootLogo(bytes.data(), bytes.size(), planes, defect)) return true;
  failure = defectFailure(name, defect);
  return false;
}

[[nodiscard]] bool loadBootLogo(const std::string& name, LogoPlanes& planes, Failure& failure) {
  std::vector<std::uint8_t> bytes;
  return readInputFile(name, bytes, failure) && decodeBootLogo(name, bytes, planes, failure);
}

[[nodiscard]] bool loadDumps(const std::string& anyDump, LogoPlanes& planes, Failure& failure) {
  const std::array<std::string, 4> names = dumpSetNames(anyDump);
  const SettledDirectory settled(names[0]);
  std::array<std::vector<std::uint8_t>, 4> dumps;
  for (std::size_t n = 0; n < names.size(); ++n) {
    if (!readInputFile(names[n], dumps[n], failure)) return false;
  }
  InputDefect defect;
  if (readMakelogoDumps(dumps, planes, defect)) return true;
  failure = defectFailure(names[static_cast<std::size_t>(defect.plane)], defect);
  return false;
}

constexpr CompanionProgram kProgram = CompanionProgram::kPreview;

Failure usageError(const std::string& why) {
  return usageFailure(programName(kProgram), why);
}

// A name that does not tell, such as OS2LOGO from the boot drive: a boot logo, whole or damaged,
// if its directory has a logo's shape, anything else a usage error as before.
[[nodiscard]] bool loadByContent(const std::string& name, LogoPlanes& planes, Failure& failure) {
  std::vector<std::uint8_t> bytes;
  if (!readUpToLimit(name, bytes, failure)) return false;
  if (!looksLikeBootLogo(bytes.data(), bytes.size())) {
    failure = usageError(name + " is neither a .lgo file nor a .vr0 to .vr3 dump");
    return false;
  }
  return checkSize(name, bytes, failure) && decodeBootLogo(name, bytes, planes, failure);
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

InputDefect oversizedInput() {
  return InputDefect::atOffset(InputDefect::kNoPlane, kMaxInputBytes,
                               "the file is larger than any boot logo or plane dump",
                               InputDefect::Damage::kTooLarge);
}

bool loadPreviewInput(const std::string& input, LogoPlanes& planes, Failure& failure) {
  const FileKind kind = fileKind(input);
  if (kind == FileKind::kBootLogo) return loadBootLogo(input, planes, failure);
  if (kind == FileKind::kDump) return loadDumps(input, planes, failure);
  return loadByContent(input, planes, failure);
}

std::vector<std::string> previewInputNames(const std::string& input) {
  if (fileKind(input) != FileKind::kDump) return {input};
  const std::array<std::string, 4> names = dumpSetNames(input);
  return {names.begin(), names.end()};
}

std::string previewUsageText() {
  return usageText();
}

namespace {

// The run after the command line's help and version: false when it fails.
[[nodiscard]] bool runPreviewSteps(int argc, const char* const* argv, Failure& failure) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!checkNotConverterOption(kProgram, argument, failure)) return false;
    if (argument.size() > 1 && argument[0] == '-') {
      failure = usageError("unknown option " + argument);
      return false;
    }
  }
  if (argc > 3) {
    failure = usageError("too many arguments");
    return false;
  }
  if (argc == 3 && !checkNotBareRootName(kProgram, argv[2], failure)) return false;

  const std::string input = argv[1];
  const std::string output =
      argc == 3 ? argv[2] : defaultOutputName(input, "-preview.bmp", LeadingDot::kExtension);
  const bool toStandardOutput = output == kStandardOutputName;
  if (!toStandardOutput) {
    // Replacing an input would destroy the very logo the picture shows.
    for (const std::string& name : previewInputNames(input)) {
      if (sameFile(output.c_str(), name.c_str())) {
        failure = usageError(output + " is the same file as the input " + name);
        return false;
      }
    }
  }
  const auto planes = std::make_unique<LogoPlanes>();
  if (!loadPreviewInput(input, *planes, failure)) return false;
  const bool written = toStandardOutput ? writeToStandardOutput(renderPreview(*planes))
                                        : writeOutputFiles({{output, renderPreview(*planes)}});
  if (!written) {
    failure = unwrittenOutput();
    return false;
  }
  // Nothing but the picture goes to standard output when it is the output, as /dev/stdout.
  if (!toStandardOutput && !isStandardStream(StandardStream::kOutput, output.c_str())) {
    std::printf("Wrote %s.\n", output.c_str());
  }
  return true;
}

}  // namespace

int runPreview(int argc, const char* const* argv) {
  bool help = argc < 2;
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    help = help || argument == "-h" || argument == "--help";
    version = version || argument == "--version";
  }
  if (help) {
    std::printf("%s", usageText().c_str());
    return exit_status::kOk;
  }
  if (version) {
    printVersion(programName(kProgram));
    return exit_status::kOk;
  }
  const OutOfMemoryReport outOfMemory;
  Failure failure;
  if (!runPreviewSteps(argc, argv, failure)) return reportFailure(failure);
  return exit_status::kOk;
}
