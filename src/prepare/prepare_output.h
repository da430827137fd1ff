// What tarnwick-prepare writes, chosen by the output's name: the prepared picture, or the boot
// logo or MAKELOGO dumps that tarnwick would make of it, built by the converter's own code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_files.h"
#include "prepare/prepare_options.h"

enum class PreparedOutput {
  kBitmap,    // .bmp
  kBootLogo,  // .lgo, or a name without extension such as OS2LOGO
  kDumps,     // .vr0 to .vr3
  kUnknown,   // any other extension
};

// By the extension of the name's last part, in any letter case.
PreparedOutput preparedOutputKind(const std::string& name);

// Where tarnwick places a picture smaller than the screen: the letter of /H (L, C or R) and of
// /V (T, C or B), upper case; 0 when not chosen.
struct LogoPlacement {
  char horizontal = 0;
  char vertical = 0;
};

// Takes "l", "C", ... for the option's letters (`letters`, upper case); false for anything else.
[[nodiscard]] bool parsePlacement(const std::string& text, const char* letters, char& placement);

// The four dump names of the set `dumpName` belongs to (see dumpSetNames), or just `name`.
std::vector<std::string> preparedOutputNames(PreparedOutput kind, const std::string& name);

// The files for `bitmap`, the prepared picture, under `name`: the picture itself, or what
// tarnwick makes of it with the matching options. False, with tarnwick's reason in `error`, when
// the converter cannot read the picture (which would be our own fault).
[[nodiscard]] bool buildPreparedOutput(PreparedOutput kind, const std::string& name,
                                       std::vector<std::uint8_t> bitmap,
                                       const PrepareOptions& options,
                                       const LogoPlacement& placement,
                                       std::vector<OutputFile>& files, std::string& error);

// The command that turns the picture `bitmapName` into the logo with the matching options:
// "tarnwick holiday.bmp /F /B1 /HL".
std::string tarnwickCommand(const std::string& bitmapName, const PrepareOptions& options,
                            const LogoPlacement& placement);
