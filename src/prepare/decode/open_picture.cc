/*
 * Opens a picture by what its first bytes say, whatever its path is called. The path and in-memory
 * entry points each wrap their source in a PictureInput and end in openPictureInput, which reads
 * the head, rewinds, finds the format in a table and opens that format's decoder. The same table
 * supplies the list of formats quoted in the refusals. A null result means failure, with the
 * reason left in the caller's error string.
 */
#include "prepare/decode/open_picture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/input_files.h"
#include "prepare/decode/decoder.h"

namespace {

using DecoderFactory = std::unique_ptr<DecoderBase> (*)(std::unique_ptr<PictureInput>);

bool isPng(const std::uint8_t* head, std::size_t size) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

bool isJpeg(const std::uint8_t* head, std::size_t size) {
  // FF D8 is the start-of-image marker; the third byte is the FF that begins the next marker,
  // whichever kind that is.
  return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool isGif(const std::uint8_t* head, std::size_t size) {
  return size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

bool isBmp(const std::uint8_t* head, std::size_t size) {
  return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

// A format whose library this build was made without is still recognised, to say so.
#ifdef TARNWICK_HAVE_PNG
constexpr DecoderFactory kPngFactory = makePngDecoder;
#else
constexpr DecoderFactory kPngFactory = nullptr;
#endif
#ifdef TARNWICK_HAVE_JPEG
constexpr DecoderFactory kJpegFactory = makeJpegDecoder;
#else
constexpr DecoderFactory kJpegFactory = nullptr;
#endif
#ifdef TARNWICK_HAVE_GIF
constexpr DecoderFactory kGifFactory = makeGifDecoder;
#else
constexpr DecoderFactory kGifFactory = nullptr;
#endif

// A row whose make is null still matches its files, so make has to be tested before it is called.
struct PictureFormat {
  const char* name;
  bool (*matches)(const std::uint8_t* head, std::size_t size);  // on the file's first 8 bytes
  DecoderFactory make;                                          // null when not built in
};

// In the order the formats are named to the user.
constexpr PictureFormat kFormats[] = {
    {"PNG", isPng, kPngFactory},
    {"JPEG", isJpeg, kJpegFactory},
    {"GIF", isGif, kGifFactory},
    {"BMP", isBmp, makeBmpDecoder},
};

// The signatures start with different bytes (0x89, 0xFF, G, B), so at most one row matches and the
// table's order changes only the wording of messages. The result points into the constant table;
// an empty or unknown file gives null.
const PictureFormat* detectFormat(const std::uint8_t* head, std::size_t size) {
  for (const PictureFormat& format : kFormats) {
    if (format.matches(head, size)) return &format;
  }
  return nullptr;
}

}  // namespace

const char* readablePictureFormats() {
  // Built on the first call and kept, so the returned pointer stays valid for callers.
  static const std::string list = [] {
    std::vector<const char*> names;
    for (const PictureFormat& format : kFormats) {
      if (format.make != nullptr) names.push_back(format.name);
    }
    // The BMP row always has a decoder, so the list has a first name even when the optional
    // libraries are all left out.
    std::string joined = names.front();
    for (std::size_t i = 1; i < names.size(); ++i) {
      // With all four formats, i = 3 is the last name and gets the "or": "PNG, JPEG, GIF or BMP".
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
  // Tested before the format, or a failed read would be reported as a file that is not a picture.
  if (input->readFailed()) {
    error = "cannot read the file: " + input->readError();
    failure = PictureFailure::kUnreadable;
    return nullptr;
  }
  // The decoder reads the signature again itself, so it must start from the first byte.
  input->seek(0);
  const PictureFormat* format = detectFormat(head, got);
  // Stands for both refusals below, and stays set on success too, so failure means something only
  // when the result is null.
  failure = PictureFailure::kDamaged;
  if (format == nullptr) {
    error = std::string("not a picture this program reads (") + readablePictureFormats() + ")";
    return nullptr;
  }
  if (format->make == nullptr) {
    error = std::string(format->name) + " pictures cannot be read by this build (only " +
            readablePictureFormats() + ")";
    return nullptr;
  }
  std::unique_ptr<DecoderBase> decoder = format->make(std::move(input));
  if (!decoder->open(request)) {
    // Both are taken from the decoder before the return destroys it.
    error = decoder->error();
    failure = decoder->failure();
    return nullptr;
  }
  return decoder;
}

std::unique_ptr<PictureSource> openPicture(const std::string& path, std::uint32_t wantWidth,
                                           std::uint32_t wantHeight, std::string& error,
                                           PictureFailure& failure) {
  DecodeRequest request;
  request.wantWidth = wantWidth;
  request.wantHeight = wantHeight;
  // Compared before any file is opened, so a file with exactly this name cannot be reached by it.
  if (path == kStandardInputName) {
    return openPictureInput(
        std::make_unique<PictureInput>(binaryStandardInput(), PictureInput::Borrowed{}), request,
        error, failure);
  }
  // The C standard does not oblige fopen to set errno; clearing it keeps an earlier call's error
  // from passing for this one's.
  errno = 0;
  FilePointer file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open the file: " + lastSystemError().message();
    failure = PictureFailure::kUnreadable;
    return nullptr;
  }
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
  // Needs no initial value, as openPictureInput only writes to it; the kind of failure is dropped
  // here and the caller gets the text alone.
  PictureFailure failure;
  return openPictureInput(std::make_unique<PictureInput>(data, size), request, error, failure);
}
