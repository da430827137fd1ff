// A lock on a directory's outputs, so that runs writing there at the same time take turns.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

// Excludes other processes taking the same lock while held; released by the destructor or,
// at the latest, by the end of the process.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Waits for the lock named `name` (a file, created and removed as needed).
  std::error_code acquire(const std::string& name);
  void release();
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::intptr_t handle_ = -1;
};
