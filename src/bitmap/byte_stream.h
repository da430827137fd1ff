// The one input path of the bitmap reader: a byte stream over an open file or over bytes in memory.
// Reads go through a block buffer of our own so that a picture costs a few block reads, not a
// locked library call per byte. Seeks only move the position; a seek past the end is not an
// error, the next read simply finds the end of the stream (as a stdio seek on a regular file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

class ByteStream {
 public:
  // Reads from `file` (not owned, not closed) starting at its current position, taken as 0.
  explicit ByteStream(std::FILE* file);
  // Reads from a copy-free view of `data`, which must outlive the stream.
  ByteStream(const std::uint8_t* data, std::size_t size);

  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // The next byte (0 to 255), or -1 at the end of the stream.
  int get();
  // Reads up to `n` bytes into `out`; returns how many were read (fewer only at the end).
  std::size_t read(std::uint8_t* out, std::size_t n);
  // Moves the position; false, with the position unchanged, when the new one cannot be
  // represented.
  bool seekStart(std::uint64_t offset);
  bool seekCurrent(std::int64_t delta);
  std::uint64_t position() const;

 private:
  // Bytes of data_ available from position_ on.
  std::size_t buffered() const;
  // Loads the block that starts at position_; false at the end of the stream.
  bool fill();
  bool moveFileTo(std::uint64_t target);

  std::FILE* file_ = nullptr;
  // File mode only; left uninitialised, as every byte used is read first.
  std::unique_ptr<std::uint8_t[]> block_;
  const std::uint8_t* data_ = nullptr;
  std::uint64_t dataStart_ = 0;  // stream position of data_[0]
  std::size_t dataSize_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t filePosition_ = 0;  // stream position the FILE is at
};
