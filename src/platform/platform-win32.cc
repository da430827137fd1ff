// The file steps, the directory lock, standard input and output and the interrupt cleanup on
// Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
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
  if (DeleteFileA(name) != 0) return true;
  // Only files of ours are removed: a read-only attribute there came from the file replaced.
  return GetLastError() == ERROR_ACCESS_DENIED &&
         SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL) != 0 && DeleteFileA(name) != 0;
}

bool rawRename(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool rawAppend(int descriptor, const char* text) {
  const unsigned size = static_cast<unsigned>(std::strlen(text));
  return _write(descriptor, text, size) == static_cast<int>(size);
}

}  // namespace platform_internal

using namespace platform_internal;

namespace {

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
constexpr int kDeniedAttempts = 200;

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

namespace {

bool identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
}

bool identityOf(const char* name, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = identityOf(handle, info);
  CloseHandle(handle);
  return known;
}

bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& first,
                  const BY_HANDLE_FILE_INFORMATION& second) {
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

bool sameFile(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return identityOf(a, first) && identityOf(b, second) && sameIdentity(first, second);
}

bool isStandardStream(StandardStream stream, const char* name) {
  // Pipes and the console have no file identity: only a file can be the same file.
  BY_HANDLE_FILE_INFORMATION open{};
  BY_HANDLE_FILE_INFORMATION named{};
  const HANDLE handle =
      GetStdHandle(stream == StandardStream::kInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
  return identityOf(handle, open) && identityOf(name, named) && sameIdentity(open, named);
}

std::error_code syncFile(std::FILE* file) {
  const Fault fault = faultAt(FileStep::kSync);
  if (fault == Fault::kFail) return lastSystemError();
  errno = 0;
  if (std::fflush(file) != 0) return lastSystemError();
  if (fault == Fault::kNone && _commit(_fileno(file)) != 0) return lastSystemError();
  return {};
}

void syncDirectory(const std::string&) {
  // NTFS keeps its own journal of names; a directory cannot be flushed from here.
  faultAt(FileStep::kSync);
}

std::FILE* openRecordFile(const char* name) {
  if (faultAt(FileStep::kCreate) == Fault::kFail) return nullptr;
  // Shared for deletion, so that the interrupt cleanup can remove it while it is open.
  const HANDLE handle =
      CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "ab");
  if (file == nullptr) {
    _close(fd);
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

std::string whyNotOwnFile(const char*) {
  // Nobody plants names in another user's folders here.
  return {};
}

int descriptorOf(std::FILE* file) {
  return _fileno(file);
}

std::string lockFileName(const std::string& directory) {
  return directory + ".tarnwick.lock";
}

namespace platform_internal {

LockAttempt tryLock(const std::string& name, std::intptr_t& handle, std::string& why, int attempt) {
  // Exclusive, and gone with the last handle, so that a run that dies leaves no lock behind.
  const HANDLE opened =
      CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (opened != INVALID_HANDLE_VALUE) {
    handle = reinterpret_cast<std::intptr_t>(opened);
    return LockAttempt::kHeld;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION ||
      (error == ERROR_ACCESS_DENIED && attempt < kDeniedAttempts)) {
    return LockAttempt::kBusy;
  }
  why = "the lock file " + name + ": " +
        std::error_code(static_cast<int>(error), std::system_category()).message();
  return LockAttempt::kFailed;
}

}  // namespace platform_internal

void DirectoryLock::release() {
  if (handle_ == -1) return;
  const InterruptHold hold;
  gHeldLock = nullptr;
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
