/*
 * Gives the picture decoders their common failure path and their bounds on picture size and input
 * length. A length limit is set on the input together with the text in tooLong_, and fail()
 * reports that text once the input has run past the limit. Dimensions go through checkSize before
 * limitInput derives a limit from them. The free functions at the end word memory refusals and
 * judge whether a decoded size is enough.
 */
#include "prepare/decode/decoder.h"

#include <algorithm>
#include <string>

// The input's own state outranks `reason`: a read stopped by the limit or by an error looks to the
// caller like a file cut short. Returns false so that callers can write `return fail(...)`.
bool DecoderBase::fail(const std::string& reason) {
  if (input_->tooLong()) {
    error_ = tooLong_;
  } else {
    error_ = input_->readFailed() ? "cannot read the file: " + input_->readError() : reason;
  }
  return false;
}

bool DecoderBase::checkSize(const char* format, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) {
    return fail(std::string(format) + ": the picture has no pixels (" + std::to_string(width) +
                " by " + std::to_string(height) + ")");
  }
  if (width > kMaxSourceWidth) {
    return fail(std::string(format) + ": the picture is too wide (" + std::to_string(width) +
                " pixels, more than " + std::to_string(kMaxSourceWidth) + ")");
  }
  if (height > kMaxSourceHeight) {
    return fail(std::string(format) + ": the picture is too tall (" + std::to_string(height) +
                " pixels, more than " + std::to_string(kMaxSourceHeight) + ")");
  }
  // Dividing avoids overflow in width * height, and height is not zero here. With a limit of 100
  // million, a height of 20000 allows widths up to 5000.
  if (width > kMaxSourcePixels / height) {
    return fail(std::string(format) + ": the picture is too large (" + std::to_string(width) +
                " by " + std::to_string(height) + " pixels, more than 100 million)");
  }
  return true;
}

namespace {

// Whole mebibytes, rounded up; bytes below one mebibyte (the tests' small budgets).
std::string memoryFigure(std::uint64_t bytes) {
  if (bytes >= (1u << 20)) return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

void DecoderBase::readOnward(const char* format) {
  input_->readOnward();
  input_->limitLength(kMaxHeaderBytes);
  // Stands until limitInput puts its own text here, once the size is known.
  tooLong_ = std::string(format) + ": no picture size in the first " +
             std::to_string(kMaxHeaderBytes >> 20) + " MiB";
}

void DecoderBase::limitInput(const char* format, std::uint64_t width, std::uint64_t height,
                             std::uint64_t start, std::uint64_t freeBytes,
                             std::uint64_t bytesPerPixel) {
  // Nothing here guards against overflow, so the dimensions must already be bounded. For 3 by 2
  // pixels, 65536 free bytes and 8 a pixel give start + 65584.
  const std::uint64_t bytes = start + freeBytes + bytesPerPixel * width * height;
  input_->limitLength(bytes);
  // Whole mebibytes rounded down, as the file goes on past at least that; bytes below one.
  const std::string figure =
      bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
  tooLong_ = std::string(format) + ": the file goes on past " + figure +
             ", more than a picture of " + std::to_string(width) + " by " + std::to_string(height) +
             " pixels needs";
}

std::string tooLargeForMemory(const char* format, const std::string& what, std::uint64_t width,
                              std::uint64_t height, std::uint64_t needed, std::uint64_t allowed) {
  return std::string(format) + ": " + what + " of " + std::to_string(width) + " by " +
         std::to_string(height) + " pixels needs " + memoryFigure(needed) + ", more than the " +
         memoryFigure(allowed) + " allowed";
}

bool meetsRequest(std::uint64_t width, std::uint64_t height, std::uint64_t fullWidth,
                  std::uint64_t fullHeight, const DecodeRequest& request) {
  // Capping the wanted size at the full size lets a small picture qualify: wanting 800 of a
  // picture 600 wide, 600 is enough.
  return width >= std::min<std::uint64_t>(request.wantWidth, fullWidth) &&
         height >= std::min<std::uint64_t>(request.wantHeight, fullHeight);
}
