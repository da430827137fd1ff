// What the companion programs print for a command line they cannot use, for --version, and in
// their usage texts about how they end.
#pragma once

#include <string>

// "Error: <why>; <program> --help tells the usage." on standard error; returns the usage error
// status.
int usageError(const char* program, const std::string& why);

// "<program> <version>" on standard output.
void printVersion(const char* program);

// "Exit statuses: 0 picture written, 1 usage error, ..." from exit_status.h, in lines of at most
// 79 characters; `output` names what the program writes.
std::string exitStatusesText(const char* output);
