/*
 * Runs one conversion from the command line to the written files. The options are parsed first,
 * then the bitmap is loaded, laid out into planes with the chosen settings, and written either as
 * a boot logo or as MAKELOGO dumps. Failures do not travel back up: the step that finds one prints
 * its message and ends the process through exitWithErrors, so code after a check can rely on its
 * success.
 */
#include "convert/driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "convert/options.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_writer.h"
#include "logo/logo_planes.h"
#include "platform/file_handle.h"
#include "platform/output_files.h"

namespace {

constexpr double kVersion = 1.0;
constexpr const char* kYear = "1995";

void printBanner() {
  std::printf("\nTARNWICK - v%1.1f - Preprocess bitmap into boot logo.\n", kVersion);
  std::printf("(C) Copyright The Tarnwick Authors %s.  All rights reserved.\n\n", kYear);
}

// Reports a load that did not succeed and leaves; returns only for a good image. `readError` is
// the system's reason when reading failed, 0 when the file simply ended.
void reportLoadStatus(StatusCode code, int readError) {
  if (code == status::kOk) {
    std::printf("%s\n", "Read good data from source.\nWriting output files...");
    return;
  }
  if (const char* message = statusMessage(code)) {
    std::printf("Error: %s\n", message);
  } else {
    std::printf("Error reading file rc=%d\n", static_cast<int>(code));
    if (readError != 0) {
      // perror reads errno, which the calls since the failed read may have changed, so the saved
      // value is put back.
      errno = readError;
      std::perror("Errno:");
    } else {
      // Same shape as the perror line, which adds its own colon and blank after "Errno:".
      std::fprintf(stderr, "Errno:: Unexpected end of file\n");
    }
  }
  exitWithErrors(code);
}

// Called by the allocation that fails, wherever it is: nothing is thrown, so this works even
// with no memory left for an exception.
void reportOutOfMemory() {
  abandonOutputFiles();
  std::printf("Error: %s\n", statusMessage(status::kOutOfMemory));
  // Must not return: operator new would try the allocation again and call this handler once more.
  exitWithErrors(status::kOutOfMemory);
}

// The run after the banner.
int convert(int argc, const char* const* argv) {
  const auto options = std::make_unique<CommandOptions>();
  parseCommandLine(*options, argc, argv);
  // Not going on is not an error in itself; with the status still kOk the run ends with 0.
  if (options->proceed == 0) {
    reportOptionConflict(*options);
    if (options->status != status::kOk) exitWithErrors(options->status);
    return 0;
  }

  char inputName[kNameBufferSize];
  copyInputName(*options, inputName);
  FilePointer source(std::fopen(inputName, "rb"));
  if (!source) {
    std::perror("Error opening source file");
    exitWithErrors(status::kOpenFailed);
  }

  std::printf("Reading source file...\n");
  std::unique_ptr<BitmapImage> image;
  // Cleared so that an older error is not taken for the reason of a failed read.
  errno = 0;
  {
    // The stream works on the open file, so its block ends before the file is closed.
    ByteStream stream(source.get());
    image = std::make_unique<BitmapImage>(stream);
  }
  // Must come before the reset, as the error flag goes with the file.
  const int readError = std::ferror(source.get()) != 0 ? errno : 0;
  source.reset();
  reportLoadStatus(image->status(), readError);

  const LogoSettings settings = logoSettings(*options);
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, *image, settings);

  char baseName[kNameBufferSize];
  copyBaseName(*options, baseName);
  const int written =
      settings.dumps ? writeMakelogoDumps(*planes, baseName) : writeBootLogo(*planes, baseName);
  if (written == 0) exitWithErrors(status::kWriteFailed);

  std::printf("Done.\n");
  image.reset();
  planes.reset();
  return 0;
}

}  // namespace

void exitWithErrors(StatusCode status) {
  std::printf("Exiting with errors.\n");
  // std::exit flushes standard output but does not unwind the stack, so the destructors of
  // convert's locals do not run.
  std::exit(status);
}

int runTarnwick(int argc, const char* const* argv) {
  // Installed first, so that it covers the allocations of the whole run.
  std::set_new_handler(reportOutOfMemory);
  printBanner();
  return convert(argc, argv);
}
