// An owning handle for a C stream, and the reason the last library call failed.
#pragma once

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// errno as an error code; a library that fails without setting errno still gets a sensible reason.
inline std::error_code lastSystemError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}
