#include "prepare/prepare_program.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/converter_options.h"
#include "cli/failure.h"
#include "cli/out_of_memory.h"
#include "cli/output_name.h"
#include "cli/usage.h"
#include "platform/output_files.h"
#include "platform/platform_files.h"
#include "prepare/decode/open_picture.h"
#include "prepare/prepare_output.h"
#include "prepare/prepare_pipeline.h"
#include "prepare/read_ahead.h"

namespace {

// The picture formats, the options and the exit statuses come from their tables.
std::string usageText() {
  return std::string(
             "Usage: tarnwick-prepare INPUT [OUTPUT] [options]\n"
             "\n"
             "  tarnwick-prepare holiday.jpg holiday.lgo\n"
             "\n"
             "turns a ") +
         readablePictureFormats() +
         " picture into a boot logo in one step. The picture\n"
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
         "Options:\n" +
         prepareOptionsUsage() +
         "  --version       show the version\n"
         "  -h, --help      show this text\n"
         "\n" +
         exitStatusesText("output");
}

struct Arguments {
  std::vector<std::string> names;
  PrepareOptions options;
  bool help = false;
  bool version = false;
};

constexpr CompanionProgram kProgram = CompanionProgram::kPrepare;

Failure usageError(const std::string& why) {
  return usageFailure(programName(kProgram), why);
}

// Fills `args`; false for a command line the program cannot use.
[[nodiscard]] bool parseArguments(int argc, const char* const* argv, Arguments& args,
                                  Failure& failure) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "-h") {
      args.help = true;
      continue;
    }
    if (!optionsEnded && !checkNotConverterOption(kProgram, argument, failure)) return false;
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      args.names.push_back(argument);
      continue;
    }
    // A value either follows the option as the next argument or after '='.
    std::string name = argument;
    std::string value;
    bool hasValue = false;
    if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    const PrepareOption* option = findPrepareOption(name);
    const bool takesValue = option != nullptr && option->valueName != nullptr;
    if (hasValue && !takesValue) {
      failure = usageError("option " + name + " takes no value");
      return false;
    }
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) {
        failure = usageError("option " + name + " needs a value");
        return false;
      }
      value = argv[++i];
    }
    if (name == "--") {
      optionsEnded = true;
    } else if (name == "--help") {
      args.help = true;
    } else if (name == "--version") {
      args.version = true;
    } else if (option == nullptr) {
      failure = usageError("unknown option " + name);
      return false;
    } else if (std::string why; !takeOption(*option, value, args.options, why)) {
      failure = usageError(why);
      return false;
    }
  }
  return true;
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

Failure pictureFailure(const std::string& name, const std::string& why, PictureFailure failure) {
  return failure == PictureFailure::kUnreadable ? unreadablePicture(name, why)
                                                : defectiveInput(name, why);
}

// What the run writes: the kind of output and every name it takes.
struct Output {
  FileKind kind = FileKind::kBitmap;
  std::vector<std::string> names;
};

[[nodiscard]] bool prepare(const std::string& input, const Output& output, const Arguments& args,
                           Failure& failure) {
  const PreparePipeline pipeline(args.options);
  const PictureSize screen = pipeline.screen();
  std::string error;
  PictureFailure kind = PictureFailure::kDamaged;
  const std::unique_ptr<PictureSource> source =
      openPicture(input, screen.width, screen.height, error, kind);
  const std::string shownInput = streamName(input) ? "standard input" : input;
  if (!source) {
    failure = pictureFailure(shownInput, error, kind);
    return false;
  }

  // The decoder's thread fits the rows too, and the colour reduction takes each fitted row as it
  // comes, so that the two halves of the work overlap.
  const std::unique_ptr<FittedPicture> fitted = pipeline.fit(*source);
  const PictureSize size{fitted->width(), fitted->height()};
  RowReadAhead rows(*fitted);
  std::vector<std::uint8_t> bitmap;
  if (!pipeline.reduce(rows, size, bitmap)) {
    failure = pictureFailure(shownInput, source->error(), source->failure());
    return false;
  }
  if (output.names[0] == kStandardOutputName) {
    if (writeToStandardOutput(bitmap)) return true;
    failure = unwrittenOutput();
    return false;
  }
  std::vector<OutputFile> files;
  if (!buildPreparedOutput(output.kind, output.names[0], std::move(bitmap), args.options, files,
                           error)) {
    failure = unconvertiblePicture(error);
    return false;
  }
  if (!writeOutputFiles(files)) {
    failure = unwrittenOutput();
    return false;
  }
  // Nothing but the output goes to standard output when it is the output, as /dev/stdout.
  if (!isStandardStream(StandardStream::kOutput, output.names[0].c_str())) {
    std::printf("%s", writtenReport(output.kind, output.names, size, args.options).c_str());
  }
  return true;
}

// Fills `output` from its name; false for a name or a combination the program cannot write.
[[nodiscard]] bool chooseOutput(const std::string& input, const std::string& name,
                                const Arguments& args, Output& output, Failure& failure) {
  if (name == kStandardOutputName) {
    output.names = {name};
    return true;
  }
  if (!checkNotBareRootName(kProgram, name, failure)) return false;
  if (!preparedOutputKind(name, output.kind)) {
    failure = usageError("the output " + name +
                         " should end in .lgo (or have no extension) for the boot logo, in .vr0 to "
                         ".vr3 for the MAKELOGO dumps or in .bmp for the picture");
    return false;
  }
  LogoSettings settings = args.options;
  settings.dumps = output.kind == FileKind::kDump;
  if (settingsConflict(settings)) {
    failure = usageError(
        "--full cannot be used with the .vr0 to .vr3 dumps (as tarnwick's /F cannot with /M)");
    return false;
  }
  output.names = preparedOutputNames(output.kind, name);
  for (const std::string& each : output.names) {
    const bool isInput = streamName(input) ? isStandardStream(StandardStream::kInput, each.c_str())
                                           : each == input || sameFile(input.c_str(), each.c_str());
    if (isInput) {
      failure = usageError("the output " + each + " is the input itself");
      return false;
    }
  }
  return true;
}

}  // namespace

int runPrepare(int argc, const char* const* argv) {
  Arguments args;
  Failure failure;
  if (!parseArguments(argc, argv, args, failure)) return reportFailure(failure);
  if (args.help || (argc < 2)) {
    std::printf("%s", usageText().c_str());
    return exit_status::kOk;
  }
  if (args.version) {
    printVersion(programName(kProgram));
    return exit_status::kOk;
  }
  if (args.names.empty()) return reportFailure(usageError("no input picture given"));
  if (args.names.size() > 2) return reportFailure(usageError("too many arguments"));
  const std::string& input = args.names[0];
  const std::string name = args.names.size() == 2 ? args.names[1] : defaultOutput(input);
  Output output;
  if (!chooseOutput(input, name, args, output, failure)) return reportFailure(failure);
  const OutOfMemoryReport outOfMemory;
  if (!prepare(input, output, args, failure)) return reportFailure(failure);
  return exit_status::kOk;
}
