// Users carry tarnwick's options (/B1, /F, /M, /HL, /VB) over to the other two programs, which
// would take them for file names and write a file called B1 at the root. They are refused
// instead, with the way to say the same thing there; and tarnwick's command is spelt for them.
#pragma once

#include <string>

#include "cli/failure.h"
#include "logo/logo_settings.h"

// The program that was given one of tarnwick's options, for what it offers instead.
enum class CompanionProgram { kPrepare, kPreview };

// True when tarnwick would read `argument` as an option (see optionLetter): a slash or a dash,
// then B, F, H, M or V in any case, then anything but a further directory. A file of such a name
// can still be given with its directory, as ./B1; /home/me/x stays a path.
bool isConverterOption(const std::string& argument);

// True for an output directly in the root that has no extension, such as /X: tarnwick would skip
// it as an option it does not know, and a file there is never what was meant.
bool isBareRootName(const std::string& argument);

// "tarnwick-prepare", "tarnwick-preview".
const char* programName(CompanionProgram program);

// False, with the failure that names what `program` takes instead, for one of tarnwick's options.
[[nodiscard]] bool checkNotConverterOption(CompanionProgram program, const std::string& argument,
                                           Failure& failure);
// False, with the usage failure, for an output name that isBareRootName.
[[nodiscard]] bool checkNotBareRootName(CompanionProgram program, const std::string& output,
                                        Failure& failure);

// What the companion programs write for tarnwick's settings of one option: "--background 15"
// for /B271, as tarnwick reads it; "" for an argument that is no option of tarnwick's.
std::string companionEquivalent(const std::string& argument);

enum class Spelling {
  kEvery,    // each setting, the defaults too
  kChanged,  // only the settings that differ from tarnwick's defaults
};
// "tarnwick WORD /B1 /HL /VC /F": the converter's command line for `settings`, `bitmapWord` being
// the bitmap's name as the shell is to read it.
std::string converterCommand(const std::string& bitmapWord, const LogoSettings& settings,
                             Spelling spelling);
