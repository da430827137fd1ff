// Puts finished output files in place all or none, so that a failed or interrupted run never
// leaves a truncated or partial output behind, nor disturbs a file that bore the name before.
#pragma once

#include <cstdint>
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
// turns. As a plain write would: a symbolic link is followed and its target replaced (unless the
// system would refuse to follow it: see linkFollowable), an existing device or FIFO is written
// directly, a file this process may not write is refused, and a replaced file keeps its permission
// bits. SIGINT, SIGTERM and SIGHUP meanwhile undo everything before ending the process. On failure
// prints "Error writing output file NAME: REASON" on standard error and returns false. Running out
// of memory throws std::bad_alloc with nothing changed, unless a new handler ends the process first
// (see abandonOutputFiles).
[[nodiscard]] bool writeOutputFiles(const std::vector<OutputFile>& files);

// Undoes whatever writeOutputFiles has under way, for a process that is about to end without
// returning to it (as when memory runs out).
void abandonOutputFiles();

// Writes `bytes` to standard output; on failure prints "Error writing standard output: REASON"
// on standard error and returns false.
[[nodiscard]] bool writeToStandardOutput(const std::vector<std::uint8_t>& bytes);

// The directory part of an output name, its trailing separator kept: "" for the current
// directory.
std::string directoryPrefix(const std::string& name);
