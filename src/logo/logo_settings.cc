#include "logo/logo_settings.h"

#include <cctype>

bool alignmentCode(const Alignments& side, char letter, std::uint8_t& code) {
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const Alignment& alignment : side) {
    if (alignment.letter == wanted) {
      code = alignment.code;
      return true;
    }
  }
  return false;
}

char alignmentLetter(const Alignments& side, std::uint8_t code) {
  for (const Alignment& alignment : side) {
    if (alignment.code == code) return alignment.letter;
  }
  return 'C';
}

void composeLogo(LogoPlanes& planes, const BitmapImage& image, const LogoSettings& settings) {
  composeLogo(planes, image, settings.background, settings.hAlign, settings.vAlign,
              settings.fullScreen ? 1 : 0);
}
