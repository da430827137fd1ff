// A lock on a directory's outputs, so that runs writing there at the same time take turns.
#pragma once

#include <cstdint>
#include <string>

// The lock file for outputs in `directory` (a prefix as directoryPrefix gives it, "" for the
// current directory): .tarnwick.lock; but in a sticky directory that anyone may write, such as
// /tmp, one of this user's own, .tarnwick-UID.lock, so that no other user can hold it or plant it.
std::string lockFileName(const std::string& directory);

// Excludes other processes taking the same lock while held; released by the destructor or,
// at the latest, by the end of the process.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Waits for the lock named `name` (a file, created and removed as needed), saying so on
  // standard error once it has waited a second. Returns "" once held, or why the lock cannot be
  // had, naming it: a lock file that is no regular file, or in a sticky directory anyone may write
  // belongs to another user, is not used. An interrupt meanwhile leaves no lock file that the
  // run made, as far as the system allows.
  std::string acquire(const std::string& name);
  void release();
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::intptr_t handle_ = -1;
};
