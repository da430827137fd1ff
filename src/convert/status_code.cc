/*
 * Finds the message for a rejected bitmap by its position in a table, so the messages must keep
 * the order of the codes from kOutOfMemory to kTooLarge.
 */
#include "convert/status_code.h"

#include <array>

namespace {
// Indexed by status - 1001.
constexpr std::array<const char*, 7> kBitmapMessages = {
    "Ran out of memory!",
    "File is not a valid bitmap file.",
    "Illegal information in the image.",
    "Can only handle one bit plane.",
    "Cannot handle more than 256 colors in the bitmaps.",
    "Cannot handle compressed data.",
    "Cannot handle images greater than 640x480 resolution.",
};
}  // namespace

const char* statusMessage(StatusCode code) {
  // Tested before the subtraction, since a smaller code such as kOk would become a huge index.
  if (code < status::kOutOfMemory || code > status::kTooLarge) return nullptr;
  return kBitmapMessages[static_cast<std::size_t>(code - status::kOutOfMemory)];
}
