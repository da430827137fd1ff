#include "platform/platform_files.h"

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/file_faults.h"
#include "platform/file_handle.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The signal a fault raises once its step has acted.
int gSignalDue = 0;

enum class Fault { kNone, kFail, kRaise };

// Whether the tests have made this call of `step` fail (errno set) or be interrupted.
Fault faultAt(FileStep step) {
  const FileFaultAction action = fileFaultAt(step);
  gSignalDue = action.signal;
  if (action.kind == FileFaultAction::kFail) return Fault::kFail;
  return action.kind == FileFaultAction::kRaise ? Fault::kRaise : Fault::kNone;
}

void raiseIfDue(Fault fault) {
  if (fault == Fault::kRaise) std::raise(gSignalDue);
}

// The cleanup the interrupt handlers run; set only while an InterruptCleanup lives.
const CommitState* gState = nullptr;
// Nesting depth of InterruptHold.
int gHoldDepth = 0;

// Plain removal and renaming for undoCommit: safe in a signal handler.
bool rawRemove(const char* name);
bool rawRename(const char* from, const char* to);

}  // namespace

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

bool undoCommit(const CommitState& state) {
  bool restored = true;
  if (state.committed) {
    for (const PendingOutput& output : state.outputs) {
      if (output.stage == PendingOutput::kInPlace && output.hadOld)
        rawRemove(output.backup.c_str());
    }
    return true;
  }
  for (std::size_t k = state.outputs.size(); k-- > 0;) {
    const PendingOutput& output = state.outputs[k];
    switch (output.stage) {
      case PendingOutput::kNothing:
      case PendingOutput::kDone:
        break;
      case PendingOutput::kWritten:
        rawRemove(output.temporary.c_str());
        break;
      case PendingOutput::kAsideLinked:
        rawRemove(output.backup.c_str());
        rawRemove(output.temporary.c_str());
        break;
      case PendingOutput::kAsideMoved:
        restored = rawRename(output.backup.c_str(), output.target.c_str()) && restored;
        rawRemove(output.temporary.c_str());
        break;
      case PendingOutput::kInPlace:
        if (output.hadOld) {
          restored = rawRename(output.backup.c_str(), output.target.c_str()) && restored;
        } else {
          rawRemove(output.target.c_str());
        }
        break;
    }
  }
  return restored;
}

void abandonCommitInProgress() {
  if (gState == nullptr) return;
  const InterruptHold hold;
  undoCommit(*gState);
  if (!gState->lockName.empty()) rawRemove(gState->lockName.c_str());
}

#ifdef _WIN32

namespace {

bool rawRemove(const char* name) {
  if (DeleteFileA(name) != 0) return true;
  // Only files of ours are removed: a read-only attribute there came from the file replaced.
  return GetLastError() == ERROR_ACCESS_DENIED &&
         SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL) != 0 && DeleteFileA(name) != 0;
}

bool rawRename(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

std::error_code lastWindowsError() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// Taken by the main thread for each step and by the console handler, which runs on a thread of
// its own, before it undoes anything.
SRWLOCK gStepLock = SRWLOCK_INIT;

BOOL WINAPI onConsoleEvent(DWORD) {
  AcquireSRWLockExclusive(&gStepLock);
  if (gState != nullptr) undoCommit(*gState);
  // Not handled: the system's handler ends the process, with the lock still held so that the
  // main thread takes no further step meanwhile.
  return FALSE;
}

// A lock file removed between another run's open and its taking the lock shows as access denied
// for a moment; a directory we may not write shows so for good.
constexpr int kDeniedAttempts = 2000;
constexpr DWORD kRetryMilliseconds = 5;

}  // namespace

std::FILE* openNewFile(const char* name) {
  if (faultAt(FileStep::kCreate) == Fault::kFail) return nullptr;
  // The system C library ignores fopen's "x"; the low-level open honours _O_EXCL.
  const int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}

std::FILE* openExistingFile(const char* name) {
  if (faultAt(FileStep::kCreate) == Fault::kFail) return nullptr;
  return std::fopen(name, "wb");
}

std::error_code renameReplacing(const char* from, const char* to) {
  const Fault fault = faultAt(FileStep::kRename);
  if (fault == Fault::kFail) return lastSystemError();
  // The C library's rename refuses an existing target here.
  if (!rawRename(from, to)) return lastWindowsError();
  return {};
}

std::error_code linkFile(const char*, const char*) {
  if (faultAt(FileStep::kLink) == Fault::kFail) return lastSystemError();
  // Not here: a second name shares the file's read-only attribute, and undoing would then have
  // to change the attribute of the very file it keeps. Old files are moved aside instead.
  return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code checkReplaceable(const char* name) {
  errno = 0;
  const int fd = _open(name, _O_WRONLY | _O_BINARY);
  if (fd < 0) return lastSystemError();
  _close(fd);
  return {};
}

void copyPermissions(const char*, const char*) {
  // A read-only file is refused before this; nothing else carries over.
}

void copyPermissions(const char*, std::FILE*) {}

std::FILE* openUnnamedFile(const std::string&, bool& unsupported) {
  unsupported = true;
  errno = ENOTSUP;
  return nullptr;
}

std::error_code nameUnnamedFile(std::FILE*, const char*) {
  return std::make_error_code(std::errc::operation_not_supported);
}

bool linkFollowable(const char*) {
  // Creating a symbolic link takes a privilege here; nobody plants one in a shared folder.
  return true;
}

bool isRegularFile(std::FILE* file) {
  struct _stat64 status {};
  return _fstat64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

std::FILE* binaryStandardInput() {
  _setmode(_fileno(stdin), _O_BINARY);
  return stdin;
}

std::error_code writeStandardOutput(const std::vector<std::uint8_t>& bytes) {
  if (faultAt(FileStep::kWrite) == Fault::kFail) return lastSystemError();
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  errno = 0;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (!written || std::fflush(stdout) != 0) return lastSystemError();
  return {};
}

bool sameFile(const char* a, const char* b) {
  const auto identity = [](const char* name, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle =
        CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return identity(a, first) && identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

std::error_code DirectoryLock::acquire(const std::string& name) {
  release();
  for (int denied = 0;;) {
    // Exclusive, and gone with the last handle, so that a run that dies leaves no lock behind.
    const HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      name_ = name;
      handle_ = reinterpret_cast<std::intptr_t>(handle);
      return {};
    }
    const DWORD error = GetLastError();
    const bool busy = error == ERROR_SHARING_VIOLATION ||
                      (error == ERROR_ACCESS_DENIED && ++denied < kDeniedAttempts);
    if (!busy) return std::error_code(static_cast<int>(error), std::system_category());
    Sleep(kRetryMilliseconds);
  }
}

void DirectoryLock::release() {
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  name_.clear();
}

InterruptCleanup::InterruptCleanup(const CommitState& state) {
  gState = &state;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptCleanup::~InterruptCleanup() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  gState = nullptr;
}

InterruptHold::InterruptHold() {
  if (gHoldDepth++ == 0) AcquireSRWLockExclusive(&gStepLock);
}

InterruptHold::~InterruptHold() {
  if (--gHoldDepth == 0) ReleaseSRWLockExclusive(&gStepLock);
}

#else

namespace {

bool rawRemove(const char* name) {
  return ::unlink(name) == 0;
}

bool rawRename(const char* from, const char* to) {
  return ::rename(from, to) == 0;
}

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kInterruptCount = sizeof kInterrupts / sizeof kInterrupts[0];
struct sigaction gPreviousActions[kInterruptCount];
struct sigaction gPreviousFileSizeAction;
sigset_t gMaskBeforeHold;

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

extern "C" void onInterrupt(int signal) {
  if (gState != nullptr) {
    undoCommit(*gState);
    if (!gState->lockName.empty()) ::unlink(gState->lockName.c_str());
  }
  // Ends the process as the signal would have: delivered once this handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  std::raise(signal);
}

// Ignores `signal` until the destructor, so that the call it concerns fails with an errno.
class IgnoredSignal {
 public:
  explicit IgnoredSignal(int signal) : signal_(signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal_, &ignore, &previous_);
  }
  ~IgnoredSignal() { sigaction(signal_, &previous_, nullptr); }
  IgnoredSignal(const IgnoredSignal&) = delete;
  IgnoredSignal& operator=(const IgnoredSignal&) = delete;

 private:
  int signal_;
  struct sigaction previous_ {};
};

}  // namespace

std::FILE* openNewFile(const char* name) {
  const Fault fault = faultAt(FileStep::kCreate);
  if (fault == Fault::kFail) return nullptr;
  std::FILE* file = std::fopen(name, "wbx");
  if (file != nullptr) raiseIfDue(fault);
  return file;
}

std::FILE* openExistingFile(const char* name) {
  const Fault fault = faultAt(FileStep::kCreate);
  if (fault == Fault::kFail) return nullptr;
  std::FILE* file = std::fopen(name, "wb");
  if (file != nullptr) raiseIfDue(fault);
  return file;
}

std::error_code renameReplacing(const char* from, const char* to) {
  const Fault fault = faultAt(FileStep::kRename);
  if (fault == Fault::kFail) return lastSystemError();
  errno = 0;
  if (!rawRename(from, to)) return lastSystemError();
  raiseIfDue(fault);
  return {};
}

std::error_code linkFile(const char* existing, const char* newName) {
  const Fault fault = faultAt(FileStep::kLink);
  if (fault == Fault::kFail) return lastSystemError();
  errno = 0;
  if (::link(existing, newName) != 0) return lastSystemError();
  raiseIfDue(fault);
  return {};
}

std::error_code checkReplaceable(const char* name) {
  errno = 0;
  const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return lastSystemError();
  struct stat file {};
  const bool known = ::fstat(fd, &file) == 0;
  ::close(fd);
  // Found now rather than by the rename, which would come after older files were moved aside.
  struct stat directory {};
  const std::string path = name;
  const std::string parent = path.substr(0, path.find_last_of('/') + 1);
  const uid_t user = ::geteuid();
  if (known && ::stat(parent.empty() ? "." : parent.c_str(), &directory) == 0 &&
      (directory.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user &&
      directory.st_uid != user) {
    return std::make_error_code(std::errc::operation_not_permitted);
  }
  return {};
}

void copyPermissions(const char* from, const char* to) {
  struct stat old {};
  if (::stat(from, &old) != 0) return;
  // Only root, or an owner changing the group to one of their own, may do this; otherwise the
  // file is ours, as with any new file.
  if (::chown(to, old.st_uid, old.st_gid) != 0) {
  }
  ::chmod(to, old.st_mode & 0777);
}

void copyPermissions(const char* from, std::FILE* to) {
  struct stat old {};
  if (::stat(from, &old) != 0) return;
  const int fd = ::fileno(to);
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
  }
  ::fchmod(fd, old.st_mode & 0777);
}

std::FILE* openUnnamedFile(const std::string& directory, bool& unsupported) {
  unsupported = false;
#ifdef O_TMPFILE
  const Fault fault = faultAt(FileStep::kCreate);
  if (fault == Fault::kFail) return nullptr;
  errno = 0;
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Older kernels take the flag for O_DIRECTORY alone; some file systems refuse it.
    unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  raiseIfDue(fault);
  return file;
#else
  (void)directory;
  unsupported = true;
  errno = ENOTSUP;
  return nullptr;
#endif
}

std::error_code nameUnnamedFile(std::FILE* file, const char* name) {
#ifdef O_TMPFILE
  const Fault fault = faultAt(FileStep::kLink);
  if (fault == Fault::kFail) return lastSystemError();
  errno = 0;
  if (std::fflush(file) != 0) return lastSystemError();
  const int fd = ::fileno(file);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  errno = 0;
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) != 0) {
    // Without /proc, the file itself can be named, by a process that may read any file.
    if (errno != ENOENT) return lastSystemError();
    errno = 0;
    if (::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) != 0) return lastSystemError();
  }
  raiseIfDue(fault);
  return {};
#else
  (void)file;
  (void)name;
  return std::make_error_code(std::errc::operation_not_supported);
#endif
}

bool linkFollowable(const char* link) {
  struct stat found {};
  if (::lstat(link, &found) != 0 || !S_ISLNK(found.st_mode)) return true;
  const uid_t user = ::geteuid();
  if (found.st_uid == user) return true;
  const std::string path = link;
  const std::size_t slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat directory {};
  if (::stat(parent.c_str(), &directory) != 0) return false;
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || directory.st_uid == found.st_uid;
}

bool isRegularFile(std::FILE* file) {
  struct stat status {};
  return ::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

std::FILE* binaryStandardInput() {
  return stdin;
}

std::error_code writeStandardOutput(const std::vector<std::uint8_t>& bytes) {
  if (faultAt(FileStep::kWrite) == Fault::kFail) return lastSystemError();
  const IgnoredSignal closedPipe(SIGPIPE);
  const IgnoredSignal fileSizeLimit(SIGXFSZ);
  errno = 0;
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (!written || std::fflush(stdout) != 0) return lastSystemError();
  return {};
}

bool sameFile(const char* a, const char* b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::error_code DirectoryLock::acquire(const std::string& name) {
  release();
  for (;;) {
    errno = 0;
    // The lock is a plain file of its own: a link by that name is someone else's doing.
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Another user's lock file may not be ours to write; reading is enough to lock it locally.
    if (fd < 0 && errno == EACCES) fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return lastSystemError();
    int locked;
    do {
      errno = 0;
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const std::error_code error = lastSystemError();
      ::close(fd);
      return error;
    }
    // The holder before us removes the file as it lets go; a lock on a removed file is no lock.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      name_ = name;
      handle_ = fd;
      return {};
    }
    ::close(fd);
  }
}

void DirectoryLock::release() {
  if (handle_ == -1) return;
  // Removed while still held, so that whoever opens the name next gets a fresh file to lock.
  ::unlink(name_.c_str());
  ::close(static_cast<int>(handle_));
  handle_ = -1;
  name_.clear();
}

InterruptCleanup::InterruptCleanup(const CommitState& state) {
  gState = &state;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  action.sa_mask = interruptSet();
  for (std::size_t k = 0; k < kInterruptCount; ++k) {
    sigaction(kInterrupts[k], nullptr, &gPreviousActions[k]);
    // A signal the caller chose to ignore (as under nohup) stays ignored.
    if (gPreviousActions[k].sa_handler != SIG_IGN) sigaction(kInterrupts[k], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &gPreviousFileSizeAction);
}

InterruptCleanup::~InterruptCleanup() {
  sigaction(SIGXFSZ, &gPreviousFileSizeAction, nullptr);
  for (std::size_t k = 0; k < kInterruptCount; ++k) {
    sigaction(kInterrupts[k], &gPreviousActions[k], nullptr);
  }
  gState = nullptr;
}

InterruptHold::InterruptHold() {
  if (gHoldDepth++ == 0) {
    const sigset_t set = interruptSet();
    sigprocmask(SIG_BLOCK, &set, &gMaskBeforeHold);
  }
}

InterruptHold::~InterruptHold() {
  if (--gHoldDepth == 0) sigprocmask(SIG_SETMASK, &gMaskBeforeHold, nullptr);
}

#endif

DirectoryLock::~DirectoryLock() {
  release();
}
