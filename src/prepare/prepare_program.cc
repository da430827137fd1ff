#include "prepare/prepare_program.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "path_names.h"
#include "prepare/fitted_picture.h"
#include "prepare/picture_source.h"
#include "prepare/prepare.h"
#include "prepare/read_ahead.h"
#include "tarnwick_version.h"
#include "writers/output_files.h"
#include "writers/platform_files.h"

namespace {

constexpr const char* kUsage =
    "Usage: tarnwick-prepare INPUT [OUTPUT] [options]\n"
    "\n"
    "Turns a PNG, JPEG, GIF or BMP picture into a 16-colour BMP that tarnwick converts\n"
    "into a boot logo exactly: the picture is fitted to the screen (640x400, or\n"
    "640x480 with --full), keeping its shape, and its colours are reduced to the 16\n"
    "boot-screen colours. OUTPUT defaults to the input's name without directory and\n"
    "extension, followed by -prepared.bmp, in the current directory.\n"
    "\n"
    "Options:\n"
    "  --background N  colour 0 to 15 behind transparent parts (tarnwick's /B), default 0\n"
    "  --full          fit into 640x480 instead of 640x400\n"
    "  --enlarge       let a smaller picture grow to fill the screen\n"
    "  --dither M      ";
// The methods' names and help come from their table.
constexpr const char* kUsageAfterDither =
    "\n"
    "  --version       show the version\n"
    "  -h, --help      show this text\n"
    "\n"
    "Exit statuses: 0 picture written, 1 usage error, 2 input cannot be opened or\n"
    "read, 3 picture cannot be written, 4 input damaged, truncated, unsupported or\n"
    "too large, 5 out of memory.\n";

std::string usageText() {
  return kUsage + ditherMethodChoices() + kUsageAfterDither;
}

struct Arguments {
  std::vector<std::string> names;
  PrepareOptions options;
  bool help = false;
  bool version = false;
};

int usageError(const std::string& why) {
  std::fprintf(stderr, "Error: %s; tarnwick-prepare --help tells the usage.\n", why.c_str());
  return kPrepareUsageError;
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

// Fills `args`; returns kPrepareOk or prints the error and returns kPrepareUsageError.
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
        return usageError("--dither wants " + ditherMethodNames() + ", not \"" + value + "\"");
      }
    } else {
      return usageError("unknown option " + option);
    }
  }
  return kPrepareOk;
}

// Called by the allocation that fails, on whichever thread: nothing is thrown, so this works even
// with no memory left for an exception. std::_Exit, as the other thread may still be running and
// must not see the statics destroyed under it; nothing waits in standard output before the end.
[[noreturn]] void reportOutOfMemory() {
  abandonOutputFiles();
  std::fprintf(stderr, "Error: Ran out of memory!\n");
  std::_Exit(kPrepareOutOfMemory);
}

int failed(const std::string& name, const std::string& why, PictureFailure failure) {
  if (failure == PictureFailure::kUnreadable) {
    std::fprintf(stderr, "Error: %s: %s\n", name.c_str(), why.c_str());
    return kPrepareUnreadable;
  }
  std::fprintf(stderr, "Error in %s: %s\n", name.c_str(), why.c_str());
  return kPrepareDefective;
}

int prepare(const std::string& input, const std::string& output, const PrepareOptions& options) {
  // A decoder that scales while decoding must still cover the whole screen: the fitted size is
  // not known before the picture's own size is.
  const std::uint32_t boxWidth = 640;
  const std::uint32_t boxHeight = options.fullScreen ? 480 : 400;
  std::string error;
  PictureFailure failure = PictureFailure::kDamaged;
  const std::unique_ptr<PictureSource> source =
      openPicture(input, boxWidth, boxHeight, error, failure);
  if (!source) return failed(input, error, failure);

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  fittedSize(source->width(), source->height(), options, width, height);
  // The decoder's thread fits the rows too, and the colour reduction takes each fitted row as it
  // comes, so that the two halves of the work overlap.
  FittedPicture fitted(*source, width, height, options.background);
  RowReadAhead rows(fitted);
  ColourReducer reducer(width, height, options.dither);
  std::vector<std::uint8_t> rgb(std::size_t{width} * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = rows.next();
    if (row == nullptr) return failed(input, source->error(), source->failure());
    for (std::size_t x = 0; x < width; ++x) std::copy(row + 4 * x, row + 4 * x + 3, &rgb[3 * x]);
    reducer.addRow(rgb.data());
  }
  const std::vector<std::uint8_t> indices = reducer.finish();
  if (!writeOutputFiles({{output, encodePreparedBitmap(indices, width, height)}})) {
    return kPrepareWriteFailed;
  }
  std::printf("Wrote %s (%ux%u).\n", output.c_str(), static_cast<unsigned>(width),
              static_cast<unsigned>(height));
  return kPrepareOk;
}

}  // namespace

std::string defaultPreparedName(const std::string& input) {
  std::string base = nameWithoutDirectory(input);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base + "-prepared.bmp";
}

const char* prepareUsageText() {
  static const std::string text = usageText();
  return text.c_str();
}

int runPrepare(int argc, const char* const* argv) {
  Arguments args;
  if (const int status = parseArguments(argc, argv, args); status != kPrepareOk) return status;
  if (args.help || (argc < 2)) {
    std::printf("%s", usageText().c_str());
    return kPrepareOk;
  }
  if (args.version) {
    std::printf("tarnwick-prepare %s\n", kTarnwickVersion);
    return kPrepareOk;
  }
  if (args.names.empty()) return usageError("no input picture given");
  if (args.names.size() > 2) return usageError("too many arguments");
  const std::string& input = args.names[0];
  const std::string output = args.names.size() == 2 ? args.names[1] : defaultPreparedName(input);
  if (output == input || sameFile(input.c_str(), output.c_str())) {
    return usageError("the output " + output + " is the input itself");
  }
  const std::new_handler previous = std::set_new_handler(reportOutOfMemory);
  const int status = prepare(input, output, args.options);
  std::set_new_handler(previous);
  return status;
}
