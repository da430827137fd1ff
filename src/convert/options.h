// The parsed command line: "infile[.bmp] [options]".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/status_code.h"
#include "logo/logo_settings.h"

// Each name field holds at most 254 characters and the terminator.
constexpr std::size_t kNameFieldSize = 255;
// The driver's copies of the names have one character to spare.
constexpr std::size_t kNameBufferSize = 256;

struct CommandOptions {
  StatusCode status = status::kOk;  // 2001 for /M with /F, 2002 for a name too long
  std::uint8_t vAlign = 0;          // alignment codes of logo_planes.h; 0 is centre
  std::uint8_t hAlign = 0;
  std::uint8_t background = 0;  // colour index 0 to 15
  std::int32_t proceed = 1;     // 0 when the driver is to stop
  std::int32_t makelogo = 0;
  std::int32_t fullScreen = 0;
  std::array<char, kNameFieldSize> inputName{};
  std::array<char, kNameFieldSize> baseName{};
};

// Fills `options` from the process arguments; with no argument prints the usage text instead.
CommandOptions& parseCommandLine(CommandOptions& options, int argc, const char* const* argv);

// Converts the text behind "/B" as atoi would and stores its low byte as the background;
// returns 1 when that byte is a colour index, 0 otherwise (also for numbers that overflow).
int parseBackground(CommandOptions& options, const char* text);

// The option an argument after the first sets: its letter in upper case (B, F, H, M or V), or 0
// for an argument the parser skips. The whole of what tarnwick reads as an option.
char optionLetter(const char* argument);

// What the logo is made with.
LogoSettings logoSettings(const CommandOptions& options);

// Copy a name with its terminator into a buffer of kNameBufferSize characters.
void copyInputName(const CommandOptions& options, char* buffer);
void copyBaseName(const CommandOptions& options, char* buffer);

// Prints why the options stop the run, when they stop it for an error.
void reportOptionConflict(const CommandOptions& options);

// The usage text exactly as printed.
const char* usageText();
