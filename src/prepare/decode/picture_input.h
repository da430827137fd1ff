// The bytes of a picture, from an open file or from memory, as the decoders pull them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap/byte_stream.h"
#include "platform/file_handle.h"

class PictureInput {
 public:
  // The most read from a pipe, device or terminal: such an input cannot be read twice, so what
  // was read is kept, and an endless one must end somewhere.
  static constexpr std::size_t kMaxStreamBytes = std::size_t{64} << 20;

  // Takes ownership of `file`.
  explicit PictureInput(FilePointer file);
  // Reads `file` without closing it (standard input).
  struct Borrowed {};
  PictureInput(std::FILE* file, Borrowed);
  PictureInput(const std::uint8_t* data, std::size_t size);

  // Fewer than `n` bytes only at the end of the input or on a read error.
  std::size_t read(void* out, std::size_t n);
  // Moves the position; reads past the end simply find the end.
  void seek(std::uint64_t position);
  // Whether the file reported a read error (as opposed to ending), or a stream went on past
  // kMaxStreamBytes.
  bool readFailed() const;
  // The system's reason for the read error, as it was when the read failed.
  std::string readError() const;

 private:
  // Reads a stream on until `end` bytes of it are kept, it ends, or it is too long.
  void keepUpTo(std::uint64_t end);

  FilePointer owned_;
  std::FILE* file_ = nullptr;
  ByteStream stream_;
  int savedErrno_ = 0;
  // A stream, read as it comes and kept from its start.
  bool streamed_ = false;
  std::vector<std::uint8_t> kept_;
  std::uint64_t position_ = 0;
  bool ended_ = false;
  bool tooLong_ = false;
};
