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
  if (pastLimit_) return 0;
  const std::uint64_t at = position();
  const std::size_t allowed =
      at >= limit_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, limit_ - at));
  auto* bytes = static_cast<std::uint8_t*>(out);
  std::size_t got = 0;
  if (!streamed_) {
    errno = 0;
    got = stream_.read(bytes, allowed);
    if (got < allowed) noteReadError();
  } else if (keeping_) {
    keepUpTo(position_ + allowed);
    got = position_ < kept_.size()
              ? std::min(allowed, kept_.size() - static_cast<std::size_t>(position_))
              : 0;
    if (got != 0) std::memcpy(bytes, kept_.data() + position_, got);
    position_ += got;
  } else {
    // What was kept before the reader went onward is read first; then the stream itself, which
    // stands at the end of what was kept.
    if (position_ < kept_.size()) {
      got = std::min(allowed, kept_.size() - static_cast<std::size_t>(position_));
      std::memcpy(bytes, kept_.data() + position_, got);
      position_ += got;
    }
    if (got < allowed && position_ > streamOffset_ && position_ >= kept_.size()) {
      skipTo(position_);
    }
    if (got < allowed && position_ == streamOffset_ && !ended_) {
      errno = 0;
      const std::size_t more = std::fread(bytes + got, 1, allowed - got, file_);
      if (more < allowed - got) {
        ended_ = true;
        noteReadError();
      }
      got += more;
      position_ += more;
      streamOffset_ += more;
    }
    if (position_ >= kept_.size() && !kept_.empty()) std::vector<std::uint8_t>().swap(kept_);
  }
  if (allowed < n && got == allowed && !readFailed()) pastLimit_ = goesOn();
  return got;
}

bool PictureInput::goesOn() {
  if (!streamed_) return stream_.get() >= 0;
  if (keeping_) {
    keepUpTo(position_ + 1);
    return position_ < kept_.size();
  }
  return !ended_ && position_ == streamOffset_ && std::fgetc(file_) != EOF;
}

void PictureInput::seek(std::uint64_t position) {
  if (streamed_) {
    position_ = position;
  } else {
    stream_.seekStart(position);
  }
}

void PictureInput::readOnward() {
  keeping_ = false;
}

void PictureInput::expectLength(std::uint64_t bytes) {
  if (streamed_ && keeping_) {
    kept_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kMaxStreamBytes)));
  }
}

void PictureInput::skipTo(std::uint64_t position) {
  std::uint8_t discard[4096];
  while (streamOffset_ < position && !ended_) {
    const std::size_t step =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof discard, position - streamOffset_));
    errno = 0;
    const std::size_t got = std::fread(discard, 1, step, file_);
    streamOffset_ += got;
    if (got < step) {
      ended_ = true;
      noteReadError();
    }
  }
}

void PictureInput::limitLength(std::uint64_t bytes) {
  limit_ = bytes;
}

void PictureInput::keepUpTo(std::uint64_t end) {
  while (kept_.size() < end && !ended_) {
    if (kept_.size() == kMaxStreamBytes) {
      // Only a byte beyond the limit tells a stream that stops there from one that goes on.
      tooLongToKeep_ = std::fgetc(file_) != EOF;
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
    streamOffset_ = kept_.size();
    if (got < block) {
      ended_ = true;
      noteReadError();
    }
  }
}

void PictureInput::noteReadError() {
  if (savedErrno_ == 0 && readFailed()) savedErrno_ = errno != 0 ? errno : EIO;
}

bool PictureInput::readFailed() const {
  return tooLongToKeep_ || (file_ != nullptr && std::ferror(file_) != 0);
}

std::string PictureInput::readError() const {
  if (tooLongToKeep_) {
    return "longer than " + std::to_string(kMaxStreamBytes >> 20) +
           " MiB, the most read from a pipe or device";
  }
  return std::error_code(savedErrno_ != 0 ? savedErrno_ : EIO, std::generic_category()).message();
}
