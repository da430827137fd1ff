// tarnwick-prepare: turns a picture of any common kind and size into the 16-colour BMP that
// tarnwick converts exactly.
#pragma once

#include <string>

// Exit statuses.
constexpr int kPrepareOk = 0;
constexpr int kPrepareUsageError = 1;
constexpr int kPrepareUnreadable = 2;  // the input cannot be opened or read
constexpr int kPrepareWriteFailed = 3;
constexpr int kPrepareDefective = 4;  // damaged, truncated, unsupported or too large
constexpr int kPrepareOutOfMemory = 5;

// The input's name without directory ('/' or '\', and a drive "x:" in front) and extension,
// followed by "-prepared.bmp": a name in the current directory.
std::string defaultPreparedName(const std::string& input);

// The whole program on the process arguments; returns the exit status.
int runPrepare(int argc, const char* const* argv);

// The text printed for -h and --help.
const char* prepareUsageText();
