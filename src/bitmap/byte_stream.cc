#include "bitmap/byte_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr int kSeekFailed = -1;
}  // namespace

ByteStream::ByteStream(std::FILE* file) : file_(file) {}

ByteStream::ByteStream(const std::uint8_t* data, std::size_t size)
    : data_(data), dataSize_(data == nullptr ? 0 : size) {}

int ByteStream::get() {
  if (buffered() == 0 && !fill()) return -1;
  const std::uint8_t byte = data_[position_ - dataStart_];
  ++position_;
  return byte;
}

std::size_t ByteStream::read(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (buffered() == 0 && !fill()) break;
    const std::size_t chunk = std::min(n - done, buffered());
    std::memcpy(out + done, data_ + (position_ - dataStart_), chunk);
    done += chunk;
    position_ += chunk;
  }
  return done;
}

int ByteStream::seekStart(std::uint64_t offset) {
  position_ = offset;
  return 0;
}

int ByteStream::seekCurrent(std::int64_t delta) {
  if (delta < 0) {
    // Negating INT64_MIN directly would overflow.
    const std::uint64_t back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    if (back > position_) return kSeekFailed;
    position_ -= back;
  } else {
    const std::uint64_t ahead = static_cast<std::uint64_t>(delta);
    if (ahead > UINT64_MAX - position_) return kSeekFailed;
    position_ += ahead;
  }
  return 0;
}

std::uint64_t ByteStream::position() const {
  return position_;
}

std::size_t ByteStream::buffered() const {
  if (position_ < dataStart_ || position_ - dataStart_ >= dataSize_) return 0;
  return dataSize_ - static_cast<std::size_t>(position_ - dataStart_);
}

bool ByteStream::fill() {
  if (file_ == nullptr) return false;
  if (!block_) {
    // A failure here is running out of memory, not the end of the file.
    block_.reset(new std::uint8_t[kBlockSize]);
  }
  if (!moveFileTo(position_)) return false;
  const std::size_t got = std::fread(block_.get(), 1, kBlockSize, file_);
  filePosition_ += got;
  data_ = block_.get();
  dataStart_ = position_;
  dataSize_ = got;
  return got > 0;
}

bool ByteStream::moveFileTo(std::uint64_t target) {
  if (target == filePosition_) return true;
  // Seeking by the distance rather than to an absolute offset keeps the argument small enough for
  // a long even where long has 32 bits; a distance it cannot hold reads as the end of the stream.
  const bool forward = target > filePosition_;
  const std::uint64_t distance = forward ? target - filePosition_ : filePosition_ - target;
  if (distance > static_cast<std::uint64_t>(LONG_MAX)) return false;
  const long step = forward ? static_cast<long>(distance) : -static_cast<long>(distance);
  // A refused seek leaves the file where it was, so a later seek back still finds its bytes.
  if (std::fseek(file_, step, SEEK_CUR) != 0) return false;
  filePosition_ = target;
  return true;
}
