#include "prepare/prepare_program.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/output_files.h"
#include "platform/platform_files.h"
#include "prepare/decode/open_picture.h"
#include "prepare/prepare_pipeline.h"
#include "prepare/read_ahead.h"
#include "program/out_of_memory.h"
#include "program/output_name.h"
#include "program/usage.h"

namespace {

constexpr const char* kUsage =
    "Usage: tarnwick-prepare INPUT [OUTPUT] [options]\n"
    "\n"
    "Turns a PNG, JPEG, GIF or BMP picture into a 16-colour BMP that tarnwick converts\n"
    "into a boot logo exactly: the picture is fitted to the screen (640x400, or\n"
    "640x480 with --full), keeping its shape, and its colours are reduced to the 16\n"
    "boot-screen colours. OUTPUT defaults to the input's name without directory and\n"
    "extension, followed by -prepared.bmp, in the current directory. An INPUT of -\n"
    "reads standard input (stdin-prepared.bmp), an OUTPUT of - writes standard output.\n"
    "\n"
    "Options:\n"
    "  --background N  colour 0 to 15 behind transparent parts (tarnwick's /B), default 0\n"
    "  --full          fit into 640x480 instead of 640x400\n"
    "  --enlarge       let a smaller picture grow to fill the screen\n"
    "  --dither M      best (the default) or none (each pixel its nearest colour)\n"
    "  --version       show the version\n"
    "  -h, --help      show this text\n"
    "\n"
    "Exit statuses: 0 picture written, 1 usage error, 2 input cannot be opened or\n"
    "read, 3 picture cannot be written, 4 input damaged, truncated, unsupported or\n"
    "too large, 5 out of memory.\n";

struct Arguments {
  std::vector<std::string> names;
  PrepareOptions options;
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
    const bool takesValue = option == "--background" || option == "--dither";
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
    } else if (option == "--dither") {
      if (!parseDitherMethod(value, args.options.dither)) {
        return usageError("--dither wants best or none, not \"" + value + "\"");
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

int prepare(const std::string& input, const std::string& output, const PrepareOptions& options) {
  const PreparePipeline pipeline(options);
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
  if (output == kStandardOutputName) {
    return writeToStandardOutput(bitmap) ? exit_status::kOk : exit_status::kWriteFailed;
  }
  if (!writeOutputFiles({{output, bitmap}})) return exit_status::kWriteFailed;
  std::printf("Wrote %s (%ux%u).\n", output.c_str(), static_cast<unsigned>(size.width),
              static_cast<unsigned>(size.height));
  return exit_status::kOk;
}

}  // namespace

int runPrepare(int argc, const char* const* argv) {
  Arguments args;
  if (const int status = parseArguments(argc, argv, args); status != exit_status::kOk)
    return status;
  if (args.help || (argc < 2)) {
    std::printf("%s", kUsage);
    return exit_status::kOk;
  }
  if (args.version) {
    printVersion(kProgram);
    return exit_status::kOk;
  }
  if (args.names.empty()) return usageError("no input picture given");
  if (args.names.size() > 2) return usageError("too many arguments");
  const std::string& input = args.names[0];
  const std::string output = args.names.size() == 2 ? args.names[1] : defaultOutput(input);
  const bool stream = streamName(input) || streamName(output);
  if (!stream && (output == input || sameFile(input.c_str(), output.c_str()))) {
    return usageError("the output " + output + " is the input itself");
  }
  const OutOfMemoryReport outOfMemory;
  return prepare(input, output, args.options);
}
