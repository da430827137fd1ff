// What every fuzz target demands of a loaded bitmap, whatever the bytes were.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bitmap/bitmap_image.h"
#include "convert/status_code.h"

// What a broken check does when set; it must not return. The tests' replay of the corpora sets one
// that throws, so that a failure names its input instead of ending the test program.
inline void (*fuzzCheckFailed)(const char* what) = nullptr;

// Stops the run, so that libFuzzer keeps the input, when `holds` is false.
inline void fuzzCheck(bool holds, const char* what) {
  if (holds) return;
  if (fuzzCheckFailed != nullptr) fuzzCheckFailed(what);
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A load ends in a reader status; a good one leaves a whole picture of colour indices.
inline void checkLoadOutcome(const BitmapImage& image) {
  const StatusCode code = image.status();
  if (code != status::kOk) {
    fuzzCheck(code == status::kEndOfFile || code == status::kSeekFailed ||
                  (code >= status::kOutOfMemory && code <= status::kTooLarge),
              "a failed load ends in -1 or 1001 to 1007");
    return;
  }
  fuzzCheck(image.width() >= 1 && image.width() <= kMaxImageWidth, "width within 1 to 640");
  fuzzCheck(image.height() >= 1 && image.height() <= kMaxImageHeight, "height within 1 to 480");
  fuzzCheck(image.pixels().size() == std::size_t{image.width()} * image.height(),
            "one pixel per position");
  for (const std::uint8_t pixel : image.pixels())
    fuzzCheck(pixel < 16, "pixels are colour indices");
}
