#include "prepare/prepare_program.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "cli/converter_options.h"
#include "cli/out_of_memory.h"
#include "cli/output_name.h"
#include "cli/usage.h"
#include "platform/output_files.h"
#include "platform/platform_files.h"
#include "prepare/decode/open_picture.h"
#include "prepare/prepare_output.h"
#include "prepare/prepare_pipeline.h"
#include "prepare/read_ahead.h"
#include "screen_size.h"

namespace {

constexpr const char* kUsage =
    "Usage: tarnwick-prepare INPUT [OUTPUT] [options]\n"
    "\n"
    "  tarnwick-prepare holiday.jpg holiday.lgo\n"
    "\n"
    "turns a PNG, JPEG, GIF or BMP picture into a boot logo in one step. The picture\n"
    "is fitted to the screen (640x400, or 640x480 with --full), keeping its shape,\n"
    "and its colours are reduced to the 16 boot-screen colours. OUTPUT's extension\n"
    "says what to write: .lgo, or no extension at all (OS2LOGO), the boot logo;\n"
    ".vr0 to .vr3 the four MAKELOGO dumps NAME.vr0 to NAME.vr3; .bmp the 16-colour\n"
    "picture, which tarnwick converts exactly (the command is printed). The logo and\n"
    "dumps are what tarnwick makes of that picture with the matching options. OUTPUT\n"
    "defaults to the input's name without directory and extension, followed by\n"
    "-prepared.bmp, in the current directory. An INPUT of - reads standard input\n"
    "(stdin-prepared.bmp), an OUTPUT of - writes the picture to standard output.\n"
    "\n"
    "Options:\n"
    "  --background N  colour 0 to 15 behind the picture and its transparent parts\n"
    "                  (tarnwick's /B), default 0\n"
    "  --full          fit into 640x480 instead of 640x400 (tarnwick's /F; Warp 4 and\n"
    "                  later; not with the dumps)\n"
    "  --horizontal P  place a narrower picture L(eft), C(entre) or R(ight) (/H)\n"
    "  --vertical P    place a shorter picture T(op), C(entre) or B(ottom) (/V)\n"
    "  --enlarge       let a smaller picture grow to fill the screen\n"
    "  --dither M      ";
// The methods' names and help come from their table.
constexpr const char* kUsageAfterDither =
    "\n"
    "  --version       show the version\n"
    "  -h, --help      show this text\n"
    "\n"
    "Exit statuses: 0 output written, 1 usage error, 2 input cannot be opened or\n"
    "read, 3 output cannot be written, 4 input damaged, truncated, unsupported or\n"
    "too large, 5 out of memory.\n";

std::string usageText() {
  return kUsage + ditherMethodChoices() + kUsageAfterDither;
}

struct Arguments {
  std::vector<std::string> names;
  PrepareOptions options;
  LogoPlacement placement;
  bool help = false;
  bool version = false;
};

constexpr const char* kProgram = "tarnwick-prepare";

int usageError(const std::string& why) {
  return ::usageError(kProgram, why);
}

bool parseBackground(const std::string& text, std::uint8_t& background) {
  if (text.empty() || text.size() > 2) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 15) return false;
  background = static_cast<std::uint8_t>(value);
  return true;
}

// Fills `args`; returns exit_status::kOk or prints the error and returns exit_status::kUsageError.
int parseArguments(int argc, const char* const* argv, Arguments& args) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (!optionsEnded && refuseConverterOption(CompanionProgram::kPrepare, argument)) {
        return exit_status::kUsageError;
      }
      args.names.push_back(argument);
      continue;
    }
    // A value either follows the option as the next argument or after '='.
    std::string option = argument;
    std::string value;
    bool hasValue = false;
    if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
      option = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    const bool takesValue = option == "--background" || option == "--dither" ||
                            option == "--horizontal" || option == "--vertical";
    if (hasValue && !takesValue) return usageError("option " + option + " takes no value");
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) return usageError("option " + option + " needs a value");
      value = argv[++i];
    }
    if (option == "--") {
      optionsEnded = true;
    } else if (option == "-h" || option == "--help") {
      args.help = true;
    } else if (option == "--version") {
      args.version = true;
    } else if (option == "--full") {
      args.options.fullScreen = true;
    } else if (option == "--enlarge") {
      args.options.enlarge = true;
    } else if (option == "--background") {
      if (!parseBackground(value, args.options.background)) {
        return usageError("--background wants a colour 0 to 15, not \"" + value + "\"");
      }
    } else if (option == "--horizontal") {
      if (!parsePlacement(value, "LCR", args.placement.horizontal)) {
        return usageError("--horizontal wants L, C or R, not \"" + value + "\"");
      }
    } else if (option == "--vertical") {
      if (!parsePlacement(value, "TCB", args.placement.vertical)) {
        return usageError("--vertical wants T, C or B, not \"" + value + "\"");
      }
    } else if (option == "--dither") {
      if (!parseDitherMethod(value, args.options.dither)) {
        return usageError("--dither wants " + ditherMethodNames() + ", not \"" + value + "\"");
      }
    } else {
      return usageError("unknown option " + option);
    }
  }
  return exit_status::kOk;
}

constexpr const char* kStandardOutputName = "-";

// "-" names standard input as the input and standard output as the output: no file to compare.
bool streamName(const std::string& name) {
  return name == kStandardInputName || name == kStandardOutputName;
}

// Standard input has no name to follow: its picture is named as if the file were "stdin".
std::string defaultOutput(const std::string& input) {
  return defaultOutputName(streamName(input) ? "stdin" : input, "-prepared.bmp",
                           LeadingDot::kHiddenName);
}

int failed(const std::string& name, const std::string& why, PictureFailure failure) {
  if (failure == PictureFailure::kUnreadable) {
    std::fprintf(stderr, "Error: %s: %s\n", name.c_str(), why.c_str());
    return exit_status::kUnreadable;
  }
  std::fprintf(stderr, "Error in %s: %s\n", name.c_str(), why.c_str());
  return exit_status::kDefective;
}

// What the run writes: the kind of output and every name it takes.
struct Output {
  PreparedOutput kind = PreparedOutput::kBitmap;
  std::vector<std::string> names;
};

void reportWritten(const Output& output, PictureSize size, const Arguments& args) {
  const std::string picture =
      std::to_string(size.width) + "x" + std::to_string(size.height) + " picture";
  const std::string lines = std::to_string(screen::logoLines(args.options.fullScreen)) + " lines";
  switch (output.kind) {
    case PreparedOutput::kBitmap:
      std::printf("Wrote %s (%ux%u).\n", output.names[0].c_str(), static_cast<unsigned>(size.width),
                  static_cast<unsigned>(size.height));
      std::printf("Make the boot logo of it with: %s\n",
                  tarnwickCommand(output.names[0], args.options, args.placement).c_str());
      break;
    case PreparedOutput::kBootLogo:
      std::printf("Wrote the boot logo %s (%s on %s).\n", output.names[0].c_str(), picture.c_str(),
                  lines.c_str());
      break;
    case PreparedOutput::kDumps:
    case PreparedOutput::kUnknown:  // refused before the run
      std::printf("Wrote the MAKELOGO dumps %s to %s (%s on %s).\n", output.names[0].c_str(),
                  output.names.back().c_str(), picture.c_str(), lines.c_str());
      break;
  }
}

int prepare(const std::string& input, const Output& output, const Arguments& args) {
  const PreparePipeline pipeline(args.options);
  const PictureSize screen = pipeline.screen();
  std::string error;
  PictureFailure failure = PictureFailure::kDamaged;
  const std::unique_ptr<PictureSource> source =
      openPicture(input, screen.width, screen.height, error, failure);
  const std::string shownInput = streamName(input) ? "standard input" : input;
  if (!source) return failed(shownInput, error, failure);

  // The decoder's thread fits the rows too, and the colour reduction takes each fitted row as it
  // comes, so that the two halves of the work overlap.
  const std::unique_ptr<FittedPicture> fitted = pipeline.fit(*source);
  const PictureSize size{fitted->width(), fitted->height()};
  RowReadAhead rows(*fitted);
  std::vector<std::uint8_t> bitmap;
  if (!pipeline.reduce(rows, size, bitmap)) {
    return failed(shownInput, source->error(), source->failure());
  }
  if (output.names[0] == kStandardOutputName) {
    return writeToStandardOutput(bitmap) ? exit_status::kOk : exit_status::kWriteFailed;
  }
  std::vector<OutputFile> files;
  if (!buildPreparedOutput(output.kind, output.names[0], std::move(bitmap), args.options,
                           args.placement, files, error)) {
    std::fprintf(stderr, "Error: tarnwick cannot convert the prepared picture: %s\n",
                 error.c_str());
    return exit_status::kDefective;
  }
  // Nothing but the output goes to standard output when it is the output, as /dev/stdout.
  const bool quiet = isStandardStream(StandardStream::kOutput, output.names[0].c_str());
  if (!writeOutputFiles(files)) return exit_status::kWriteFailed;
  if (!quiet) reportWritten(output, size, args);
  return exit_status::kOk;
}

// Fills `output` from its name; prints the error and returns exit_status::kUsageError for a name
// or a combination the program cannot write.
int chooseOutput(const std::string& input, const std::string& name, const Arguments& args,
                 Output& output) {
  if (name == kStandardOutputName) {
    output.names = {name};
    return exit_status::kOk;
  }
  output.kind = preparedOutputKind(name);
  if (output.kind == PreparedOutput::kUnknown) {
    return usageError("the output " + name +
                      " should end in .lgo (or have no extension) for the boot logo, in .vr0 to "
                      ".vr3 for the MAKELOGO dumps or in .bmp for the picture");
  }
  if (output.kind == PreparedOutput::kDumps && args.options.fullScreen) {
    return usageError(
        "--full cannot be used with the .vr0 to .vr3 dumps (as tarnwick's /F cannot with /M)");
  }
  output.names = preparedOutputNames(output.kind, name);
  for (const std::string& each : output.names) {
    const bool isInput = streamName(input) ? isStandardStream(StandardStream::kInput, each.c_str())
                                           : each == input || sameFile(input.c_str(), each.c_str());
    if (isInput) {
      return usageError("the output " + each + " is the input itself");
    }
  }
  return exit_status::kOk;
}

}  // namespace

int runPrepare(int argc, const char* const* argv) {
  Arguments args;
  if (const int status = parseArguments(argc, argv, args); status != exit_status::kOk)
    return status;
  if (args.help || (argc < 2)) {
    std::printf("%s", usageText().c_str());
    return exit_status::kOk;
  }
  if (args.version) {
    printVersion(kProgram);
    return exit_status::kOk;
  }
  if (args.names.empty()) return usageError("no input picture given");
  if (args.names.size() > 2) return usageError("too many arguments");
  const std::string& input = args.names[0];
  const std::string name = args.names.size() == 2 ? args.names[1] : defaultOutput(input);
  Output output;
  if (const int status = chooseOutput(input, name, args, output); status != exit_status::kOk) {
    return status;
  }
  const OutOfMemoryReport outOfMemory;
  return prepare(input, output, args);
}
