#include "prepare/decode/picture_input.h"

#include <cerrno>
#include <system_error>
#include <utility>

PictureInput::PictureInput(FilePointer file) : file_(std::move(file)), stream_(file_.get()) {}

PictureInput::PictureInput(const std::uint8_t* data, std::size_t size) : stream_(data, size) {}

std::size_t PictureInput::read(void* out, std::size_t n) {
  errno = 0;
  const std::size_t got = stream_.read(static_cast<std::uint8_t*>(out), n);
  if (got < n && savedErrno_ == 0 && readFailed()) savedErrno_ = errno != 0 ? errno : EIO;
  return got;
}

bool PictureInput::readFailed() const {
  return file_ && std::ferror(file_.get()) != 0;
}

std::string PictureInput::readError() const {
  return std::error_code(savedErrno_ != 0 ? savedErrno_ : EIO, std::generic_category()).message();
}
