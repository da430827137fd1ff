// Puts finished output files in place all or none, so that a failed or interrupted run never
// leaves a truncated or partial output behind, nor disturbs a file that bore the name before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct OutputFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Writes each file to a temporary in its target's directory (without a name until all of them
// are complete, where the system allows, so that even a killed run leaves nothing behind) and
// renames them into place once all of them are complete; the earlier files are kept aside until
// then and put back on any failure, and runs writing into the same directory at the same time take
// turns: a journal beside their lock lets the next run in the directory finish or undo the commit
// of a run killed outright (see commit_journal.h) before it does anything else. As a plain write
// would: a symbolic link is followed and its target replaced (unless the
// system would refuse to follow it: see linkFollowable), an existing device, FIFO or terminal (also
// through a link, as /dev/stdout) is written directly, a file this process may not write is
// refused, and a replaced file keeps its permission bits. SIGINT, SIGTERM and SIGHUP meanwhile undo
// everything before ending the process. On failure prints "Error writing output file NAME: REASON"
// on standard error and returns false. Running out of memory throws std::bad_alloc with nothing
// changed, unless a new handler ends the process first (see abandonOutputFiles).
[[nodiscard]] bool writeOutputFiles(const std::vector<OutputFile>& files);

// Undoes whatever writeOutputFiles has under way, for a process that is about to end without
// returning to it (as when memory runs out).
void abandonOutputFiles();

// Puts in order, before the files in the directory of `name` are read, what a run killed while
// writing outputs there left (see writeOutputFiles), and keeps other runs from writing there while
// it lives, so that a set of files read meanwhile is one run's. Where that cannot be done (in a
// directory this process may not write), says so on standard error if such a run left its files
// there.
class SettledDirectory {
 public:
  explicit SettledDirectory(const std::string& name);
  ~SettledDirectory();
  SettledDirectory(const SettledDirectory&) = delete;
  SettledDirectory& operator=(const SettledDirectory&) = delete;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// Writes `bytes` to standard output; on failure prints "Error writing standard output: REASON"
// on standard error and returns false.
[[nodiscard]] bool writeToStandardOutput(const std::vector<std::uint8_t>& bytes);

// The directory part of an output name, its trailing separator kept: "" for the current
// directory.
std::string directoryPrefix(const std::string& name);
