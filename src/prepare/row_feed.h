// Rows of a picture handed on in order, however they are made: in turn on the caller's thread,
// or ahead of time on another (RowReadAhead).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "prepare/picture_source.h"

class RowFeed {
 public:
  virtual ~RowFeed() = default;
  // The next row of RGBA, valid until the following call; nullptr once the source has failed,
  // when its error() and failure() say why.
  virtual const std::uint8_t* next() = 0;
};

// The rows read from `source` on the caller's thread as they are asked for.
class RowsInTurn : public RowFeed {
 public:
  explicit RowsInTurn(PictureSource& source)
      : source_(source), row_(std::size_t{source.width()} * 4) {}
  const std::uint8_t* next() override {
    return source_.readRow(row_.data()) ? row_.data() : nullptr;
  }

 private:
  PictureSource& source_;
  std::vector<std::uint8_t> row_;
};
