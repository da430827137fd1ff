#include "web/page_interface.h"

#include <cstdint>
#include <iterator>
#include <tuple>
#include <vector>

#include "bitmap/reference_palette.h"
#include "logo/logo_planes.h"
#include "prepare/reduce/dither_methods.h"
#include "screen_size.h"
#include "writers/boot_logo_writer.h"

namespace {

struct Alignment {
  const char* letter;
  const char* label;
  std::uint8_t code;
};

constexpr Alignment kHorizontal[] = {
    {"L", "Left", kAlignLeft}, {"C", "Centre", 0}, {"R", "Right", kAlignRight}};
constexpr Alignment kVertical[] = {
    {"T", "Top", kAlignTop}, {"C", "Centre", 0}, {"B", "Bottom", kAlignBottom}};

// As the README lists them; the page names its swatches so.
constexpr const char* kColourNames[] = {"black",      "dark blue",    "dark green", "dark cyan",
                                        "dark red",   "dark magenta", "brown",      "dark grey",
                                        "light grey", "blue",         "green",      "cyan",
                                        "red",        "magenta",      "yellow",     "white"};
static_assert(std::size(kColourNames) == std::tuple_size<decltype(ReferencePalette)>::value);

template <std::size_t N>
bool alignmentCode(const Alignment (&table)[N], const std::string& letter, std::uint8_t& code) {
  for (const Alignment& alignment : table) {
    if (letter == alignment.letter) {
      code = alignment.code;
      return true;
    }
  }
  return false;
}

// A name any shell and tarnwick take as it is.
bool plainWord(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-' || c == '/';
    if (!plain) return false;
  }
  return true;
}

std::string quoted(const std::string& argument) {
  if (plainWord(argument)) return argument;
  std::string out = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string jsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
      continue;
    }
    out += c;
  }
  return out + "\"";
}

template <std::size_t N>
std::string jsonAlignments(const Alignment (&table)[N]) {
  std::string out = "[";
  for (const Alignment& alignment : table) {
    if (out.size() > 1) out += ",";
    out += "{\"letter\":" + jsonText(alignment.letter) + ",\"label\":" + jsonText(alignment.label) +
           "}";
  }
  return out + "]";
}

}  // namespace

bool toLogoChoices(const PageChoices& page, LogoChoices& choices, std::string& error) {
  if (page.background < 0 || page.background > 15) {
    error = "--background wants a colour 0 to 15, not \"" + std::to_string(page.background) + "\"";
    return false;
  }
  choices.background = static_cast<std::uint8_t>(page.background);
  if (!alignmentCode(kHorizontal, page.hAlign, choices.hAlign) ||
      !alignmentCode(kVertical, page.vAlign, choices.vAlign)) {
    error = "unknown alignment " + page.hAlign + page.vAlign;
    return false;
  }
  choices.fullScreen = page.fullScreen;
  choices.enlarge = page.enlarge;
  if (!parseDitherMethod(page.dither, choices.dither)) {
    error = "--dither wants " + ditherMethodNames() + ", not \"" + page.dither + "\"";
    return false;
  }
  return true;
}

std::string downloadBase(const std::string& fileName, OpenKind kind) {
  std::string stem = fileName.substr(0, fileName.rfind('.'));
  if (stem.empty()) stem = "logo";
  for (char& c : stem) {
    if (c == '/' || !plainWord(std::string(1, c))) c = '_';
  }
  return kind == OpenKind::kPicture ? stem + "-logo" : stem;
}

std::string commandLines(const std::string& fileName, OpenKind kind, const PageChoices& choices) {
  if (kind != OpenKind::kPicture) return "tarnwick-preview " + quoted(fileName);
  const std::string base = downloadBase(fileName, kind);
  std::string prepare = "tarnwick-prepare " + quoted(fileName) + " " + base + ".bmp" +
                        " --background " + std::to_string(choices.background);
  if (choices.fullScreen) prepare += " --full";
  if (choices.enlarge) prepare += " --enlarge";
  prepare += " --dither " + quoted(choices.dither);
  const std::string convert = "tarnwick " + base + " /B" + std::to_string(choices.background) +
                              " /H" + choices.hAlign + " /V" + choices.vAlign;
  if (choices.fullScreen) return prepare + "\n" + convert + " /F";
  // MAKELOGO takes 400-line logos only.
  return prepare + "\n" + convert + "\n" + convert + " /M";
}

namespace {

// A logo read back from a file does not say how many lines it was made for: one with nothing
// past the 400th line is taken as a 400-line logo, whose last lines the screen does not show.
unsigned linesUsed(const LogoPlanes& planes) {
  for (const Plane& plane : planes.planes) {
    for (std::size_t word = std::size_t{kLogoLines} * kWordsPerLine; word < kPlaneWords; ++word) {
      if (plane[word] != 0) return kScreenLines;
    }
  }
  return kLogoLines;
}

}  // namespace

PageResult describeResult(const LogoWorkshop& workshop) {
  PageResult result;
  const LogoPlanes& screen = workshop.screen();
  result.lines = static_cast<unsigned>(screen.height);
  if (const RgbImage* picture = workshop.fittedPicture()) {
    result.fittedWidth = picture->width;
    result.fittedHeight = picture->height;
  } else {
    result.lines = linesUsed(screen);
  }
  result.logoBytes = static_cast<unsigned>(encodeBootLogo(workshop.screen()).size());
  return result;
}

std::string emptyFileMessage(const std::string& fileName) {
  return fileName + " is empty: it holds no bytes, so there is nothing to open.";
}

std::string damagedLogoMessage(const std::string& programLine) {
  return "This logo file is damaged, so it cannot be shown or used.\n" + programLine;
}

std::string damagedDumpsMessage(const std::string& programLine) {
  return "These dumps are damaged, so they cannot be shown or used.\n" + programLine;
}

std::string pageConstants() {
  std::string colours;
  for (const Bgr& colour : ReferencePalette) {
    if (!colours.empty()) colours += ",";
    colours += std::to_string(std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 |
                              colour.blue);
  }
  std::string names;
  for (const char* name : kColourNames) {
    if (!names.empty()) names += ",";
    names += jsonText(name);
  }
  std::string methods;
  for (const DitherMethodEntry* entry = ditherMethodsBegin(); entry != ditherMethodsEnd();
       ++entry) {
    if (!methods.empty()) methods += ",";
    methods += "{\"name\":" + jsonText(entry->name) + ",\"help\":" + jsonText(entry->help) + "}";
  }
  return "{\"colours\":[" + colours + "],\"colourNames\":[" + names +
         "],\"hAlign\":" + jsonAlignments(kHorizontal) +
         ",\"vAlign\":" + jsonAlignments(kVertical) + ",\"dither\":[" + methods +
         "],\"screenWidth\":" + std::to_string(screen::kWidth) +
         ",\"screenLines\":" + std::to_string(screen::kLines) +
         ",\"logoLines\":" + std::to_string(screen::logoLines(false)) +
         ",\"fullScreenLines\":" + std::to_string(screen::logoLines(true)) + "}";
}
