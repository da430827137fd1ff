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
  // The most held of a pipe, device or terminal. Such an input cannot be read twice, so what was
  // read is kept, from its start, until the decoder says it reads on without seeking back: a
  // format read front to back (PNG, JPEG, GIF) holds only its first bytes, one read by seeking
  // (BMP, from the bottom up) the whole stream up to this limit, which keeps the program within
  // 64 MiB; an endless one must end somewhere.
  static constexpr std::size_t kMaxStreamBytes = std::size_t{56} << 20;

  // Takes ownership of `file`.
  explicit PictureInput(FilePointer file);
  // Reads `file` without closing it (standard input).
  struct Borrowed {};
  PictureInput(std::FILE* file, Borrowed);
  PictureInput(const std::uint8_t* data, std::size_t size);

  // Fewer than `n` bytes only at the end of the input, at the length limit or on a read error.
  std::size_t read(void* out, std::size_t n);
  // Moves the position; reads past the end simply find the end. A stream seeks back only while
  // it is kept.
  void seek(std::uint64_t position);
  // From here on the reader only goes forward (seeking forward skips): a stream keeps no more
  // of what it reads.
  void readOnward();
  // A stream kept whole will be about this long: room for it is made at once.
  void expectLength(std::uint64_t bytes);
  std::uint64_t position() const { return streamed_ ? position_ : stream_.position(); }
  // Reads stop at `bytes` from the start of the input: a longer one is too long (tooLong()).
  void limitLength(std::uint64_t bytes);

  // Whether the file reported a read error (as opposed to ending), or a stream went on past
  // kMaxStreamBytes while it was kept whole.
  bool readFailed() const;
  // The system's reason for the read error, as it was when the read failed.
  std::string readError() const;
  // Whether the input goes on past the limit of limitLength().
  bool tooLong() const { return pastLimit_; }

 private:
  // Reads a kept stream on until `end` bytes of it are kept, it ends, or it is too long.
  void keepUpTo(std::uint64_t end);
  // Reads the stream on to `position`, going onward.
  void skipTo(std::uint64_t position);
  // Whether a byte follows where the reader stands (reading it).
  bool goesOn();
  void noteReadError();

  FilePointer owned_;
  std::FILE* file_ = nullptr;
  ByteStream stream_;
  int savedErrno_ = 0;
  // A stream, read as it comes; its start kept while keeping_.
  bool streamed_ = false;
  bool keeping_ = true;
  std::vector<std::uint8_t> kept_;
  std::uint64_t position_ = 0;
  std::uint64_t streamOffset_ = 0;  // how much of the stream has been read
  bool ended_ = false;
  bool tooLongToKeep_ = false;
  std::uint64_t limit_ = UINT64_MAX;
  bool pastLimit_ = false;
};
