// A decoded picture handed out one row at a time, so that memory does not grow with its size.
#pragma once

#include <cstdint>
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
