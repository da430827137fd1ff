// The system's file primitives for writing outputs: creating, writing, linking, moving and
// removing files, and the checks a plain write would make. Nothing else in the program depends on
// the system: see also input_files.h, directory_lock.h and commit_state.h.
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

// Sends what was written to `file` to the disk, as far as the system and the disk allow.
std::error_code syncFile(std::FILE* file);

// Sends `directory`'s entries (names made, renamed, removed) to the disk, where the system can.
void syncDirectory(const std::string& directory);

// Creates the file `name`, failing when it exists, for records that reach the system one by one
// (unbuffered) and that may be removed while the file is open; nullptr with errno set on failure.
std::FILE* openRecordFile(const char* name);

// Why the existing file `name` is not to be acted on as this user's own: "a symbolic link" or
// "not a regular file", or "another user's" in a sticky directory anyone may write (such as /tmp),
// where anyone may plant a name; "" when it may be.
std::string whyNotOwnFile(const char* name);

// The system's descriptor of an open file, for writing to it from a signal handler.
int descriptorOf(std::FILE* file);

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

// Writes `bytes` to standard output unchanged; a closed pipe or a full disk is an error code,
// not the end of the process.
std::error_code writeStandardOutput(const std::vector<std::uint8_t>& bytes);

// True when both names lead to one existing file (links followed), judged by the file's
// identity rather than its name; false when either does not exist.
[[nodiscard]] bool sameFile(const char* a, const char* b);

enum class StandardStream { kInput, kOutput };

// True when `name` leads to the very file, pipe or device that standard input or output is
// open on (as /dev/stdout does, or a file given as `< name`), judged as sameFile judges.
[[nodiscard]] bool isStandardStream(StandardStream stream, const char* name);
