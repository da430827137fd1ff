// The file steps, the directory lock, standard input and output and the interrupt cleanup on
// POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/commit_state.h"
#include "platform/directory_lock.h"
#include "platform/file_handle.h"
#include "platform/input_files.h"
#include "platform/platform_files.h"
#include "platform/platform_internal.h"

namespace platform_internal {

bool rawRemove(const char* name) {
  return ::unlink(name) == 0;
}

bool rawRename(const char* from, const char* to) {
  return ::rename(from, to) == 0;
}

bool rawAppend(int descriptor, const char* text) {
  const std::size_t size = std::strlen(text);
  return ::write(descriptor, text, size) == static_cast<ssize_t>(size);
}

}  // namespace platform_internal

using namespace platform_internal;

namespace {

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
  if (gState != nullptr) undoCommit(*gState);
  if (gHeldLock != nullptr) ::unlink(gHeldLock);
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

// The parent directory of `path`, to open or stat.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A sticky directory anyone may write, such as /tmp: there every user can plant a name, but
// only its owner can remove it.
bool sharedDirectory(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
}

// Whether `found`, the file `name`, is another user's in such a directory.
bool plantedByOther(const struct stat& found, const char* name) {
  struct stat directory {};
  return found.st_uid != ::geteuid() && ::stat(parentOf(name).c_str(), &directory) == 0 &&
         sharedDirectory(directory);
}

bool sameIdentity(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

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
  const Fault fault = faultAt(FileStep::kUnnamed);
  int fd = -1;
  if (fault != Fault::kFail) {
    errno = 0;
    fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  }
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
  struct stat directory {};
  if (::stat(parentOf(link).c_str(), &directory) != 0) return false;
  return !sharedDirectory(directory) || directory.st_uid == found.st_uid;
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
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && sameIdentity(first, second);
}

bool isStandardStream(StandardStream stream, const char* name) {
  struct stat open {};
  struct stat named {};
  const int fd = stream == StandardStream::kInput ? STDIN_FILENO : STDOUT_FILENO;
  return ::fstat(fd, &open) == 0 && ::stat(name, &named) == 0 && sameIdentity(open, named);
}

std::error_code syncFile(std::FILE* file) {
  const Fault fault = faultAt(FileStep::kSync);
  if (fault == Fault::kFail) return lastSystemError();
  errno = 0;
  if (std::fflush(file) != 0) return lastSystemError();
  // Under the tests' faults a sync never reaches the disk.
  if (fault == Fault::kNone && ::fsync(::fileno(file)) != 0) return lastSystemError();
  raiseIfDue(fault);
  return {};
}

void syncDirectory(const std::string& directory) {
  const Fault fault = faultAt(FileStep::kSync);
  if (fault != Fault::kNone) {
    raiseIfDue(fault);
    return;
  }
  const int fd = ::open(directory.empty() ? "." : directory.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  // Some file systems refuse to sync a directory; their entries then go when the system likes.
  if (::fsync(fd) != 0) {
  }
  ::close(fd);
}

std::FILE* openRecordFile(const char* name) {
  const Fault fault = faultAt(FileStep::kCreate);
  if (fault == Fault::kFail) return nullptr;
  const int fd = ::open(
      name, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  raiseIfDue(fault);
  return file;
}

std::string whyNotOwnFile(const char* name) {
  struct stat found {};
  if (::lstat(name, &found) != 0) return {};
  if (S_ISLNK(found.st_mode)) return "a symbolic link";
  if (!S_ISREG(found.st_mode)) return "not a regular file";
  return plantedByOther(found, name) ? "another user's" : "";
}

int descriptorOf(std::FILE* file) {
  return ::fileno(file);
}

std::string lockFileName(const std::string& directory) {
  struct stat found {};
  if (::stat(directory.empty() ? "." : directory.c_str(), &found) == 0 && sharedDirectory(found)) {
    return directory + ".tarnwick-" + std::to_string(::geteuid()) + ".lock";
  }
  return directory + ".tarnwick.lock";
}

namespace platform_internal {

LockAttempt tryLock(const std::string& name, std::intptr_t& handle, std::string& why, int) {
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  errno = 0;
  // The lock is a plain file of its own: a link by that name is someone else's doing.
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  // Another user's lock file may not be ours to write; reading is enough to lock it locally.
  if (fd < 0 && errno == EACCES) fd = ::open(name.c_str(), O_RDONLY | kFlags);
  const std::string lock = "the lock file " + name;
  if (fd < 0) {
    why = errno == ELOOP    ? lock + " is a symbolic link, which is not followed"
          : errno == EISDIR ? lock + " is a directory"
                            : lock + ": " + lastSystemError().message();
    return LockAttempt::kFailed;
  }
  struct stat held {};
  if (::fstat(fd, &held) != 0) {
    why = lock + ": " + lastSystemError().message();
  } else if (!S_ISREG(held.st_mode)) {
    why = lock + " is not a regular file";
  } else if (plantedByOther(held, name.c_str())) {
    why = lock + " belongs to another user";
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK || errno == EINTR;
    if (!busy) why = lock + ": " + lastSystemError().message();
    ::close(fd);
    return busy ? LockAttempt::kBusy : LockAttempt::kFailed;
  } else {
    // The holder before us removes the file as it lets go; a lock on a removed file is no lock.
    struct stat named {};
    if (::stat(name.c_str(), &named) == 0 && sameIdentity(held, named)) {
      handle = fd;
      return LockAttempt::kHeld;
    }
    ::close(fd);
    return LockAttempt::kBusy;
  }
  ::close(fd);
  return LockAttempt::kFailed;
}

}  // namespace platform_internal

void DirectoryLock::release() {
  if (handle_ == -1) return;
  const InterruptHold hold;
  gHeldLock = nullptr;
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
