// What a user chooses about turning a picture into a logo, and the one table of tarnwick-prepare's
// options that reads, explains and spells those choices for the program and the page alike.
#pragma once

#include <string>
#include <vector>

#include "logo/logo_settings.h"
#include "prepare/colour_reduction.h"

// The logo's settings (the background also shows through transparent pixels, the full screen
// changes the fit) and the picture's own.
struct PrepareOptions : LogoSettings {
  bool enlarge = false;  // let a small picture grow to fill the screen
  DitherMethod dither = DitherMethod::kBest;
};

// Where in the making a choice first counts: what a stage makes depends on the choices of that
// stage and the ones before it.
enum class PrepareStage {
  kFit,     // fitting the picture to the screen
  kReduce,  // reducing its colours: the prepared picture
  kPlace,   // placing it on the screen: the logo only
};

// How the page offers a choice.
enum class PageControl {
  kSwatches,  // one of the 16 colours, each shown in itself
  kRadios,    // one of a few values, side by side
  kCheckBox,  // a switch
  kList,      // one of a list
};

// A value the page offers, with its words.
struct OptionValue {
  std::string value;  // as the command line writes it
  std::string label;
};

struct PrepareOption {
  const char* name;       // "--background"
  const char* valueName;  // what the usage calls its value, "N"; nullptr for a switch
  std::string (*help)();  // the usage text's words, lines after the first indented
  // Takes a value (a switch is given ""); false for one the programs refuse.
  bool (*take)(const std::string& value, PrepareOptions& options);
  std::string (*wants)();  // what a refused value should have been, "a colour 0 to 15"
  // The choice in `options` as the command line writes it; "" for a switch that is off.
  std::string (*spell)(const PrepareOptions& options);
  PrepareStage stage;
  // The page's control: its name in the page's record of choices (also the control's id, or its
  // radio buttons' name), its words, how it is shown, and what it offers (nullptr for a switch).
  // Check boxes of one group share a box under the group's words, where the last of them is.
  const char* pageName;
  std::string (*pageLabel)();
  PageControl pageControl;
  const char* pageGroup;  // nullptr: a box of its own
  std::vector<OptionValue> (*values)();
};

const PrepareOption* prepareOptionsBegin();
const PrepareOption* prepareOptionsEnd();
// Null for a name the table does not have.
const PrepareOption* findPrepareOption(const std::string& name);

// Gives `value` to the option, or says why not: "--dither wants best or none, not "x"".
[[nodiscard]] bool takeOption(const PrepareOption& option, const std::string& value,
                              PrepareOptions& options, std::string& why);

// The choices that count up to `last`, spelt: equal for choices that make the same there.
std::string stageKey(const PrepareOptions& options, PrepareStage last);

// The usage text's lines for the table, each "  --name VALUE  help".
std::string prepareOptionsUsage();
