// What the companion programs print for a command line they cannot use, and for --version.
#pragma once

#include <string>

// "Error: <why>; <program> --help tells the usage." on standard error; returns the usage error
// status.
int usageError(const char* program, const std::string& why);

// "<program> <version>" on standard output.
void printVersion(const char* program);
