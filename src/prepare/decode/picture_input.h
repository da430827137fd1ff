// The bytes of a picture, from an open file or from memory, as the decoders pull them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bitmap/byte_stream.h"
#include "platform/file_handle.h"

class PictureInput {
 public:
  // Takes ownership of `file`.
  explicit PictureInput(FilePointer file);
  PictureInput(const std::uint8_t* data, std::size_t size);

  // Fewer than `n` bytes only at the end of the input or on a read error.
  std::size_t read(void* out, std::size_t n);
  // Moves the position; reads past the end simply find the end.
  void seek(std::uint64_t position) { stream_.seekStart(position); }
  // Whether the file reported a read error (as opposed to ending).
  bool readFailed() const;
  // The system's reason for the read error, as it was when the read failed.
  std::string readError() const;

 private:
  FilePointer file_;
  ByteStream stream_;
  int savedErrno_ = 0;
};
