#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "prepare/decode/decoder.h"
#include "prepare/picture_source.h"

namespace {

enum class Format { kUnknown, kPng, kJpeg, kGif, kBmp };

Format detectFormat(const std::uint8_t* head, std::size_t size) {
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= sizeof kPng && std::memcmp(head, kPng, sizeof kPng) == 0) return Format::kPng;
  if (size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::kJpeg;
  if (size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
    return Format::kGif;
  }
  if (size >= 2 && head[0] == 'B' && head[1] == 'M') return Format::kBmp;
  return Format::kUnknown;
}

// Null when this build was made without the format's library.
std::unique_ptr<DecoderBase> makeDecoder(Format format, std::unique_ptr<PictureInput> input) {
  switch (format) {
    case Format::kBmp:
      return makeBmpDecoder(std::move(input));
#ifdef TARNWICK_HAVE_PNG
    case Format::kPng:
      return makePngDecoder(std::move(input));
#endif
#ifdef TARNWICK_HAVE_JPEG
    case Format::kJpeg:
      return makeJpegDecoder(std::move(input));
#endif
#ifdef TARNWICK_HAVE_GIF
    case Format::kGif:
      return makeGifDecoder(std::move(input));
#endif
    default:
      return nullptr;
  }
}

const char* formatName(Format format) {
  switch (format) {
    case Format::kPng:
      return "PNG";
    case Format::kJpeg:
      return "JPEG";
    case Format::kGif:
      return "GIF";
    default:
      return "BMP";
  }
}

}  // namespace

bool DecoderBase::fail(const std::string& reason) {
  error_ = input_->readFailed() ? "cannot read the file: " + input_->readError() : reason;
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

std::string tooLargeForMemory(const char* format, const std::string& what, std::uint64_t width,
                              std::uint64_t height, std::uint64_t needed, std::uint64_t allowed) {
  return std::string(format) + ": " + what + " of " + std::to_string(width) + " by " +
         std::to_string(height) + " pixels needs " + memoryFigure(needed) + ", more than the " +
         memoryFigure(allowed) + " allowed";
}

bool meetsRequest(std::uint64_t width, std::uint64_t height, std::uint64_t fullWidth,
                  std::uint64_t fullHeight, const DecodeRequest& request) {
  return width >= std::min<std::uint64_t>(request.wantWidth, fullWidth) &&
         height >= std::min<std::uint64_t>(request.wantHeight, fullHeight);
}

const char* readablePictureFormats() {
  static const std::string list = [] {
    const std::vector<const char*> names = {
#ifdef TARNWICK_HAVE_PNG
        "PNG",
#endif
#ifdef TARNWICK_HAVE_JPEG
        "JPEG",
#endif
#ifdef TARNWICK_HAVE_GIF
        "GIF",
#endif
        "BMP"};
    std::string joined = names.front();
    for (std::size_t i = 1; i < names.size(); ++i) {
      joined += (i + 1 == names.size() ? " or " : ", ");
      joined += names[i];
    }
    return joined;
  }();
  return list.c_str();
}

std::unique_ptr<PictureSource> openPictureInput(std::unique_ptr<PictureInput> input,
                                                const DecodeRequest& request, std::string& error,
                                                PictureFailure& failure) {
  std::uint8_t head[8] = {};
  const std::size_t got = input->read(head, sizeof head);
  if (input->readFailed()) {
    error = "cannot read the file: " + input->readError();
    failure = PictureFailure::kUnreadable;
    return nullptr;
  }
  input->seek(0);
  const Format format = detectFormat(head, got);
  failure = PictureFailure::kDamaged;
  if (format == Format::kUnknown) {
    error = std::string("not a picture this program reads (") + readablePictureFormats() + ")";
    return nullptr;
  }
  std::unique_ptr<DecoderBase> decoder = makeDecoder(format, std::move(input));
  if (!decoder) {
    error = std::string(formatName(format)) + " pictures cannot be read by this build (only " +
            readablePictureFormats() + ")";
    return nullptr;
  }
  if (!decoder->open(request)) {
    error = decoder->error();
    failure = decoder->failure();
    return nullptr;
  }
  return decoder;
}

std::unique_ptr<PictureSource> openPicture(const std::string& path, std::uint32_t wantWidth,
                                           std::uint32_t wantHeight, std::string& error,
                                           PictureFailure& failure) {
  errno = 0;
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open the file: " + lastSystemError().message();
    failure = PictureFailure::kUnreadable;
    return nullptr;
  }
  DecodeRequest request;
  request.wantWidth = wantWidth;
  request.wantHeight = wantHeight;
  return openPictureInput(std::make_unique<PictureInput>(std::move(file)), request, error, failure);
}

std::unique_ptr<PictureSource> openPicture(const std::string& path, std::uint32_t wantWidth,
                                           std::uint32_t wantHeight, std::string& error) {
  PictureFailure failure;
  return openPicture(path, wantWidth, wantHeight, error, failure);
}

std::unique_ptr<PictureSource> openPictureBytes(const std::uint8_t* data, std::size_t size,
                                                std::uint32_t wantWidth, std::uint32_t wantHeight,
                                                std::string& error) {
  DecodeRequest request;
  request.wantWidth = wantWidth;
  request.wantHeight = wantHeight;
  PictureFailure failure;
  return openPictureInput(std::make_unique<PictureInput>(data, size), request, error, failure);
}
