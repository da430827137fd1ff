// Outcome of a step of the run: 0 is success, anything else ends the process with that value.
#pragma once

#include <cstdint>

using StatusCode = std::int32_t;

namespace status {
constexpr StatusCode kOk = 0;
// The bitmap stream ended inside a field, block, palette entry or row.
constexpr StatusCode kEndOfFile = -1;
// A seek in the bitmap stream failed: what the C library's seek returns, passed on as it is. That
// is -1 too: a distinct fact with the same value, kept apart by name only.
constexpr StatusCode kSeekFailed = -1;
constexpr StatusCode kOpenFailed = 2;
// An output file could not be created or fully written.
constexpr StatusCode kWriteFailed = 3;
constexpr StatusCode kOutOfMemory = 1001;
constexpr StatusCode kNotBitmap = 1002;
constexpr StatusCode kIllegalInfo = 1003;
constexpr StatusCode kTooManyPlanes = 1004;
constexpr StatusCode kTooManyColours = 1005;
constexpr StatusCode kCompressed = 1006;
constexpr StatusCode kTooLarge = 1007;
constexpr StatusCode kOptionConflict = 2001;
constexpr StatusCode kNameTooLong = 2002;
}  // namespace status

// The console message for a rejected bitmap (1001 to 1007); nullptr for any other status.
const char* statusMessage(StatusCode code);
