// No decoders, until the real ones are in this tree.
#include "prepare/picture_source.h"

std::unique_ptr<PictureSource> openPicture(const std::string&, std::uint32_t, std::uint32_t,
                                           std::string& error) {
  error = "no picture formats in this build";
  return nullptr;
}

std::unique_ptr<PictureSource> openPictureBytes(const std::uint8_t*, std::size_t, std::uint32_t,
                                                std::uint32_t, std::string& error) {
  error = "no picture formats in this build";
  return nullptr;
}
