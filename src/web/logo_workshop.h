// The state behind the web page: one open picture or logo, the screen it makes with the current
// choices, and the files a user can download. Standard library only, so it is tested natively.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/input_defect.h"
#include "logo/logo_planes.h"
#include "prepare/colour_reduction.h"
#include "prepare/picture_source.h"
#include "prepare/prepare_options.h"
#include "prepare/rgb_image.h"

// What the page lets a user choose: tarnwick-prepare's choices.
using LogoChoices = PrepareOptions;

class LogoWorkshop {
 public:
  LogoWorkshop() = default;
  // prepared_ points into the workshop itself.
  LogoWorkshop(const LogoWorkshop&) = delete;
  LogoWorkshop& operator=(const LogoWorkshop&) = delete;

  // A picture file (PNG, JPEG, GIF, BMP) to make a logo from, read as tarnwick-prepare reads
  // it: decoded anew for each screen size, so that a JPEG shrinks while decoding exactly as it
  // does there. On failure message() holds the line tarnwick-prepare prints and nothing open is
  // changed.
  bool openPicture(const std::uint8_t* data, std::size_t size, const std::string& name);

  // An existing logo to look at. On failure message() holds the line tarnwick-preview prints
  // and nothing open is changed.
  bool openBootLogo(const std::uint8_t* data, std::size_t size, const std::string& name);
  bool openDumps(const std::array<std::vector<std::uint8_t>, 4>& dumps,
                 const std::array<std::string, 4>& names);

  // Makes the screen a picture gives with `choices`; an opened logo is left as it is. On failure
  // message() holds the line tarnwick-prepare prints for a picture found damaged while decoding,
  // or the one tarnwick prints for the prepared bitmap.
  bool compose(const LogoChoices& choices);

  // Fits and reduces the picture for `choices` now, so that choosing them later is quick.
  void prepareAhead(const LogoChoices& choices) {
    if (hasPicture()) prepared(choices);
  }

  bool hasPicture() const { return !pictureName_.empty(); }
  const LogoPlanes& screen() const { return planes_; }
  // The bitmap tarnwick-prepare writes for the last composed choices; empty for an opened logo.
  const std::vector<std::uint8_t>& preparedBitmap() const { return *prepared_; }
  // The picture as fitted for the last composed choices, before its colours were reduced; null
  // for an opened logo.
  const RgbImage* fittedPicture() const { return fitted_; }
  const std::string& message() const { return message_; }
  // What was wrong with the logo or dumps the last failed open refused.
  InputDefect::Damage damage() const { return damage_; }

  // A download by its name's kind: the ".lgo" or a dump ".vr0" to ".vr3" of the screen, or the
  // prepared bitmap for ".bmp"; empty for any other name.
  std::vector<std::uint8_t> download(const std::string& name) const;

 private:
  // Null, with message_ set, when the picture turns out damaged.
  const RgbImage* fitted(const LogoChoices& choices);
  const std::vector<std::uint8_t>* prepared(const LogoChoices& choices);
  void forgetPicture();

  std::vector<std::uint8_t> pictureFile_;
  std::string pictureName_;
  std::unique_ptr<PictureSource> openSource_;  // opened by openPicture, not yet read
  // A large picture takes far longer to fit than to reduce: each is done once per choice, kept
  // by the choices that count up to it (stageKey). The background counts even for an opaque
  // picture: the fit may blend it in at the edges.
  std::map<std::string, RgbImage> fittedCache_;
  std::map<std::string, std::vector<std::uint8_t>> preparedCache_;
  const std::vector<std::uint8_t> noBitmap_{};
  const std::vector<std::uint8_t>* prepared_ = &noBitmap_;
  const RgbImage* fitted_ = nullptr;
  LogoPlanes planes_;
  std::string message_;
  InputDefect::Damage damage_ = InputDefect::Damage::kGarbled;
};
