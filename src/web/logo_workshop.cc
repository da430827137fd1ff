#include "web/logo_workshop.h"

#include <utility>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "prepare/prepare_pipeline.h"
#include "preview/preview.h"
#include "status_code.h"
#include "writers/boot_logo_reader.h"
#include "writers/makelogo_reader.h"

namespace {

// tarnwick's report of a bitmap it cannot load, on one line.
std::string loadFailureLine(StatusCode code) {
  if (const char* message = statusMessage(code)) return std::string("Error: ") + message;
  return "Error reading file rc=" + std::to_string(code);
}

// tarnwick-preview's report of a defective input.
std::string defectLine(const std::string& name, const InputDefect& defect) {
  return "Error in " + name + ": " + describeDefect(defect);
}

// tarnwick-preview reads no more than this, so neither do we.
bool refuseOversized(std::size_t size, const std::string& name, std::string& line) {
  if (size <= kMaxInputBytes) return false;
  InputDefect defect;
  defect.position = kMaxInputBytes;
  defect.what = "the file is larger than any boot logo or plane dump";
  line = defectLine(name, defect);
  return true;
}

}  // namespace

std::uint8_t* LogoWorkshop::newPicture(std::uint32_t width, std::uint32_t height) {
  forgetPicture();
  picture_.resize(std::size_t{width} * height * 4);
  pictureWidth_ = width;
  pictureHeight_ = height;
  return picture_.data();
}

void LogoWorkshop::forgetPicture() {
  picture_ = {};
  pictureWidth_ = 0;
  pictureHeight_ = 0;
  transparency_ = Transparency::kUnknown;
  fittedCache_.clear();
  preparedCache_.clear();
  prepared_ = &noBitmap_;
}

bool LogoWorkshop::openBootLogo(const std::uint8_t* data, std::size_t size,
                                const std::string& name) {
  if (refuseOversized(size, name, message_)) return false;
  LogoPlanes planes;
  InputDefect defect;
  if (!readBootLogo(data, size, planes, defect)) {
    message_ = defectLine(name, defect);
    return false;
  }
  forgetPicture();
  planes_ = planes;
  message_.clear();
  return true;
}

bool LogoWorkshop::openDumps(const std::array<std::vector<std::uint8_t>, 4>& dumps,
                             const std::array<std::string, 4>& names) {
  for (std::size_t n = 0; n < dumps.size(); ++n) {
    if (refuseOversized(dumps[n].size(), names[n], message_)) return false;
  }
  LogoPlanes planes;
  InputDefect defect;
  if (!readMakelogoDumps(dumps, planes, defect)) {
    message_ = defectLine(names[static_cast<std::size_t>(defect.plane)], defect);
    return false;
  }
  forgetPicture();
  planes_ = planes;
  message_.clear();
  return true;
}

// The pipeline's two halves, kept apart so that each result can be reused.
const RgbImage& LogoWorkshop::fitted(const FitKey& key) {
  auto found = fittedCache_.find(key);
  if (found != fittedCache_.end()) return found->second;
  PrepareOptions options;
  options.background = key.background;
  options.fullScreen = key.fullScreen;
  options.enlarge = key.enlarge;
  RgbImage image = PreparePipeline(options).fit(picture_.data(), {pictureWidth_, pictureHeight_});
  return fittedCache_.emplace(key, std::move(image)).first->second;
}

const std::vector<std::uint8_t>& LogoWorkshop::prepared(const LogoChoices& choices) {
  if (transparency_ == Transparency::kUnknown) {
    transparency_ = Transparency::kOpaque;
    for (std::size_t i = 3; i < picture_.size(); i += 4) {
      if (picture_[i] != 0xFF) {
        transparency_ = Transparency::kSeeThrough;
        break;
      }
    }
  }
  const bool seeThrough = transparency_ == Transparency::kSeeThrough;
  const FitKey fitKey{seeThrough ? choices.background : std::uint8_t{0}, choices.fullScreen,
                      choices.enlarge};
  const PrepareKey key{fitKey, choices.dither};
  auto found = preparedCache_.find(key);
  if (found == preparedCache_.end()) {
    PrepareOptions options;
    options.dither = choices.dither;
    found = preparedCache_.emplace(key, PreparePipeline(options).reduce(fitted(fitKey))).first;
  }
  return found->second;
}

bool LogoWorkshop::compose(const LogoChoices& choices) {
  message_.clear();
  if (!hasPicture()) return true;
  prepared_ = &prepared(choices);
  ByteStream stream(prepared_->data(), prepared_->size());
  const BitmapImage image(stream);
  if (image.status() != status::kOk) {
    message_ = loadFailureLine(image.status());
    return false;
  }
  composeLogo(planes_, image, choices.background, choices.hAlign, choices.vAlign,
              choices.fullScreen ? 1 : 0);
  return true;
}
