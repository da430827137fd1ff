#include "prepare/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

#if defined(__EMSCRIPTEN__)
constexpr bool kThreads = false;  // built without thread support
#else
constexpr bool kThreads = true;
#endif

// Rows change hands a chunk at a time, so that either side waits at most once a chunk, and the
// ring holds a few chunks, so that neither waits while the other is merely slower for a while.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::uint32_t kChunks = 4;

}  // namespace

struct RowReadAhead::State {
  explicit State(PictureSource& picture) : source(picture) {}

  PictureSource& source;
  std::uint32_t height = 0;
  std::size_t rowBytes = 0;
  std::uint32_t chunkRows = 1;
  std::uint32_t capacity = 1;  // rows in the ring; row r lives in slot r % capacity
  std::vector<std::uint8_t> ring;
  // The caller's side.
  std::uint32_t nextRow = 0;
  std::uint32_t readable = 0;  // rows known to be filled
  bool ended = false;

  // Shared, under `mutex`.
  std::mutex mutex;
  std::condition_variable changed;
  std::uint32_t published = 0;  // rows filled by the thread
  std::uint32_t released = 0;   // rows the caller is done with
  bool failed = false;
  bool stop = false;
  std::exception_ptr thrown;
  std::thread thread;

  std::uint8_t* slot(std::uint32_t row) {
    return ring.data() + std::size_t{row % capacity} * rowBytes;
  }
  void produce();
};

void RowReadAhead::State::produce() {
  std::uint32_t row = 0;
  try {
    while (row < height) {
      const std::uint32_t end = std::min(row + chunkRows, height);
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || end <= released + capacity; });
        if (stop) return;
      }
      bool ok = true;
      while (ok && row < end) {
        ok = source.readRow(slot(row));
        if (ok) ++row;
      }
      const std::lock_guard<std::mutex> lock(mutex);
      published = row;
      failed = !ok;
      changed.notify_all();
      if (!ok) return;
    }
  } catch (...) {
    const std::lock_guard<std::mutex> lock(mutex);
    thrown = std::current_exception();
    published = row;
    failed = true;
    changed.notify_all();
  }
}

RowReadAhead::RowReadAhead(PictureSource& source) : state_(std::make_unique<State>(source)) {
  State& s = *state_;
  s.height = source.height();
  s.rowBytes = std::size_t{source.width()} * 4;
  if (kThreads && s.height > 1) {
    const std::size_t rows =
        std::max<std::size_t>(kChunkBytes / std::max<std::size_t>(s.rowBytes, 1), 1);
    s.chunkRows = static_cast<std::uint32_t>(std::min<std::size_t>(rows, s.height));
    s.capacity = s.chunkRows * kChunks;
    s.ring.resize(std::size_t{s.capacity} * s.rowBytes);
    try {
      s.thread = std::thread([&s] { s.produce(); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: read on the caller's thread below.
    }
  }
  s.chunkRows = 1;
  s.capacity = 1;
  s.ring.resize(s.rowBytes);
}

RowReadAhead::~RowReadAhead() {
  State& s = *state_;
  if (!s.thread.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.stop = true;
  }
  s.changed.notify_all();
  s.thread.join();
}

const std::uint8_t* RowReadAhead::next() {
  State& s = *state_;
  if (s.ended || s.nextRow >= s.height) return nullptr;
  if (!s.thread.joinable()) {
    s.ended = !s.source.readRow(s.ring.data());
    if (s.ended) return nullptr;
    ++s.nextRow;
    return s.ring.data();
  }
  if (s.nextRow % s.chunkRows == 0 || s.nextRow == s.readable) {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.released = s.nextRow;  // the caller's previous row included
    s.changed.notify_all();
    s.changed.wait(lock, [&] { return s.published > s.nextRow || s.failed; });
    s.readable = s.published;
    if (s.nextRow >= s.readable) {
      // The thread has failed and stopped; once joined, the source is the caller's to ask why.
      lock.unlock();
      s.thread.join();
      s.ended = true;
      if (s.thrown) std::rethrow_exception(s.thrown);
      return nullptr;
    }
  }
  return s.slot(s.nextRow++);
}
