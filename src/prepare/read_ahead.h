// Reads a picture's rows on a second thread while the caller works on the rows before, so that
// making the rows (decoding and fitting) and using them overlap. The rows arrive in order and
// unchanged, so the result does not depend on the thread; where no thread can be had (the web
// build, a process out of threads) the rows are read on the caller's thread instead.
#pragma once

#include <cstdint>
#include <memory>

#include "prepare/picture_source.h"
#include "prepare/row_feed.h"

class RowReadAhead : public RowFeed {
 public:
  explicit RowReadAhead(PictureSource& source);
  ~RowReadAhead() override;  // stops the thread, if any, once it has finished the row it is on
  RowReadAhead(const RowReadAhead&) = delete;
  RowReadAhead& operator=(const RowReadAhead&) = delete;

  // The next row, valid until the following call; nullptr once the source has failed, when its
  // error() and failure() may be read. An exception thrown by the source is thrown here.
  const std::uint8_t* next() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
