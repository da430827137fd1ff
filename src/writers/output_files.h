// Puts finished output files in place all or none, so that a failed run never leaves a
// truncated or partial logo behind, nor disturbs a file that bore the name before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OutputFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Writes each file to a temporary in its own directory and renames them into place once all of
// them are complete. On failure prints "Error writing output file NAME: REASON" on standard
// error, removes the temporaries and returns false.
bool writeOutputFiles(const std::vector<OutputFile>& files);

// The directory part of an output name, its trailing separator kept: "" for the current
// directory.
std::string directoryPrefix(const std::string& name);
