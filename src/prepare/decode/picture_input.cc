#include "prepare/decode/picture_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/input_files.h"

namespace {
constexpr std::size_t kStreamBlock = 64 * 1024;
}  // namespace

PictureInput::PictureInput(FilePointer file) : PictureInput(file.get(), Borrowed{}) {
  owned_ = std::move(file);
}

PictureInput::PictureInput(std::FILE* file, Borrowed)
    : file_(file), stream_(file), streamed_(!isRegularFile(file)) {}

PictureInput::PictureInput(const std::uint8_t* data, std::size_t size) : stream_(data, size) {}

std::size_t PictureInput::read(void* out, std::size_t n) {
  if (streamed_) {
    keepUpTo(position_ + n);
    const std::size_t available =
        position_ < kept_.size() ? std::min(n, kept_.size() - static_cast<std::size_t>(position_))
                                 : 0;
    if (available != 0) std::memcpy(out, kept_.data() + position_, available);
    position_ += available;
    return available;
  }
  errno = 0;
  const std::size_t got = stream_.read(static_cast<std::uint8_t*>(out), n);
  if (got < n && savedErrno_ == 0 && readFailed()) savedErrno_ = errno != 0 ? errno : EIO;
  return got;
}

void PictureInput::seek(std::uint64_t position) {
  if (streamed_) {
    position_ = position;
  } else {
    stream_.seekStart(position);
  }
}

void PictureInput::keepUpTo(std::uint64_t end) {
  while (kept_.size() < end && !ended_) {
    if (kept_.size() == kMaxStreamBytes) {
      // Only a byte beyond the limit tells a stream that stops there from one that goes on.
      tooLong_ = std::fgetc(file_) != EOF;
      ended_ = true;
      break;
    }
    const std::size_t size = kept_.size();
    const std::size_t block = std::min(kStreamBlock, kMaxStreamBytes - size);
    if (size + block > kept_.capacity()) {
      // Doubling, but never past the limit.
      kept_.reserve(std::min(std::max(kept_.capacity() * 2, size + block), kMaxStreamBytes));
    }
    kept_.resize(size + block);
    errno = 0;
    const std::size_t got = std::fread(kept_.data() + size, 1, block, file_);
    kept_.resize(size + got);
    if (got < block) ended_ = true;
  }
  if (ended_ && savedErrno_ == 0 && std::ferror(file_) != 0) savedErrno_ = errno != 0 ? errno : EIO;
}

bool PictureInput::readFailed() const {
  return tooLong_ || (file_ != nullptr && std::ferror(file_) != 0);
}

std::string PictureInput::readError() const {
  if (tooLong_) {
    return "longer than " + std::to_string(kMaxStreamBytes >> 20) +
           " MiB, the most read from a pipe or device";
  }
  return std::error_code(savedErrno_ != 0 ? savedErrno_ : EIO, std::generic_category()).message();
}
