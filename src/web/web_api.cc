// The page's entry into the core: plain C functions that move bytes over one workshop, and named
// calls (embind) for the choices, the command lines and the constants. Pointers returned stay
// valid until the next call; the page copies what it keeps.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/boot_logo_reader.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_dump.h"
#include "prepare/colour_reduction.h"
#include "prepare/prepare_pipeline.h"
#include "web/logo_workshop.h"
#include "web/page_interface.h"
#include "web/screen_image.h"

namespace {

LogoWorkshop workshop;
std::array<std::vector<std::uint8_t>, 4> dumpInputs;
std::array<std::string, 4> dumpNames;
std::vector<std::uint8_t> screenPixels(kScreenRgbaBytes);
std::vector<std::uint8_t> pictureScreenPixels(kScreenRgbaBytes);
std::vector<std::uint8_t> output;

}  // namespace

extern "C" {

// 1 when the bytes have the shape of a boot logo, whatever the file is called.
EMSCRIPTEN_KEEPALIVE int twLooksLikeBootLogo(const std::uint8_t* data, std::size_t size) {
  return looksLikeBootLogo(data, size) ? 1 : 0;
}

// A picture file as tarnwick-prepare reads it.
EMSCRIPTEN_KEEPALIVE int twOpenPicture(const std::uint8_t* data, std::size_t size,
                                       const char* name) {
  return workshop.openPicture(data, size, name) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int twOpenBootLogo(const std::uint8_t* data, std::size_t size,
                                        const char* name) {
  return workshop.openBootLogo(data, size, name) ? 1 : 0;
}

// Room for dump n (0 to 3) of a set, opened once all four are in.
EMSCRIPTEN_KEEPALIVE std::uint8_t* twDumpInput(int n, std::size_t size, const char* name) {
  const auto at = static_cast<std::size_t>(n & 3);
  dumpInputs[at].assign(size, 0);
  dumpNames[at] = name;
  return dumpInputs[at].data();
}

EMSCRIPTEN_KEEPALIVE int twOpenDumps() {
  const bool opened = workshop.openDumps(dumpInputs, dumpNames);
  dumpInputs = {};
  return opened ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* twMessage() {
  return workshop.message().c_str();
}

// The screen as RGBA, 640 by 480, row 0 on top.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* twScreen() {
  drawScreen(workshop.screen(), screenPixels.data());
  return screenPixels.data();
}

// The screen again with the fitted picture in its own colours, for comparing; null for a logo
// that was opened rather than made.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* twPictureScreen() {
  const RgbImage* picture = workshop.fittedPicture();
  if (picture == nullptr) return nullptr;
  drawPictureOnScreen(workshop.screen(), *picture, pictureScreenPixels.data());
  return pictureScreenPixels.data();
}

EMSCRIPTEN_KEEPALIVE int twScreenLines() {
  return workshop.screen().height;
}

// A download by its extension: ".lgo", ".vr0" to ".vr3" or ".bmp" (the prepared bitmap); size by
// twOutputSize. Nothing for any other.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* twOutput(const char* extension) {
  const std::string kind = extension;
  output.clear();
  if (kind == ".lgo") {
    output = encodeBootLogo(workshop.screen());
  } else if (kind.size() == 4 && kind.compare(0, 3, ".vr") == 0 && kind[3] >= '0' &&
             kind[3] <= '3') {
    output = formatMakelogoDump(workshop.screen().planes[static_cast<std::size_t>(kind[3] - '0')]);
  } else if (kind == ".bmp") {
    output = workshop.preparedBitmap();
  }
  return output.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t twOutputSize() {
  return output.size();
}

// Runs the fit and the colour reduction once on a made-up picture: the browser compiles code
// that has run into faster code, and the first real picture should not wait for that.
EMSCRIPTEN_KEEPALIVE void twWarmUp() {
  constexpr std::uint32_t kWidth = 1200;
  constexpr std::uint32_t kHeight = 900;
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 / 5);
  for (const DitherMethod method : {DitherMethod::kBest, DitherMethod::kNone}) {
    PrepareOptions options;
    options.dither = method;
    PreparePipeline(options).run(rgba.data(), {kWidth, kHeight});
  }
}

}  // extern "C"

namespace {

// The choices, named: "" once composed, or why not.
std::string compose(const PageChoices& page) {
  LogoChoices choices;
  std::string error;
  if (!toLogoChoices(page, choices, error)) return "Error: " + error;
  return workshop.compose(choices) ? std::string() : workshop.message();
}

// The same choices made ready without drawing: the page asks for the likely next ones while the
// user looks at the screen.
void prepareAhead(const PageChoices& page) {
  LogoChoices choices;
  std::string error;
  if (toLogoChoices(page, choices, error)) workshop.prepareAhead(choices);
}

OpenKind openKind(bool picture) {
  return picture ? OpenKind::kPicture : OpenKind::kLogo;
}

std::string pageCommandLines(const std::string& fileName, bool picture, const PageChoices& page) {
  return commandLines(fileName, openKind(picture), page);
}

std::string pageDownloadBase(const std::string& fileName, bool picture) {
  return downloadBase(fileName, openKind(picture));
}

}  // namespace

EMSCRIPTEN_BINDINGS(tarnwick_page) {
  emscripten::value_object<PageChoices>("PageChoices")
      .field("background", &PageChoices::background)
      .field("hAlign", &PageChoices::hAlign)
      .field("vAlign", &PageChoices::vAlign)
      .field("fullScreen", &PageChoices::fullScreen)
      .field("enlarge", &PageChoices::enlarge)
      .field("dither", &PageChoices::dither);
  emscripten::function("compose", &compose);
  emscripten::function("prepareAhead", &prepareAhead);
  emscripten::function("commandLines", &pageCommandLines);
  emscripten::function("downloadBase", &pageDownloadBase);
  emscripten::function("constants", &pageConstants);
}
