// The platform-dependent steps of writing outputs: creating a temporary that must not exist yet,
// and moving a finished file over an old one. Nothing else in the program depends on the system.
#pragma once

#include <cstdio>
#include <system_error>

// Opens a new file for binary writing, failing when `name` already exists; nullptr with errno set
// on failure.
std::FILE* openNewFile(const char* name);

// Renames `from` to `to`, replacing a file that already bears the name `to`; an empty error code
// on success.
std::error_code renameReplacing(const char* from, const char* to);

// True when both names lead to one existing file (links followed), judged by the file's
// identity rather than its name; false when either does not exist.
bool sameFile(const char* a, const char* b);
