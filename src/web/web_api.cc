// The page's entry into the core, every call by name (embind): files come in as Uint8Arrays and go
// back as arrays the page owns, the choices as a plain object keyed by the options' page names,
// the rest as plain values. One workshop holds what is open.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/boot_logo_reader.h"
#include "prepare/colour_reduction.h"
#include "prepare/prepare_pipeline.h"
#include "web/logo_workshop.h"
#include "web/page_interface.h"
#include "web/screen_image.h"

namespace {

using emscripten::val;

LogoWorkshop workshop;
// Why the last open or compose failed.
std::string refusal;

std::vector<std::uint8_t> bytesOf(const val& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

// A copy: a view into the core's memory would go stale at its next allocation.
val arrayOf(const std::uint8_t* data, std::size_t size) {
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(size, data));
}

// An empty file is said to be empty rather than not a picture or a damaged logo.
bool refuseEmpty(std::size_t size, const std::string& name) {
  if (size == 0) refusal = emptyFileMessage(name);
  return size == 0;
}

bool refused(const std::string& why) {
  refusal = why;
  return false;
}

bool openLogo(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  if (refuseEmpty(bytes.size(), name)) return false;
  return workshop.openBootLogo(bytes.data(), bytes.size(), name) ||
         refused(damagedLogoMessage(workshop.damage(), workshop.message()));
}

// A file chosen as it is: "picture", or "logo" for a boot logo by its content whatever its name
// (OS2LOGO itself); "" when it cannot be opened, with message() saying why.
std::string openFile(const val& file, const std::string& name) {
  const std::vector<std::uint8_t> bytes = bytesOf(file);
  if (looksLikeBootLogo(bytes.data(), bytes.size())) return openLogo(bytes, name) ? "logo" : "";
  if (refuseEmpty(bytes.size(), name)) return "";
  return workshop.openPicture(bytes.data(), bytes.size(), name) || refused(workshop.message())
             ? "picture"
             : "";
}

bool openBootLogo(const val& file, const std::string& name) {
  return openLogo(bytesOf(file), name);
}

// The four dumps of a set, .vr0 to .vr3 in order.
bool openDumps(const val& files, const val& names) {
  std::array<std::vector<std::uint8_t>, 4> dumps;
  std::array<std::string, 4> dumpNames;
  for (std::size_t n = 0; n < dumps.size(); ++n) {
    dumps[n] = bytesOf(files[n]);
    dumpNames[n] = names[n].as<std::string>();
  }
  for (std::size_t n = 0; n < dumps.size(); ++n) {
    if (refuseEmpty(dumps[n].size(), dumpNames[n])) return false;
  }
  return workshop.openDumps(dumps, dumpNames) ||
         refused(damagedDumpsMessage(workshop.damage(), workshop.message()));
}

// Why the last open failed, plain words first.
std::string message() {
  return refusal;
}

// The screen as RGBA, 640 by 480, row 0 on top.
val screenPixels() {
  std::vector<std::uint8_t> pixels(kScreenRgbaBytes);
  drawScreen(workshop.screen(), pixels.data());
  return arrayOf(pixels.data(), pixels.size());
}

// The screen again with the fitted picture in its own colours, for comparing; null for a logo
// that was opened rather than made.
val pictureScreen() {
  const RgbImage* picture = workshop.fittedPicture();
  if (picture == nullptr) return val::null();
  std::vector<std::uint8_t> pixels(kScreenRgbaBytes);
  drawPictureOnScreen(workshop.screen(), *picture, pixels.data());
  return arrayOf(pixels.data(), pixels.size());
}

// A download by its name's kind: the .lgo, a dump .vr0 to .vr3 or the prepared .bmp; empty for
// any other.
val output(const std::string& name) {
  const std::vector<std::uint8_t> bytes = workshop.download(name);
  return arrayOf(bytes.data(), bytes.size());
}

// Runs the fit and the colour reduction once on a made-up picture: the browser compiles code
// that has run into faster code, and the first real picture should not wait for that.
void warmUp() {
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

// The page's record read by the options' table: a switch's value is true or false, any other's
// is written as the command line writes it.
PageChoices pageChoices(const val& record) {
  PageChoices page;
  for (const PrepareOption* option = prepareOptionsBegin(); option != prepareOptionsEnd();
       ++option) {
    const val value = record[option->pageName];
    if (value.isUndefined() || value.isNull()) continue;
    if (option->valueName == nullptr) {
      page[option->pageName] = value.isTrue() ? "on" : "";
    } else {
      page[option->pageName] = val::global("String")(value).as<std::string>();
    }
  }
  return page;
}

// The choices, named: "" once composed, or why not.
std::string compose(const val& record) {
  LogoChoices choices;
  std::string error;
  if (!toLogoChoices(pageChoices(record), choices, error)) return "Error: " + error;
  return workshop.compose(choices) ? std::string() : workshop.message();
}

// The same choices made ready without drawing: the page asks for the likely next ones while the
// user looks at the screen.
void prepareAhead(const val& record) {
  LogoChoices choices;
  std::string error;
  if (toLogoChoices(pageChoices(record), choices, error)) workshop.prepareAhead(choices);
}

OpenKind openKind(bool picture) {
  return picture ? OpenKind::kPicture : OpenKind::kLogo;
}

// Choices the programs would refuse are never composed: their lines are the defaults'.
std::string pageCommandLines(const std::string& fileName, bool picture, const val& record) {
  LogoChoices choices;
  std::string error;
  if (!toLogoChoices(pageChoices(record), choices, error)) choices = LogoChoices();
  return commandLines(fileName, openKind(picture), choices);
}

std::string pageDownloadBase(const std::string& fileName, bool picture) {
  return downloadBase(fileName, openKind(picture));
}

PageResult result() {
  return describeResult(workshop);
}

}  // namespace

EMSCRIPTEN_BINDINGS(tarnwick_page) {
  emscripten::value_object<PageResult>("PageResult")
      .field("fittedWidth", &PageResult::fittedWidth)
      .field("fittedHeight", &PageResult::fittedHeight)
      .field("lines", &PageResult::lines)
      .field("logoBytes", &PageResult::logoBytes);
  emscripten::function("openFile", &openFile);
  emscripten::function("openBootLogo", &openBootLogo);
  emscripten::function("openDumps", &openDumps);
  emscripten::function("message", &message);
  emscripten::function("compose", &compose);
  emscripten::function("prepareAhead", &prepareAhead);
  emscripten::function("screen", &screenPixels);
  emscripten::function("pictureScreen", &pictureScreen);
  emscripten::function("result", &result);
  emscripten::function("output", &output);
  emscripten::function("commandLines", &pageCommandLines);
  emscripten::function("downloadBase", &pageDownloadBase);
  emscripten::function("constants", &pageConstants);
  emscripten::function("warmUp", &warmUp);
}
