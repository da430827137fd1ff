// A decoded picture handed out one row at a time, so that memory does not grow with its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Why a picture could not be read: the file itself failed (it cannot be opened or a read failed),
// or its content is damaged, truncated, unsupported or too large.
enum class PictureFailure { kUnreadable, kDamaged };

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // The size of the rows delivered: after any scaling done while decoding and after the
  // picture's own orientation (EXIF) has been applied.
  virtual std::uint32_t width() const = 0;
  virtual std::uint32_t height() const = 0;
  // Fills the next row, top first: width() pixels of red, green, blue, alpha (straight, not
  // premultiplied). False once the picture turns out damaged; error() then says why.
  virtual bool readRow(std::uint8_t* rgba) = 0;
  virtual const std::string& error() const = 0;
  // Once readRow has failed: whether the file or its content is to blame.
  virtual PictureFailure failure() const { return PictureFailure::kDamaged; }
};

// Pictures whose header claims more pixels than this are refused before anything is allocated.
constexpr std::uint64_t kMaxSourcePixels = 100'000'000;
// So are pictures wider than this, which keeps one row of RGBA within 1 MiB,
constexpr std::uint32_t kMaxSourceWidth = 262'144;
// and taller than this: each source row has a cost of its own in every decoder and in the fitting,
// which for a sliver of a picture with millions of rows would take seconds.
constexpr std::uint32_t kMaxSourceHeight = 262'144;

// Opens a picture by its content (PNG, JPEG, GIF, BMP), not its name. `wantWidth` and
// `wantHeight` are the smallest size the caller needs, so that a decoder able to scale while
// decoding (JPEG; a large interlaced PNG) may deliver less than the full size, never less than
// that in either direction (nor more than the full size). Returns nullptr and a one-line reason
// in `error` (without the file's name) when the picture cannot be read.
std::unique_ptr<PictureSource> openPicture(const std::string& path, std::uint32_t wantWidth,
                                           std::uint32_t wantHeight, std::string& error);
std::unique_ptr<PictureSource> openPicture(const std::string& path, std::uint32_t wantWidth,
                                           std::uint32_t wantHeight, std::string& error,
                                           PictureFailure& failure);
// The same over bytes in memory (tests, fuzzing); the bytes must outlive the source.
std::unique_ptr<PictureSource> openPictureBytes(const std::uint8_t* data, std::size_t size,
                                                std::uint32_t wantWidth, std::uint32_t wantHeight,
                                                std::string& error);

// The formats this build reads, for messages: "PNG, JPEG, GIF or BMP", or fewer.
const char* readablePictureFormats();
