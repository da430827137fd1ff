// The platform-dependent steps of writing outputs: creating, writing and moving files, locking a
// directory against other runs, and undoing a commit when the user interrupts it. Nothing else in
// the program depends on the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

// Opens a new file for binary writing, failing when `name` already exists; nullptr with errno set
// on failure.
std::FILE* openNewFile(const char* name);

// Opens an existing file that is not a regular one (a device, a FIFO) for binary writing, as a
// plain write would; nullptr with errno set on failure.
std::FILE* openExistingFile(const char* name);

// Writes all of `bytes`; an empty error code on success.
std::error_code writeToFile(std::FILE* file, const std::uint8_t* bytes, std::size_t size);

// Closes `file` in every case; an empty error code when everything written reached the system.
std::error_code closeFile(std::FILE* file);

// Renames `from` to `to`, replacing a file that already bears the name `to`.
std::error_code renameReplacing(const char* from, const char* to);

// Gives the file `existing` the further name `newName`, which must not exist yet.
std::error_code linkFile(const char* existing, const char* newName);

// Removes a file; a missing one is no failure.
void removeFile(const char* name);

// Whether this process may write the existing regular file `name` (found by opening it for
// writing without changing it) and replace it (in a sticky directory only its owner may).
std::error_code checkReplaceable(const char* name);

// Gives `to` the permission bits (and, where the system allows, the owner) of `from`.
void copyPermissions(const char* from, const char* to);
void copyPermissions(const char* from, std::FILE* to);

// Opens a file without a name in `directory` ("" for the current one) for binary writing: it
// vanishes with the process, however that ends, until nameUnnamedFile gives it a name. nullptr
// with errno set on failure, and `unsupported` set where the system or the file system offers
// no such files.
std::FILE* openUnnamedFile(const std::string& directory, bool& unsupported);

// Flushes `file`, opened by openUnnamedFile, and gives it the name `name`, which must not exist.
std::error_code nameUnnamedFile(std::FILE* file, const char* name);

// Whether the system itself would follow the symbolic link `link` when opening it: not one in a
// sticky directory anyone may write (such as /tmp) made by a user who is neither this process
// nor the directory's owner, as Linux's protected_symlinks has it.
[[nodiscard]] bool linkFollowable(const char* link);

// Whether `file` is a regular file, whose bytes a seek finds again; not a pipe, device or
// terminal.
[[nodiscard]] bool isRegularFile(std::FILE* file);

// Standard input, switched to binary reading where the system tells text from binary.
std::FILE* binaryStandardInput();

// Writes `bytes` to standard output unchanged; a closed pipe or a full disk is an error code,
// not the end of the process.
std::error_code writeStandardOutput(const std::vector<std::uint8_t>& bytes);

// True when both names lead to one existing file (links followed), judged by the file's
// identity rather than its name; false when either does not exist.
[[nodiscard]] bool sameFile(const char* a, const char* b);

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

// One output on its way into place: what a failed or interrupted commit has to undo.
struct PendingOutput {
  enum Stage {
    kNothing,      // no file of ours exists yet
    kWritten,      // our temporary exists
    kAsideLinked,  // ... and the old target has a second name, `backup`
    kAsideMoved,   // ... and the old target was moved to `backup`
    kInPlace,      // the temporary is the target; the old file, if any, is `backup`
    kDone,         // nothing left to undo
  };
  std::string temporary;
  std::string target;
  std::string backup;
  bool hadOld = false;
  Stage stage = kNothing;
};

struct CommitState {
  std::vector<PendingOutput> outputs;
  bool committed = false;  // every output in place: only backups are left to drop
  std::string lockName;    // removed along with the rest, while held
};

// Puts things back as they were before the commit began, or once committed only drops the
// backups. Safe inside a signal handler; returns false when an old file could not be restored.
bool undoCommit(const CommitState& state);

// Undoes the commit under way, if any, as an interrupt would: for a process about to end.
void abandonCommitInProgress();

// While it lives, SIGINT, SIGTERM and SIGHUP (Ctrl-C, Ctrl-Break and closing the console on
// Windows) first undo `state` and then end the process as they would have; and a file-size limit
// makes a write fail with "File too large" instead of ending the process.
class InterruptCleanup {
 public:
  explicit InterruptCleanup(const CommitState& state);
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;
};

// Holds interrupts back while it lives, so that the cleanup never meets a step half done and
// the state it reads is consistent. Change a CommitState only under a hold.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};
