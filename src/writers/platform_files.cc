#include "writers/platform_files.h"

#include <cerrno>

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
  if (file == nullptr) _close(fd);
  return file;
}

std::error_code renameReplacing(const char* from, const char* to) {
  // The C library's rename refuses an existing target here.
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0) return {};
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

#else

std::FILE* openNewFile(const char* name) {
  return std::fopen(name, "wbx");
}

std::error_code renameReplacing(const char* from, const char* to) {
  errno = 0;
  if (std::rename(from, to) == 0) return {};
  return lastSystemError();
}

#endif
