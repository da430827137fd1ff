// Reading inputs through the system: standard input, and whether an open file is a regular one.
#pragma once

#include <cstdio>

// Whether `file` is a regular file, whose bytes a seek finds again; not a pipe, device or
// terminal.
[[nodiscard]] bool isRegularFile(std::FILE* file);

// Standard input, switched to binary reading where the system tells text from binary.
std::FILE* binaryStandardInput();
