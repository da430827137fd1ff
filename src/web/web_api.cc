// The page's entry into the core: plain C functions over one workshop. Pointers returned stay
// valid until the next call; the page copies what it keeps.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/reference_palette.h"
#include "prepare/colour_reduction.h"
#include "prepare/prepare_pipeline.h"
#include "screen_size.h"
#include "web/logo_workshop.h"
#include "web/screen_image.h"
#include "writers/boot_logo_writer.h"
#include "writers/makelogo_dump.h"

namespace {

LogoWorkshop workshop;
std::array<std::vector<std::uint8_t>, 4> dumpInputs;
std::array<std::string, 4> dumpNames;
std::vector<std::uint8_t> screenPixels(kScreenRgbaBytes);
std::vector<std::uint8_t> output;

bool makeChoices(int background, int hAlign, int vAlign, int fullScreen, int enlarge,
                 const char* dither, LogoChoices& choices) {
  choices.background = static_cast<std::uint8_t>(background & 15);
  choices.hAlign = static_cast<std::uint8_t>(hAlign);
  choices.vAlign = static_cast<std::uint8_t>(vAlign);
  choices.fullScreen = fullScreen != 0;
  choices.enlarge = enlarge != 0;
  return parseDitherMethod(dither, choices.dither);
}

}  // namespace

extern "C" {

// Room for the caller's bytes: a picture of width by height RGBA.
EMSCRIPTEN_KEEPALIVE std::uint8_t* twNewPicture(std::uint32_t width, std::uint32_t height) {
  return workshop.newPicture(width, height);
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

EMSCRIPTEN_KEEPALIVE int twCompose(int background, int hAlign, int vAlign, int fullScreen,
                                   int enlarge, const char* dither) {
  LogoChoices choices;
  if (!makeChoices(background, hAlign, vAlign, fullScreen, enlarge, dither, choices)) return 0;
  return workshop.compose(choices) ? 1 : 0;
}

// The same choices made ready without drawing: the page asks for the likely next ones while the
// user looks at the screen.
EMSCRIPTEN_KEEPALIVE void twPrepareAhead(int background, int fullScreen, int enlarge,
                                         const char* dither) {
  LogoChoices choices;
  if (makeChoices(background, 0, 0, fullScreen, enlarge, dither, choices)) {
    workshop.prepareAhead(choices);
  }
}

EMSCRIPTEN_KEEPALIVE const char* twMessage() {
  return workshop.message().c_str();
}

// The screen as RGBA, 640 by 480, row 0 on top.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* twScreen() {
  drawScreen(workshop.screen(), screenPixels.data());
  return screenPixels.data();
}

EMSCRIPTEN_KEEPALIVE int twScreenLines() {
  return workshop.screen().height;
}

// kind -1: the .lgo file; 0 to 3: that plane's dump; 4: the prepared bitmap. Size by
// twOutputSize.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* twOutput(int kind) {
  if (kind < 0) {
    output = encodeBootLogo(workshop.screen());
  } else if (kind < 4) {
    output = formatMakelogoDump(workshop.screen().planes[static_cast<std::size_t>(kind)]);
  } else {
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

// The screen's size: its width, and its lines with and without the full screen.
EMSCRIPTEN_KEEPALIVE int twScreenWidth() {
  return static_cast<int>(screen::kWidth);
}

EMSCRIPTEN_KEEPALIVE int twScreenLogoLines(int fullScreen) {
  return static_cast<int>(screen::logoLines(fullScreen != 0));
}

// Colour `index` of the 16 as 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE std::uint32_t twColour(int index) {
  const Bgr& colour = ReferencePalette[static_cast<std::size_t>(index & 15)];
  return std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
}

}  // extern "C"
