/*
 * Turns an opened picture, boot logo or set of dumps into logo planes held in memory, and hands
 * them out again as files. A picture goes through fitted(), prepared() and makeLogo() each time
 * compose() is called, with the first two results cached by the choices they depend on. A logo or
 * dumps fill the planes directly, so compose() has nothing to do for them. Opening any input
 * replaces the one before, but only once the new one has been read successfully; a failure leaves
 * its reason in message_.
 */
#include "web/logo_workshop.h"

#include <memory>
#include <utility>

#include "cli/failure.h"
#include "formats/boot_logo_reader.h"
#include "formats/boot_logo_writer.h"
#include "formats/file_kind.h"
#include "formats/logo_files.h"
#include "formats/makelogo_dump.h"
#include "formats/makelogo_reader.h"
#include "prepare/decode/open_picture.h"
#include "prepare/fitted_picture.h"
#include "prepare/prepare_pipeline.h"
#include "preview/preview.h"

namespace {

// tarnwick-prepare's report of a picture it cannot read.
std::string pictureFailureLine(const std::string& name, const std::string& why) {
  return defectiveInput(name, why).message;
}

// tarnwick-preview's report of a defective input.
std::string defectLine(const std::string& name, const InputDefect& defect) {
  return defectiveInput(name, describeDefect(defect)).message;
}

// tarnwick-preview reads no more than this, so neither do we.
bool refuseOversized(std::size_t size, const std::string& name, std::string& line,
                     InputDefect::Damage& damage) {
  // An input of exactly kMaxInputBytes still passes. True means refused, with line and damage
  // filled in for the caller.
  if (size <= kMaxInputBytes) return false;
  const InputDefect defect = oversizedInput();
  line = defectLine(name, defect);
  damage = defect.damage;
  return true;
}

}  // namespace

bool LogoWorkshop::openPicture(const std::uint8_t* data, std::size_t size,
                               const std::string& name) {
  // Opened now for the screen without the full screen, which is where a picture over the limits
  // is refused; the first compose usually goes on with this very source.
  std::vector<std::uint8_t> file(data, data + size);
  // The default options must stand for the screen without fullScreen, because fitted() reuses the
  // source opened here for just those choices.
  const PictureSize screen = PreparePipeline(PrepareOptions()).screen();
  std::string error;
  std::unique_ptr<PictureSource> source =
      openPictureBytes(file.data(), file.size(), screen.width, screen.height, error);
  const std::string shownName = name.empty() ? std::string("picture") : name;
  if (!source) {
    message_ = pictureFailureLine(shownName, error);
    return false;
  }
  // This has to come before the new members are set, since it clears the same ones.
  forgetPicture();
  // Moving the vector keeps its bytes where the source reads them.
  pictureFile_ = std::move(file);
  pictureName_ = shownName;
  openSource_ = std::move(source);
  message_.clear();
  return true;
}

void LogoWorkshop::forgetPicture() {
  // The source reads from pictureFile_, so it goes before the bytes do.
  openSource_.reset();
  pictureFile_ = {};
  pictureName_.clear();
  fittedCache_.clear();
  preparedCache_.clear();
  // Both pointers may refer into the caches just cleared. prepared_ is never set to null, so
  // download() can dereference it without a picture.
  prepared_ = &noBitmap_;
  fitted_ = nullptr;
}

bool LogoWorkshop::openBootLogo(const std::uint8_t* data, std::size_t size,
                                const std::string& name) {
  if (refuseOversized(size, name, message_, damage_)) return false;
  // Reading into a local keeps planes_ and the current picture as they were if the input turns out
  // defective.
  LogoPlanes planes;
  InputDefect defect;
  if (!readBootLogo(data, size, planes, defect)) {
    message_ = defectLine(name, defect);
    damage_ = defect.damage;
    return false;
  }
  forgetPicture();
  planes_ = planes;
  message_.clear();
  return true;
}

bool LogoWorkshop::openDumps(const std::array<std::vector<std::uint8_t>, 4>& dumps,
                             const std::array<std::string, 4>& names) {
  // All four sizes are checked before anything is decoded, and the first dump over the limit is
  // the one reported.
  for (std::size_t n = 0; n < dumps.size(); ++n) {
    if (refuseOversized(dumps[n].size(), names[n], message_, damage_)) return false;
  }
  LogoPlanes planes;
  InputDefect defect;
  if (!readMakelogoDumps(dumps, planes, defect)) {
    // The defect carries the index of the plane it was found in, which picks the name of the dump
    // to blame.
    message_ = defectLine(names[static_cast<std::size_t>(defect.plane)], defect);
    damage_ = defect.damage;
    return false;
  }
  forgetPicture();
  planes_ = planes;
  message_.clear();
  return true;
}

// The pipeline's two halves, kept apart so that each result can be reused. The picture is
// decoded as tarnwick-prepare decodes it, for the screen these choices fit it to.
const RgbImage* LogoWorkshop::fitted(const LogoChoices& choices) {
  const std::string key = stageKey(choices, PrepareStage::kFit);
  auto found = fittedCache_.find(key);
  if (found != fittedCache_.end()) return &found->second;
  const PreparePipeline pipeline(choices);
  const PictureSize screen = pipeline.screen();
  std::unique_ptr<PictureSource> source;
  // The source can be used up only once. The first compose without fullScreen takes it; a later
  // one with a different fit opens the picture again from pictureFile_.
  if (openSource_ && !choices.fullScreen) source = std::move(openSource_);
  // A source still here was opened for a different screen than fullScreen asks for, so it is
  // dropped rather than kept for later.
  openSource_.reset();
  std::string error;
  if (!source) {
    source = openPictureBytes(pictureFile_.data(), pictureFile_.size(), screen.width, screen.height,
                              error);
  }
  if (!source) {
    message_ = pictureFailureLine(pictureName_, error);
    return nullptr;
  }
  const std::unique_ptr<FittedPicture> rows = pipeline.fit(*source);
  RgbImage image;
  image.width = rows->width();
  image.height = rows->height();
  // Three bytes a pixel, computed in std::size_t: 640 by 400 takes 768000 bytes. The rows read
  // below have four bytes a pixel, 2560 for that width, and the fourth is left out.
  image.rgb.resize(std::size_t{image.width} * image.height * 3);
  std::vector<std::uint8_t> row(std::size_t{image.width} * 4);
  std::uint8_t* rgb = image.rgb.data();
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Returning here skips the cache, so a partly filled image is never reused.
    if (!rows->readRow(row.data())) {
      message_ = pictureFailureLine(pictureName_, rows->error());
      return nullptr;
    }
    for (std::size_t x = 0; x < image.width; ++x) {
      *rgb++ = row[4 * x];
      *rgb++ = row[4 * x + 1];
      *rgb++ = row[4 * x + 2];
    }
  }
  return &fittedCache_.emplace(key, std::move(image)).first->second;
}

const std::vector<std::uint8_t>* LogoWorkshop::prepared(const LogoChoices& choices) {
  const std::string key = stageKey(choices, PrepareStage::kReduce);
  auto found = preparedCache_.find(key);
  if (found == preparedCache_.end()) {
    // A miss here may still find the fitted image cached, and then only the reduction runs again.
    const RgbImage* image = fitted(choices);
    if (image == nullptr) return nullptr;
    found = preparedCache_.emplace(key, PreparePipeline(choices).reduce(*image)).first;
  }
  return &found->second;
}

bool LogoWorkshop::compose(const LogoChoices& choices) {
  message_.clear();
  // Without a picture planes_ already holds what a logo or dumps put there, and it must stay.
  if (!hasPicture()) return true;
  const std::vector<std::uint8_t>* bitmap = prepared(choices);
  if (bitmap == nullptr) {
    prepared_ = &noBitmap_;
    fitted_ = nullptr;
    return false;
  }
  prepared_ = bitmap;
  // If prepared() has just done the fitting, this finds that image in the cache and does not
  // decode again.
  fitted_ = fitted(choices);
  LogoSettings settings = choices;
  // Only planes_ is kept from the conversion. The files made along with it are discarded, as
  // download() encodes from planes_ whichever format is asked for.
  settings.dumps = false;
  LogoFiles files;
  std::string why;
  if (!makeLogo(prepared_->data(), prepared_->size(), settings, planes_, files, why)) {
    message_ = unconvertiblePicture(why).message;
    return false;
  }
  return true;
}

std::vector<std::uint8_t> LogoWorkshop::download(const std::string& name) const {
  const FileKind kind = fileKind(name);
  if (kind == FileKind::kBootLogo) return encodeBootLogo(planes_);
  if (kind == FileKind::kBitmap) return *prepared_;
  // dumpPlane() is asked only about names known to be dumps; a name of any other kind gets an
  // empty result.
  if (kind != FileKind::kDump) return {};
  return formatMakelogoDump(planes_.planes[static_cast<std::size_t>(dumpPlane(name))]);
}
