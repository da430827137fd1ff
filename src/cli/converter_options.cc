/*
 * Recognises arguments that belong to tarnwick and turns them into advice for the companion
 * programs. The two checks build on the two predicates and fill in a failure only when they refuse
 * an argument. The advice comes from running tarnwick's own parser on the single option, so it
 * follows whatever that parser makes of odd values. The converse direction, from settings to a
 * tarnwick command, is plain string building.
 */
#include "cli/converter_options.h"

#include "convert/options.h"

namespace {

// The search starts behind the first character, so the slash that introduces an option does not
// count: /B1 has no directory, /home/me/x has one.
bool hasDirectory(const std::string& argument) {
  return argument.find_first_of("/\\", 1) != std::string::npos;
}

// The settings tarnwick takes from the one option, by its own parser.
CommandOptions converterReading(const std::string& argument) {
  // The option stands behind a bitmap name, as on a real command line.
  const char* const argv[] = {"tarnwick", "x", argument.c_str()};
  CommandOptions options;
  parseCommandLine(options, 3, argv);
  return options;
}

}  // namespace

bool isConverterOption(const std::string& argument) {
  return !argument.empty() && optionLetter(argument.c_str()) != 0 && !hasDirectory(argument);
}

bool isBareRootName(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '/' && !hasDirectory(argument) &&
         argument.find('.') == std::string::npos;
}

std::string companionEquivalent(const std::string& argument) {
  if (!isConverterOption(argument)) return "";
  const LogoSettings settings = logoSettings(converterReading(argument));
  switch (optionLetter(argument.c_str())) {
    case 'B':
      return "--background " + std::to_string(settings.background);
    case 'F':
      return "--full";
    case 'M':
      return "an output name ending in .vr0 for the MAKELOGO dumps";
    case 'H':
      return std::string("--horizontal ") + alignmentLetter(kHorizontalAlignments, settings.hAlign);
    // Only V is left here, as isConverterOption has turned away the other letters.
    default:
      return std::string("--vertical ") + alignmentLetter(kVerticalAlignments, settings.vAlign);
  }
}

const char* programName(CompanionProgram program) {
  return program == CompanionProgram::kPrepare ? "tarnwick-prepare" : "tarnwick-preview";
}

bool checkNotConverterOption(CompanionProgram program, const std::string& argument,
                             Failure& failure) {
  if (!isConverterOption(argument)) return true;
  const std::string instead =
      program == CompanionProgram::kPrepare
          ? "tarnwick-prepare takes " + companionEquivalent(argument) + " instead."
          : "tarnwick-preview takes no such options, it shows a logo as it was made.";
  failure = {Failure::Kind::kUsage, "Error: " + argument + " is an option of tarnwick; " + instead};
  return false;
}

bool checkNotBareRootName(CompanionProgram program, const std::string& output, Failure& failure) {
  if (!isBareRootName(output)) return true;
  // The output starts with its own slash, so /X becomes /./X, whose second slash makes
  // isBareRootName false.
  failure = usageFailure(programName(program),
                         "the output " + output +
                             " would be a file directly in / without an extension, which "
                             "tarnwick reads as an option; give a longer path, such as /." +
                             output + ", if it is meant");
  return false;
}

std::string converterCommand(const std::string& bitmapWord, const LogoSettings& settings,
                             Spelling spelling) {
  const bool every = spelling == Spelling::kEvery;
  std::string command = "tarnwick " + bitmapWord;
  // Zero is the default of all three settings. /F and /M have no spelling for off, so even kEvery
  // leaves them out when they are not set.
  if (every || settings.background != 0) command += " /B" + std::to_string(settings.background);
  if (every || settings.hAlign != 0) {
    command += std::string(" /H") + alignmentLetter(kHorizontalAlignments, settings.hAlign);
  }
  if (every || settings.vAlign != 0) {
    command += std::string(" /V") + alignmentLetter(kVerticalAlignments, settings.vAlign);
  }
  if (settings.fullScreen) command += " /F";
  if (settings.dumps) command += " /M";
  return command;
}
