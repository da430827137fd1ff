#include "convert/options.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "convert/file_names.h"
#include "logo/logo_planes.h"

namespace {

// Printed one piece after another; the line breaks are those inside the pieces.
constexpr const char* kUsagePieces[] = {
    "\tUsage: tarnwick infile[.bmp] [options]\n\n",
    "\tTarnwick takes a bitmap (up to 640x480x256) and creates",
    " an OS/2 Warp\n\tBoot Logo from it.  It will either create",
    " the logo file directly,or\n\toptionally create the four",
    " files used as input to the Makelogo program\n\tfrom the",
    " Developer's Connection CD.\n\n",
    "\tOptions:\n",
    "\t   /Bx\tFill background with color <x>.\n",
    "\t   /M\tCreate MAKELOGO input files.\n",
    "\t   /F\tForce to full-screen (480 lines).",
    "  Not compatible with /M.\n",
    "\t   /Hc\tHorizontal alignment.",
    "  <c> is <L>eft, <C>enter, or <R>ight.\n",
    "\t   /Vc\tVertical alignment.",
    "  <c> is <T>op, <C>enter, or <B>ottom.\n",
    "\n\n\tNOTE:\tImproper options are skipped.  Improper option",
    " settings\n\t\trevert to default for the option.  The",
    " defaults are\n\t\tBlack background, Boot Logo File",
    " output, with 400 lines,\n\t\tcentered horizontally and",
    " vertically.\n",
};

void printUsage() {
  for (const char* piece : kUsagePieces) std::printf("%s", piece);
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// atoi's reading of a decimal number, but reporting numbers outside the 32-bit range
// instead of leaving them undefined.
bool parseDecimal(const char* text, std::int32_t& value) {
  while (isAsciiSpace(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // One beyond the largest magnitude is allowed for the most negative value.
  const std::int64_t limit =
      negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
               : std::numeric_limits<std::int32_t>::max();
  std::int64_t magnitude = 0;
  for (; isDigit(*text); ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// The alignment code for the letter behind /H or /V: `start` or `end` in any case, anything else
// centre (0).
std::uint8_t alignmentSetting(char c, char start, std::uint8_t startCode, char end,
                              std::uint8_t endCode) {
  const int letter = std::tolower(static_cast<unsigned char>(c));
  if (letter == start) return startCode;
  if (letter == end) return endCode;
  return 0;
}

void applyOption(CommandOptions& options, const char* argument) {
  if (argument[0] != '/' && argument[0] != '-') return;
  switch (std::tolower(static_cast<unsigned char>(argument[1]))) {
    case 'b':
      if (parseBackground(options, argument + 2) == 0) options.background = 0;
      break;
    case 'f':
      options.fullScreen = 1;
      break;
    case 'h':
      options.hAlign = alignmentSetting(argument[2], 'l', kAlignLeft, 'r', kAlignRight);
      break;
    case 'm':
      options.makelogo = 1;
      break;
    case 'v':
      options.vAlign = alignmentSetting(argument[2], 't', kAlignTop, 'b', kAlignBottom);
      break;
    default:
      break;
  }
}

}  // namespace

const char* usageText() {
  static const std::string text = [] {
    std::string all;
    for (const char* piece : kUsagePieces) all += piece;
    return all;
  }();
  return text.c_str();
}

CommandOptions& parseCommandLine(CommandOptions& options, int argc, const char* const* argv) {
  options = CommandOptions{};
  if (argc < 2) {
    printUsage();
    options.proceed = 0;
    return options;
  }
  if (splitFileName(options, argv[1]) == 0) {
    options.status = status::kNameTooLong;
    options.proceed = 0;
    return options;
  }
  for (int i = 2; i < argc; ++i) applyOption(options, argv[i]);
  if (options.fullScreen == 1 && options.makelogo == 1) {
    options.status = status::kOptionConflict;
    options.proceed = 0;
  }
  return options;
}

int parseBackground(CommandOptions& options, const char* text) {
  std::int32_t value = 0;
  if (!parseDecimal(text, value)) {
    options.background = 0;
    return 0;
  }
  options.background = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF);
  return options.background < 16 ? 1 : 0;
}

void copyInputName(const CommandOptions& options, char* buffer) {
  std::memcpy(buffer, options.inputName.data(), std::strlen(options.inputName.data()) + 1);
}

void copyBaseName(const CommandOptions& options, char* buffer) {
  std::memcpy(buffer, options.baseName.data(), std::strlen(options.baseName.data()) + 1);
}

void reportOptionConflict(const CommandOptions& options) {
  if (options.status == status::kOptionConflict) {
    std::printf("/M and /F cannot be used together.\n");
  } else if (options.status == status::kNameTooLong) {
    std::printf("Error: File name is too long.\n");
  }
}
