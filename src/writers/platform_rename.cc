/*
 * Moves a file over an existing one by the system's own call and reports failure as an error code:
 * system category on Windows, generic category elsewhere.
 */
#include "writers/platform_rename.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#endif

#ifdef _WIN32
std::error_code renameReplacing(const char* from, const char* to) {
  // The C library's rename refuses an existing target here.
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0) return {};
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}
#else
std::error_code renameReplacing(const char* from, const char* to) {
  errno = 0;
  if (std::rename(from, to) == 0) return {};
  // An error code of 0 would read as success, so EIO stands in when rename fails without setting
  // errno.
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}
#endif
