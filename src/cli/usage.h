// What the companion programs print for --version, and in their usage texts about how they end.
#pragma once

#include <string>

// "<program> <version>" on standard output.
void printVersion(const char* program);

// "Exit statuses: 0 picture written, 1 usage error, ..." from exit_status.h, in lines of at most
// 79 characters; `output` names what the program writes.
std::string exitStatusesText(const char* output);
