// The file steps every system takes alike.
#include "platform/platform_files.h"

#include <cerrno>
#include <csignal>

#include "platform/directory_lock.h"
#include "platform/file_handle.h"
#include "platform/platform_internal.h"

namespace platform_internal {

namespace {
int gSignalDue = 0;
}  // namespace

const CommitState* gState = nullptr;
int gHoldDepth = 0;

Fault faultAt(FileStep step) {
  const FileFaultAction action = fileFaultAt(step);
  gSignalDue = action.signal;
  if (action.kind == FileFaultAction::kFail) return Fault::kFail;
  return action.kind == FileFaultAction::kRaise ? Fault::kRaise : Fault::kNone;
}

void raiseIfDue(Fault fault) {
  if (fault == Fault::kRaise) std::raise(gSignalDue);
}

}  // namespace platform_internal

using namespace platform_internal;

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
  rawRemove(name);
}

DirectoryLock::~DirectoryLock() {
  release();
}
