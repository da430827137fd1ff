/*
 * Supplies the exclusive create, replacing rename and file identity check, once on the Win32 API
 * and once on POSIX calls, with the same results for callers. Failures come back as a null
 * pointer, an error code or false, and nothing is printed here.
 */
#include "writers/platform_files.h"

#include <cerrno>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "file_handle.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

std::FILE* openNewFile(const char* name) {
  // The system C library ignores fopen's "x"; the low-level open honours _O_EXCL.
  const int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  // The stream takes over the descriptor only when _fdopen succeeds; otherwise it must be closed
  // here or it leaks.
  if (file == nullptr) _close(fd);
  return file;
}

std::error_code renameReplacing(const char* from, const char* to) {
  // The C library's rename refuses an existing target here.
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0) return {};
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

bool sameFile(const char* a, const char* b) {
  const auto identity = [](const char* name, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 asks for attributes only, the share flags tolerate other open handles, and backup
    // semantics let a directory be opened too.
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
  // A file index is unique only within its volume, so the serial number must match as well as both
  // index halves.
  return identity(a, first) && identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

#else

std::FILE* openNewFile(const char* name) {
  // The "x" makes fopen fail if the name exists, with no gap between check and creation.
  return std::fopen(name, "wbx");
}

std::error_code renameReplacing(const char* from, const char* to) {
  // Cleared so that an error left by an earlier call cannot pass for this one's.
  errno = 0;
  if (std::rename(from, to) == 0) return {};
  return lastSystemError();
}

bool sameFile(const char* a, const char* b) {
  struct stat first {};
  struct stat second {};
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

#endif
