#include "prepare/prepare_options.h"

#include <cctype>
#include <iterator>

#include "prepare/reduce/dither_methods.h"
#include "screen_size.h"

namespace {

constexpr std::size_t kHelpColumn = 18;

// Where a help's next line starts.
std::string helpLine() {
  return "\n" + std::string(kHelpColumn, ' ');
}

bool takeColour(const std::string& text, PrepareOptions& options) {
  if (text.empty() || text.size() > 2) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 15) return false;
  options.background = static_cast<std::uint8_t>(value);
  return true;
}

// The two sides' options differ only in their letters and the setting they make.
template <const Alignments& kSide, std::uint8_t LogoSettings::*kSetting>
bool takeAlignment(const std::string& text, PrepareOptions& options) {
  return text.size() == 1 && alignmentCode(kSide, text[0], options.*kSetting);
}

template <const Alignments& kSide>
std::string sideLetters() {
  return std::string(1, kSide[0].letter) + ", " + kSide[1].letter + " or " + kSide[2].letter;
}

template <const Alignments& kSide, std::uint8_t LogoSettings::*kSetting>
std::string spellAlignment(const PrepareOptions& options) {
  return std::string(1, alignmentLetter(kSide, options.*kSetting));
}

std::string switchSpelling(bool on) {
  return on ? "on" : "";
}

std::vector<OptionValue> colourValues() {
  std::vector<OptionValue> values;
  for (int colour = 0; colour <= 15; ++colour) {
    values.push_back({std::to_string(colour), std::to_string(colour)});
  }
  return values;
}

template <const Alignments& kSide>
std::vector<OptionValue> alignmentValues() {
  std::vector<OptionValue> values;
  for (const Alignment& alignment : kSide) {
    values.push_back({std::string(1, alignment.letter), alignment.label});
  }
  return values;
}

std::vector<OptionValue> ditherValues() {
  std::vector<OptionValue> values;
  for (const DitherMethodEntry* e = ditherMethodsBegin(); e != ditherMethodsEnd(); ++e) {
    values.push_back({e->name, std::string(e->name) + " (" + e->help + ")"});
  }
  return values;
}

constexpr char kSizeGroup[] = "Size";

const PrepareOption kOptions[] = {
    {"--background", "N",
     [] {
       return std::string("colour 0 to 15 behind the picture and its transparent parts") +
              helpLine() + "(tarnwick's /B), default 0";
     },
     takeColour, [] { return std::string("a colour 0 to 15"); },
     [](const PrepareOptions& o) { return std::to_string(o.background); }, PrepareStage::kFit,
     "background", [] { return std::string("Background colour"); }, PageControl::kSwatches, nullptr,
     colourValues},
    {"--full", nullptr,
     [] {
       return std::string("fit into 640x480 instead of 640x400 (tarnwick's /F; Warp 4 and") +
              helpLine() + "later; not with the dumps)";
     },
     [](const std::string&, PrepareOptions& o) { return o.fullScreen = true; },
     [] { return std::string("no value"); },
     [](const PrepareOptions& o) { return switchSpelling(o.fullScreen); }, PrepareStage::kFit,
     "fullScreen",
     [] { return "Full screen (" + std::to_string(screen::logoLines(true)) + " lines)"; },
     PageControl::kCheckBox, kSizeGroup, nullptr},
    {"--horizontal", "P",
     [] { return std::string("place a narrower picture L(eft), C(entre) or R(ight) (/H)"); },
     takeAlignment<kHorizontalAlignments, &LogoSettings::hAlign>,
     sideLetters<kHorizontalAlignments>,
     spellAlignment<kHorizontalAlignments, &LogoSettings::hAlign>, PrepareStage::kPlace, "hAlign",
     [] { return std::string("Horizontal alignment"); }, PageControl::kRadios, nullptr,
     alignmentValues<kHorizontalAlignments>},
    {"--vertical", "P",
     [] { return std::string("place a shorter picture T(op), C(entre) or B(ottom) (/V)"); },
     takeAlignment<kVerticalAlignments, &LogoSettings::vAlign>, sideLetters<kVerticalAlignments>,
     spellAlignment<kVerticalAlignments, &LogoSettings::vAlign>, PrepareStage::kPlace, "vAlign",
     [] { return std::string("Vertical alignment"); }, PageControl::kRadios, nullptr,
     alignmentValues<kVerticalAlignments>},
    {"--enlarge", nullptr,
     [] { return std::string("let a smaller picture grow to fill the screen"); },
     [](const std::string&, PrepareOptions& o) { return o.enlarge = true; },
     [] { return std::string("no value"); },
     [](const PrepareOptions& o) { return switchSpelling(o.enlarge); }, PrepareStage::kFit,
     "enlarge", [] { return std::string("Enlarge a small picture"); }, PageControl::kCheckBox,
     kSizeGroup, nullptr},
    {"--dither", "M", ditherMethodChoices,
     [](const std::string& text, PrepareOptions& o) { return parseDitherMethod(text, o.dither); },
     ditherMethodNames,
     [](const PrepareOptions& o) { return std::string(ditherMethodName(o.dither)); },
     PrepareStage::kReduce, "dither", [] { return std::string("Colour reduction"); },
     PageControl::kList, nullptr, ditherValues},
};

}  // namespace

const PrepareOption* prepareOptionsBegin() {
  return std::begin(kOptions);
}

const PrepareOption* prepareOptionsEnd() {
  return std::end(kOptions);
}

const PrepareOption* findPrepareOption(const std::string& name) {
  for (const PrepareOption& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

bool takeOption(const PrepareOption& option, const std::string& value, PrepareOptions& options,
                std::string& why) {
  if (option.take(value, options)) return true;
  why = std::string(option.name) + " wants " + option.wants() + ", not \"" + value + "\"";
  return false;
}

std::string stageKey(const PrepareOptions& options, PrepareStage last) {
  std::string key;
  for (const PrepareOption& option : kOptions) {
    if (option.stage <= last) key += std::string(option.name) + "=" + option.spell(options) + " ";
  }
  return key;
}

std::string prepareOptionsUsage() {
  std::string usage;
  for (const PrepareOption& option : kOptions) {
    std::string head = std::string("  ") + option.name;
    if (option.valueName != nullptr) head += std::string(" ") + option.valueName;
    head += head.size() < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ') : "  ";
    usage += head + option.help() + "\n";
  }
  return usage;
}
