// The one platform-dependent step of writing outputs: moving a finished file over an old one.
#pragma once

#include <system_error>

// Renames `from` to `to`, replacing a file that already bears the name `to`; an empty error code
// on success.
std::error_code renameReplacing(const char* from, const char* to);
