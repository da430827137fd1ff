// What a logo is made with, whichever program makes it: tarnwick's /B, /H, /V, /F and /M, the
// companion programs' --background, --horizontal, --vertical, --full and a dump's name, the page's
// controls.
#pragma once

#include <array>
#include <cstdint>

#include "logo/logo_planes.h"

struct LogoSettings {
  std::uint8_t background = 0;  // colour index 0 to 15
  std::uint8_t hAlign = 0;      // kAlignLeft, kAlignRight, or 0 for centre
  std::uint8_t vAlign = 0;      // kAlignTop, kAlignBottom, or 0 for centre
  bool fullScreen = false;      // 480 lines instead of 400
  bool dumps = false;           // the four MAKELOGO dumps instead of the boot logo
};

// The dumps hold 400 lines only, as MAKELOGO takes no more.
inline bool settingsConflict(const LogoSettings& settings) {
  return settings.dumps && settings.fullScreen;
}

// A place along one side of the screen, as a letter the command lines take.
struct Alignment {
  char letter;        // upper case
  const char* label;  // as the page shows it
  std::uint8_t code;
};
using Alignments = std::array<Alignment, 3>;
constexpr Alignments kHorizontalAlignments = {
    {{'L', "Left", kAlignLeft}, {'C', "Centre", 0}, {'R', "Right", kAlignRight}}};
constexpr Alignments kVerticalAlignments = {
    {{'T', "Top", kAlignTop}, {'C', "Centre", 0}, {'B', "Bottom", kAlignBottom}}};

// The code for `letter` in either case; false when the side has no such letter.
[[nodiscard]] bool alignmentCode(const Alignments& side, char letter, std::uint8_t& code);
// The letter for `code`; centre's for any code the side does not have, as composeLogo reads it.
char alignmentLetter(const Alignments& side, std::uint8_t code);

// composeLogo with the settings' background, alignments and lines.
void composeLogo(LogoPlanes& planes, const BitmapImage& image, const LogoSettings& settings);
