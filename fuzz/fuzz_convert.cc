// The whole conversion in memory: the input is a command line's options, up to the first NUL
// byte, then the bitmap. The output the options choose is made and read back to the screen it
// came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "formats/boot_logo_reader.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_dump.h"
#include "formats/makelogo_reader.h"
#include "fuzz_checks.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "logo/logo_planes.h"

namespace {

// Zero below the logo area, and nothing outside the screen's 480 lines.
void checkScreen(const LogoPlanes& planes) {
  fuzzCheck(planes.height == 400 || planes.height == 480, "a logo of 400 or 480 lines");
  const std::size_t logoWords = static_cast<std::size_t>(planes.height) * kWordsPerLine;
  for (const Plane& plane : planes.planes) {
    fuzzCheck(std::all_of(plane.begin() + static_cast<std::ptrdiff_t>(logoWords), plane.end(),
                          [](std::uint16_t word) { return word == 0; }),
              "lines below the logo area are zero");
  }
}

// The output the options ask for, read back: the .lgo file, or with /M the four dumps.
void checkOutputs(const LogoPlanes& planes, bool makelogo) {
  InputDefect defect;
  if (!makelogo) {
    const auto screen = std::make_unique<LogoPlanes>();
    const std::vector<std::uint8_t> logo = encodeBootLogo(planes);
    fuzzCheck(readBootLogo(logo.data(), logo.size(), *screen, defect), "the .lgo reads back");
    fuzzCheck(screen->planes == planes.planes, "the .lgo holds the screen");
    return;
  }
  for (std::size_t n = 0; n < planes.planes.size(); ++n) {
    const std::vector<std::uint8_t> dump = formatMakelogoDump(planes.planes[n]);
    fuzzCheck(dump.size() == kDumpLines * kDumpLineLength + 1, "a dump of 2400 lines and 0x1A");
    Plane plane{};
    fuzzCheck(readMakelogoDump(dump.data(), dump.size(), static_cast<int>(n), plane, defect),
              "the dump reads back");
    fuzzCheck(plane == planes.planes[n], "the dump holds the plane");
  }
}

}  // namespace

std::string runConvertTarget(const std::uint8_t* data, std::size_t size) {
  const ConvertInput input = splitConvertInput(data, size);
  const CommandOptions options = parseOptionText(input.options, input.optionsSize);
  if (options.proceed == 0) {
    fuzzCheck(options.status == status::kOptionConflict, "only /M with /F stops the run");
    return std::to_string(options.status);
  }
  fuzzCheck(options.background < 16, "the background is a colour index");
  if (!input.hasBitmap) return "options-only";

  ByteStream stream(input.bitmap, input.bitmapSize);
  const BitmapImage image(stream);
  checkLoadOutcome(image);
  if (image.status() != status::kOk) return std::to_string(image.status());

  const auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, image, options.background, options.hAlign, options.vAlign,
              options.fullScreen);
  checkScreen(*planes);
  checkOutputs(*planes, options.makelogo == 1);
  return "0";
}
