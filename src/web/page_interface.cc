/*
 * Translates between the web page and the core. Choices come in as text under page names and are
 * checked against the table of prepare options; the same table yields the command lines shown to
 * the user and the JSON that describes the page's controls. An option added to the table therefore
 * reaches the choices, the commands and the controls together. The rest names downloads, describes
 * the composed screen and words the failures. Nothing here keeps state between calls; results are
 * returned as strings or small records.
 */
#include "web/page_interface.h"

#include <cstdint>
#include <iterator>
#include <tuple>
#include <vector>

#include "bitmap/reference_palette.h"
#include "cli/converter_options.h"
#include "convert/status_code.h"
#include "formats/boot_logo_writer.h"
#include "formats/file_kind.h"
#include "logo/logo_settings.h"
#include "prepare/prepare_options.h"
#include "screen_size.h"

namespace {

// As the README lists them; the page names its swatches so.
constexpr const char* kColourNames[] = {"black",      "dark blue",    "dark green", "dark cyan",
                                        "dark red",   "dark magenta", "brown",      "dark grey",
                                        "light grey", "blue",         "green",      "cyan",
                                        "red",        "magenta",      "yellow",     "white"};
// Stops the build when a palette colour lacks a name or a name lacks a colour. It checks the count
// only: the names must also stay in palette order, as the page pairs them by index.
static_assert(std::size(kColourNames) == std::tuple_size<decltype(ReferencePalette)>::value);

// A name any shell and tarnwick take as it is.
bool plainWord(const std::string& text) {
  // An empty argument is not plain, since without quotes it would vanish from a command line.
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
    // These four characters keep a special meaning inside a shell's double quotes, so each gets a
    // backslash: a"$b becomes "a\"\$b".
    if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string jsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // JSON allows no raw control characters in a string, so they become spaces. Without the cast,
    // bytes from 0x80 up, as in UTF-8 names, would be negative where char is signed and be blanked
    // too.
    if (static_cast<unsigned char>(c) < 0x20) {
      out += ' ';
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The items must already be JSON; they are joined as they are, and no items give [].
std::string jsonList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
  return "[" + out + "]";
}

const char* controlName(PageControl control) {
  // There is no default label, so a compiler can warn when a new kind of control is not handled
  // here.
  switch (control) {
    case PageControl::kSwatches:
      return "swatches";
    case PageControl::kRadios:
      return "radios";
    case PageControl::kCheckBox:
      return "checkbox";
    case PageControl::kList:
      break;
  }
  return "list";
}

std::string jsonControl(const PrepareOption& option) {
  std::vector<std::string> values;
  // A null values function means that the option has no list to choose from, and the page gets an
  // empty one.
  if (option.values != nullptr) {
    for (const OptionValue& value : option.values()) {
      values.push_back("{\"value\":" + jsonText(value.value) +
                       ",\"label\":" + jsonText(value.label) + "}");
    }
  }
  // The default is whatever the option spells for untouched PrepareOptions, so it cannot drift
  // from the struct; a switch that is off by default gives "".
  return "{\"name\":" + jsonText(option.pageName) + ",\"label\":" + jsonText(option.pageLabel()) +
         ",\"control\":" + jsonText(controlName(option.pageControl)) +
         ",\"default\":" + jsonText(option.spell(PrepareOptions())) +
         ",\"values\":" + jsonList(values) + "}";
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The controls in boxes, in the table's order; check boxes of one group share the box that
// stands where the last of them is.
std::string jsonChoices() {
  std::vector<std::string> boxes;
  for (const PrepareOption* option = prepareOptionsBegin(); option != prepareOptionsEnd();
       ++option) {
    std::vector<std::string> controls;
    std::string legend = option->pageLabel();
    std::string id = std::string(option->pageName) + "s";
    if (option->pageGroup == nullptr) {
      controls.push_back(jsonControl(*option));
    } else {
      // Gathers the whole group at each of its members, but a box is written only at the last. At
      // fullScreen, enlarge still follows, so nothing is written; at enlarge, one box "Size" with
      // the id "sizes" holds both.
      bool last = true;
      for (const PrepareOption* other = prepareOptionsBegin(); other != prepareOptionsEnd();
           ++other) {
        // Groups are compared as text, because equal names need not be the same pointer.
        if (other->pageGroup == nullptr || std::string(other->pageGroup) != option->pageGroup) {
          continue;
        }
        if (other > option) last = false;
        controls.push_back(jsonControl(*other));
      }
      if (!last) continue;
      legend = option->pageGroup;
      id = lowerCase(legend) + "s";
    }
    boxes.push_back("{\"legend\":" + jsonText(legend) + ",\"id\":" + jsonText(id) +
                    ",\"controls\":" + jsonList(controls) + "}");
  }
  return jsonList(boxes);
}

// The page name of the option called `name`.
std::string pageNameOf(const char* name) {
  // The result is used without a check, so the name must be one the table has.
  return findPrepareOption(name)->pageName;
}

}  // namespace

bool toLogoChoices(const PageChoices& page, LogoChoices& choices, std::string& error) {
  // Starts from the defaults, so that nothing from an earlier call remains. After a refusal
  // choices may already hold the options read before the bad one.
  choices = LogoChoices();
  for (const PrepareOption* option = prepareOptionsBegin(); option != prepareOptionsEnd();
       ++option) {
    // Walks the table, not the record, so names the table does not have are passed over without an
    // error.
    const auto found = page.find(option->pageName);
    if (found == page.end()) continue;
    const bool isSwitch = option->valueName == nullptr;
    if (isSwitch && found->second.empty()) continue;
    if (isSwitch && found->second != "on") {
      error = std::string(option->name) + " is a switch: on or off, not \"" + found->second + "\"";
      return false;
    }
    // Reading the value and judging its range are left to takeOption, which also words the error.
    // A switch that is on is passed an empty value.
    if (!takeOption(*option, isSwitch ? "" : found->second, choices, error)) return false;
  }
  return true;
}

std::string downloadBase(const std::string& fileName, OpenKind kind) {
  // Without a dot rfind gives npos and the whole name is kept. A name such as ".png" leaves an
  // empty stem, replaced by "logo" below.
  std::string stem = fileName.substr(0, fileName.rfind('.'));
  if (stem.empty()) stem = "logo";
  for (char& c : stem) {
    // A slash is plain in a path but must not stand in a download's name. The test goes byte by
    // byte, so "my photo (2)" becomes "my_photo__2_" and a letter of two UTF-8 bytes becomes two
    // underscores.
    if (c == '/' || !plainWord(std::string(1, c))) c = '_';
  }
  return kind == OpenKind::kPicture ? stem + "-logo" : stem;
}

std::string commandLines(const std::string& fileName, OpenKind kind, const LogoChoices& options) {
  if (kind != OpenKind::kPicture) return "tarnwick-preview " + quoted(fileName);
  const std::string base = downloadBase(fileName, kind);
  std::string prepare =
      "tarnwick-prepare " + quoted(fileName) + " " + base + extensionOf(FileKind::kBitmap);
  for (const PrepareOption* option = prepareOptionsBegin(); option != prepareOptionsEnd();
       ++option) {
    const std::string value = option->spell(options);
    // Placing options such as the alignment belong to the converter's line below. An empty value
    // is a switch that is off, which is written by leaving it out.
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
    // The height of an opened logo's screen is 480 whatever it was made for, so the planes are
    // searched instead.
    result.lines = linesUsed(screen);
  }
  // Encodes the logo just to measure it, so the size stated is that of the real file.
  result.logoBytes = static_cast<unsigned>(encodeBootLogo(screen).size());
  return result;
}

std::string emptyFileMessage(const std::string& fileName) {
  return fileName + " is empty: it holds no bytes, so there is nothing to open.";
}

namespace {

const char* damageWords(InputDefect::Damage damage) {
  switch (damage) {
    case InputDefect::Damage::kCutShort:
      return "cut short";
    case InputDefect::Damage::kTrailing:
      return "extra bytes after its end";
    case InputDefect::Damage::kTooLarge:
      return "far too large";
    case InputDefect::Damage::kGarbled:
      break;
  }
  // Reached from kGarbled, and also the answer for a value outside the enumeration.
  return "garbled";
}

}  // namespace

std::string damagedLogoMessage(InputDefect::Damage damage, const std::string& programLine) {
  return std::string("This logo file is damaged (") + damageWords(damage) +
         "), so it cannot be shown or used.\n" + programLine;
}

std::string damagedDumpsMessage(InputDefect::Damage damage, const std::string& programLine) {
  return std::string("These dumps are damaged (") + damageWords(damage) +
         "), so they cannot be shown or used.\n" + programLine;
}

std::string pageConstants() {
  std::string colours;
  for (const Bgr& colour : ReferencePalette) {
    if (!colours.empty()) colours += ",";
    // Packs a colour as 0xRRGGBB and writes it in decimal, since JSON has no hexadecimal numbers:
    // white becomes 16777215. Red is widened to 32 bits before it is shifted.
    colours += std::to_string(std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 |
                              colour.blue);
  }
  std::string names;
  for (const char* name : kColourNames) {
    if (!names.empty()) names += ",";
    names += jsonText(name);
  }
  std::vector<std::string> dumps;
  // The position in this list is the plane's number, from ".vr0" to ".vr3".
  for (int plane = 0; plane < 4; ++plane)
    dumps.push_back(jsonText(extensionOf(FileKind::kDump, plane)));
  const std::string extensions = "{\"logo\":" + jsonText(extensionOf(FileKind::kBootLogo)) +
                                 ",\"bitmap\":" + jsonText(extensionOf(FileKind::kBitmap)) +
                                 ",\"dumps\":" + jsonList(dumps) + "}";
  return "{\"colours\":[" + colours + "],\"colourNames\":[" + names +
         "],\"choices\":" + jsonChoices() +
         ",\"fullScreenChoice\":" + jsonText(pageNameOf("--full")) +
         ",\"compareChoice\":" + jsonText(pageNameOf("--dither")) +
         ",\"extensions\":" + extensions + ",\"screenWidth\":" + std::to_string(screen::kWidth) +
         ",\"screenLines\":" + std::to_string(screen::kLines) +
         ",\"logoLines\":" + std::to_string(screen::logoLines(false)) +
         ",\"fullScreenLines\":" + std::to_string(screen::logoLines(true)) + ",\"outOfMemory\":" +
         jsonText(std::string("Error: ") + statusMessage(status::kOutOfMemory)) + "}";
}
