#include "app/driver.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/options.h"
#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "file_handle.h"
#include "logo/logo_planes.h"
#include "writers/boot_logo_writer.h"
#include "writers/makelogo_writer.h"

namespace {

constexpr double kVersion = 1.0;
constexpr const char* kYear = "1995";

void printBanner() {
  std::printf("\nTARNWICK - v%1.1f - Preprocess bitmap into boot logo.\n", kVersion);
  std::printf("(C) Copyright The Tarnwick Authors %s.  All rights reserved.\n\n", kYear);
}

// Reports a load that did not succeed and leaves; returns only for a good image.
void reportLoadStatus(StatusCode code) {
  if (code == status::kOk) {
    std::printf("%s\n", "Read good data from source.\nWriting output files...");
    return;
  }
  if (const char* message = statusMessage(code)) {
    std::printf("Error: %s\n", message);
  } else {
    std::printf("Error reading file rc=%d\n", static_cast<int>(code));
    std::perror("Errno:");
  }
  exitWithErrors(code);
}

}  // namespace

void exitWithErrors(StatusCode status) {
  std::printf("Exiting with errors.\n");
  std::exit(status);
}

int runTarnwick(int argc, const char* const* argv) {
  printBanner();

  const auto options = std::make_unique<CommandOptions>();
  parseCommandLine(*options, argc, argv);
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
  {
    ByteStream stream(source.get());
    image = std::make_unique<BitmapImage>(stream);
  }
  source.reset();
  reportLoadStatus(image->status());

  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, *image, options->background, options->hAlign, options->vAlign,
              options->fullScreen);

  char baseName[kNameBufferSize];
  copyBaseName(*options, baseName);
  const int written = options->makelogo == 1 ? writeMakelogoDumps(*planes, baseName)
                                             : writeBootLogo(*planes, baseName);
  if (written == 0) exitWithErrors(status::kWriteFailed);

  std::printf("Done.\n");
  image.reset();
  planes.reset();
  return 0;
}
