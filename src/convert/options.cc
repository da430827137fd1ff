/*
 * Turns the process arguments into a CommandOptions, and that into the LogoSettings for the logo.
 * parseCommandLine resets the structure, gives the first argument to splitFileName and the later
 * ones to applyOption, which dispatches on optionLetter. A bad option value falls back to its
 * default and the run goes on; a missing name, an overlong name or /M with /F clears `proceed`.
 * The last two also set a status, which reportOptionConflict turns into text.
 */
#include "convert/options.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "convert/file_names.h"
#include "logo/logo_settings.h"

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
  // Stops at the first character that is not a digit, so "+7xyz" gives 7 and a text without digits
  // gives 0.
  for (; isDigit(*text); ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    // Testing after each digit keeps the 64-bit magnitude from overflowing, however long the text:
    // it is at most 2147483648 before the next multiplication by 10. `value` is not written on
    // this path.
    if (magnitude > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// The alignment code for the letter behind /H or /V; centre (0) for any other.
std::uint8_t alignmentSetting(const Alignments& side, char letter) {
  std::uint8_t code = 0;
  return alignmentCode(side, letter, code) ? code : 0;
}

void applyOption(CommandOptions& options, const char* argument) {
  switch (optionLetter(argument)) {
    case 'B':
      // parseBackground stores the low byte even when it returns 0, so without this reset "/B16"
      // would leave 16 behind. An earlier valid /B is lost as well: "/B5 /B99" ends with 0.
      if (parseBackground(options, argument + 2) == 0) options.background = 0;
      break;
    case 'F':
      options.fullScreen = 1;
      break;
    case 'H':
      // For a bare "/H" this reads the terminator, which is still inside the string because
      // optionLetter has matched the character before it.
      options.hAlign = alignmentSetting(kHorizontalAlignments, argument[2]);
      break;
    case 'M':
      options.makelogo = 1;
      break;
    case 'V':
      options.vAlign = alignmentSetting(kVerticalAlignments, argument[2]);
      break;
    default:
      break;
  }
}

}  // namespace

char optionLetter(const char* argument) {
  if (argument[0] != '/' && argument[0] != '-') return 0;
  // The cast to unsigned char matters where char is signed: toupper is undefined for negative
  // values other than EOF.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
  // strchr also finds the terminator of the search string, so a lone "/" would count as a match
  // without the test for '\0'; the result would be 0 either way.
  return std::strchr("BFHMV", letter) != nullptr && letter != '\0' ? letter : 0;
}

LogoSettings logoSettings(const CommandOptions& options) {
  LogoSettings settings;
  settings.background = options.background;
  settings.hAlign = options.hAlign;
  settings.vAlign = options.vAlign;
  settings.fullScreen = options.fullScreen == 1;
  settings.dumps = options.makelogo == 1;
  return settings;
}

const char* usageText() {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid
  // for callers.
  static const std::string text = [] {
    std::string all;
    for (const char* piece : kUsagePieces) all += piece;
    return all;
  }();
  return text.c_str();
}

CommandOptions& parseCommandLine(CommandOptions& options, int argc, const char* const* argv) {
  // Clears what an earlier call left, so a structure can be parsed into again.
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
  // Options are applied left to right, so the last one of a kind decides.
  for (int i = 2; i < argc; ++i) applyOption(options, argv[i]);
  // Tested after the loop so that the order of /M and /F does not matter.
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
  // Going through unsigned makes the low byte of a negative number well defined: -255 is
  // 0xFFFFFF01 and gives 1, while 271 is 0x10F and gives 15.
  options.background = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF);
  return options.background < 16 ? 1 : 0;
}

void copyInputName(const CommandOptions& options, char* buffer) {
  // The added 1 copies the terminator. A name of 254 characters thus takes 255 bytes, within
  // kNameBufferSize; the buffer's size is not checked here.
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
