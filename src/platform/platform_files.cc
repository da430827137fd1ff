// The file steps every system takes alike.
#include "platform/platform_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/directory_lock.h"
#include "platform/file_handle.h"
#include "platform/platform_internal.h"

namespace platform_internal {

namespace {
// Overwritten by every faultAt call, so raiseIfDue must run before the next faultAt or the armed
// signal is lost.
int gSignalDue = 0;
}  // namespace

const CommitState* gState = nullptr;
const char* gHeldLock = nullptr;
int gHoldDepth = 0;

Fault faultAt(FileStep step) {
  const FileFaultAction action = fileFaultAt(step);
  gSignalDue = action.signal;
  switch (action.kind) {
    case FileFaultAction::kFail:
      return Fault::kFail;
    case FileFaultAction::kRaise:
      return Fault::kRaise;
    case FileFaultAction::kSkip:
      return Fault::kSkip;
    case FileFaultAction::kNone:
      break;
  }
  return Fault::kNone;
}

void raiseIfDue(Fault fault) {
  if (fault == Fault::kRaise) std::raise(gSignalDue);
}

}  // namespace platform_internal

using namespace platform_internal;

// An empty write succeeds without touching `bytes`. The signal is raised only after fwrite has
// taken everything, so an interrupt lands after the step, not instead of it.
std::error_code writeToFile(std::FILE* file, const std::uint8_t* bytes, std::size_t size) {
  const Fault fault = faultAt(FileStep::kWrite);
  if (fault == Fault::kFail) return lastSystemError();
  errno = 0;
  if (size != 0 && std::fwrite(bytes, 1, size, file) != size) return lastSystemError();
  raiseIfDue(fault);
  return {};
}

std::error_code closeFile(std::FILE* file) {
  const Fault fault = faultAt(FileStep::kClose);
  // Kept because clearing errno and calling fclose would lose the armed error; the stream is
  // closed even when a failure is armed.
  const int armedError = errno;
  errno = 0;
  // Closing flushes the stream's buffer, so a full disk may only show here.
  const bool closed = std::fclose(file) == 0;
  if (fault == Fault::kFail) {
    errno = armedError;
    return lastSystemError();
  }
  if (!closed) return lastSystemError();
  raiseIfDue(fault);
  return {};
}

void removeFile(const char* name) {
  const Fault fault = faultAt(FileStep::kRemove);
  if (fault == Fault::kFail) return;
  rawRemove(name);
  raiseIfDue(fault);
}

DirectoryLock::~DirectoryLock() {
  release();
}

// Returns "" once the lock is held, otherwise the reason; a busy lock is retried for as long as
// tryLock reports kBusy.
std::string DirectoryLock::acquire(const std::string& name) {
  release();
  const auto start = std::chrono::steady_clock::now();
  bool told = false;
  auto pause = std::chrono::milliseconds(1);
  for (int attempt = 0;; ++attempt) {
    {
      // A lock file made and not yet known to the cleanup would stay behind.
      const InterruptHold hold;
      std::string why;
      switch (tryLock(name, handle_, why, attempt)) {
        case LockAttempt::kHeld:
          name_ = name;
          // Points into name_, so it is set after the assignment, and release() clears it before
          // emptying name_.
          gHeldLock = name_.c_str();
          return {};
        case LockAttempt::kFailed:
          return why;
        case LockAttempt::kBusy:
          break;
      }
    }
    // The hold has ended by here, so an interrupt can be handled during the wait.
    if (!told && std::chrono::steady_clock::now() - start >= std::chrono::seconds(1)) {
      std::fprintf(stderr, "Waiting for the lock file %s, which another run holds\n", name.c_str());
      std::fflush(stderr);
      told = true;
    }
    std::this_thread::sleep_for(pause);
    // Sleeps run 1, 2, 4, 8, 16, 32, then 50 ms, since 64 is capped.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}
