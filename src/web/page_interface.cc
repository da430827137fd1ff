#include "web/page_interface.h"

#include <cstdint>
#include <iterator>
#include <tuple>
#include <vector>

#include "bitmap/reference_palette.h"
#include "cli/converter_options.h"
#include "convert/status_code.h"
#include "formats/boot_logo_writer.h"
#include "logo/logo_settings.h"
#include "prepare/reduce/dither_methods.h"
#include "screen_size.h"

namespace {

// As the README lists them; the page names its swatches so.
constexpr const char* kColourNames[] = {"black",      "dark blue",    "dark green", "dark cyan",
                                        "dark red",   "dark magenta", "brown",      "dark grey",
                                        "light grey", "blue",         "green",      "cyan",
                                        "red",        "magenta",      "yellow",     "white"};
static_assert(std::size(kColourNames) == std::tuple_size<decltype(ReferencePalette)>::value);

// The page's record in the options' own terms: each control's value as the command line writes
// it, a switch that is off as nothing.
struct PageValue {
  const char* option;
  std::string value;
};

std::vector<PageValue> pageValues(const PageChoices& page) {
  return {{"--background", std::to_string(page.background)},
          {"--horizontal", page.hAlign},
          {"--vertical", page.vAlign},
          {"--full", page.fullScreen ? "on" : ""},
          {"--enlarge", page.enlarge ? "on" : ""},
          {"--dither", page.dither}};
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

std::string jsonAlignments(const Alignments& side) {
  std::string out = "[";
  for (const Alignment& alignment : side) {
    if (out.size() > 1) out += ",";
    out += "{\"letter\":" + jsonText(std::string(1, alignment.letter)) +
           ",\"label\":" + jsonText(alignment.label) + "}";
  }
  return out + "]";
}

}  // namespace

bool toLogoChoices(const PageChoices& page, LogoChoices& choices, std::string& error) {
  choices = LogoChoices();
  for (const PageValue& value : pageValues(page)) {
    const PrepareOption* option = findPrepareOption(value.option);
    const bool isSwitch = option->valueName == nullptr;
    if (isSwitch && value.value.empty()) continue;
    if (!takeOption(*option, isSwitch ? "" : value.value, choices, error)) return false;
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
  LogoChoices options;
  std::string error;
  if (!toLogoChoices(choices, options, error)) options = LogoChoices();
  std::string prepare = "tarnwick-prepare " + quoted(fileName) + " " + base + ".bmp";
  for (const PrepareOption* option = prepareOptionsBegin(); option != prepareOptionsEnd();
       ++option) {
    const std::string value = option->spell(options);
    if (option->stage == PrepareStage::kPlace || value.empty()) continue;
    prepare += std::string(" ") + option->name;
    if (option->valueName != nullptr) prepare += " " + quoted(value);
  }
  const std::string convert = converterCommand(base, options, Spelling::kEvery);
  if (options.fullScreen) return prepare + "\n" + convert;
  // MAKELOGO takes 400-line logos only.
  LogoSettings dumps = options;
  dumps.dumps = true;
  return prepare + "\n" + convert + "\n" + converterCommand(base, dumps, Spelling::kEvery);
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
         "],\"hAlign\":" + jsonAlignments(kHorizontalAlignments) +
         ",\"vAlign\":" + jsonAlignments(kVerticalAlignments) + ",\"dither\":[" + methods +
         "],\"screenWidth\":" + std::to_string(screen::kWidth) +
         ",\"screenLines\":" + std::to_string(screen::kLines) +
         ",\"logoLines\":" + std::to_string(screen::logoLines(false)) +
         ",\"fullScreenLines\":" + std::to_string(screen::logoLines(true)) + ",\"outOfMemory\":" +
         jsonText(std::string("Error: ") + statusMessage(status::kOutOfMemory)) + "}";
}
