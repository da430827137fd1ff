#include "prepare/decode/picture_input.h"

#include <cerrno>
#include <system_error>
#include <utility>

PictureInput::PictureInput(FilePointer file) : file_(std::move(file)), stream_(file_.get()) {}

PictureInput::PictureInput(const std::uint8_t* data, std::size_t size) : stream_(data, size) {}

bool PictureInput::readFailed() const {
  return file_ && std::ferror(file_.get()) != 0;
}

std::string PictureInput::readError() const {
  return lastSystemError().message();
}
