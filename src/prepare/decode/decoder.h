// What the format decoders share: the request they work to, their memory budget and a base that
// holds the input, the delivered size and the reason for a failure.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "prepare/decode/open_picture.h"
#include "prepare/decode/picture_input.h"
#include "prepare/picture_source.h"

// The whole program stays under 64 MiB; a decoder may hold at most this much for a picture it
// cannot deliver row by row (interlaced, rotated): enough for the even rows of an interlaced GIF
// at the pixel limit. libjpeg may hold at most kJpegMemoryBytes besides the coefficients of a
// progressive file.
constexpr std::size_t kBufferBudgetBytes = 48u << 20;
constexpr std::size_t kJpegMemoryBytes = 40u << 20;

// By default the picture is delivered whole, at its full size.
struct DecodeRequest {
  std::uint32_t wantWidth = UINT32_MAX;
  std::uint32_t wantHeight = UINT32_MAX;
  std::size_t bufferBudget = kBufferBudgetBytes;
  std::size_t jpegMemory = kJpegMemoryBytes;
};

// The most read of a picture before its size (PNG, JPEG, GIF: text, profiles, comments), and the
// most read beyond that for each of its pixels: more than any of these formats takes for a
// pixel (a 16-bit RGBA PNG stored uncompressed takes 8 bytes).
constexpr std::uint64_t kMaxHeaderBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kMaxInputBytesPerPixel = 16;
// RLE codes that set no pixel (runs past the row's end, moves by nothing) cost as much as those
// that do: the codes may take 64 KiB and 8 bytes a pixel (a pixel's run, its row's end and a
// move take 6 bytes at most).
constexpr std::uint64_t kFreeRleBytes = 64 * 1024;
constexpr std::uint64_t kMaxRleBytesPerPixel = 8;

class DecoderBase : public PictureSource {
 public:
  explicit DecoderBase(std::unique_ptr<PictureInput> input) : input_(std::move(input)) {}
  // Reads the headers and prepares delivery; false with error() set when that fails.
  virtual bool open(const DecodeRequest& request) = 0;

  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }
  const std::string& error() const override { return error_; }
  PictureFailure failure() const override {
    return input_->readFailed() && !input_->tooLong() ? PictureFailure::kUnreadable
                                                      : PictureFailure::kDamaged;
  }

 protected:
  // Records the reason (an input too long or a read error of the file wins over what the
  // decoder concluded from it) and returns false, so that `return fail("...")` ends a step.
  bool fail(const std::string& reason);
  // Refuses sizes of zero or above kMaxSourcePixels, naming the format.
  bool checkSize(const char* format, std::uint64_t width, std::uint64_t height);
  // A format read front to back reads the input onward, and only so far: kMaxHeaderBytes until
  // it knows the picture's size, then what the size allows. A stream is then never held whole
  // and an endless one ends.
  void readOnward(const char* format);
  // Compressed BMP pixels take at most kMaxRleBytesPerPixel from their start on.
  void limitInput(const char* format, std::uint64_t width, std::uint64_t height,
                  std::uint64_t start = 0, std::uint64_t freeBytes = kMaxHeaderBytes,
                  std::uint64_t bytesPerPixel = kMaxInputBytesPerPixel);

  std::unique_ptr<PictureInput> input_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::string error_;
  std::string tooLong_;  // the reason when the input goes on past its limit
};

// The refusal of a picture whose decoding would need `needed` bytes beyond `allowed`, with both
// figures: "FORMAT: WHAT of W by H pixels needs 48 MiB, more than the 32 MiB allowed".
std::string tooLargeForMemory(const char* format, const std::string& what, std::uint64_t width,
                              std::uint64_t height, std::uint64_t needed, std::uint64_t allowed);

// Whether a picture reduced to `width` by `height` still gives the caller what it asked for.
[[nodiscard]] bool meetsRequest(std::uint64_t width, std::uint64_t height, std::uint64_t fullWidth,
                                std::uint64_t fullHeight, const DecodeRequest& request);

std::unique_ptr<DecoderBase> makeBmpDecoder(std::unique_ptr<PictureInput> input);
std::unique_ptr<DecoderBase> makePngDecoder(std::unique_ptr<PictureInput> input);
std::unique_ptr<DecoderBase> makeJpegDecoder(std::unique_ptr<PictureInput> input);
std::unique_ptr<DecoderBase> makeGifDecoder(std::unique_ptr<PictureInput> input);

// Detects the format and opens the picture; tests use it to set their own budgets.
std::unique_ptr<PictureSource> openPictureInput(std::unique_ptr<PictureInput> input,
                                                const DecodeRequest& request, std::string& error,
                                                PictureFailure& failure);
