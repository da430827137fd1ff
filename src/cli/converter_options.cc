#include "cli/converter_options.h"

#include <cctype>
#include <cstdio>

namespace {

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool allDigits(const std::string& text) {
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

bool isLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// "L", "C" or "R" for /HL, /HC, /HR; for /H or /Hz, which tarnwick reads as centre, the choice.
std::string alignment(const std::string& setting, const char* letters, const char* choice) {
  if (setting.size() == 1) {
    for (const char* c = letters; *c != '\0'; ++c) {
      if (upper(setting[0]) == *c) return std::string(1, *c);
    }
  }
  return choice;
}

std::string prepareEquivalent(const std::string& argument) {
  const std::string setting = argument.substr(2);
  switch (upper(argument[1])) {
    case 'B':
      return "--background " + (setting.empty() ? std::string("N") : setting);
    case 'F':
      return "--full";
    case 'M':
      return "an output name ending in .vr0 for the MAKELOGO dumps";
    case 'H':
      return "--horizontal " + alignment(setting, "LCR", "L, C or R");
    default:
      return "--vertical " + alignment(setting, "TCB", "T, C or B");
  }
}

}  // namespace

bool isConverterOption(const std::string& argument) {
  if (argument.size() < 2 || argument[0] != '/') return false;
  const std::string setting = argument.substr(2);
  switch (upper(argument[1])) {
    case 'B':
      return setting.size() <= 3 && allDigits(setting);
    case 'F':
    case 'M':
      return setting.empty();
    case 'H':
    case 'V':
      return setting.empty() || (setting.size() == 1 && isLetter(setting[0]));
    default:
      return false;
  }
}

bool refuseConverterOption(CompanionProgram program, const std::string& argument) {
  if (!isConverterOption(argument)) return false;
  if (program == CompanionProgram::kPrepare) {
    std::fprintf(stderr, "Error: %s is an option of tarnwick; tarnwick-prepare takes %s instead.\n",
                 argument.c_str(), prepareEquivalent(argument).c_str());
  } else {
    std::fprintf(stderr,
                 "Error: %s is an option of tarnwick; tarnwick-preview takes no such options, "
                 "it shows a logo as it was made.\n",
                 argument.c_str());
  }
  return true;
}
