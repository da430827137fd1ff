// The loaded source picture: headers, palette, colour map and one colour index per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/byte_stream.h"
#include "convert/status_code.h"
#include "screen_size.h"

// Largest picture the boot screen can show; anything larger is refused before allocating.
constexpr std::uint32_t kMaxImageWidth = screen::kWidth;
constexpr std::uint32_t kMaxImageHeight = screen::kLines;

struct BitmapFileHeader {
  std::uint16_t fileType = 0;
  std::uint32_t fileSize = 0;
  std::int16_t xHotspot = 0;
  std::int16_t yHotspot = 0;
  std::uint32_t dataOffset = 0;
};

// The 64-byte info header layout; shorter headers leave the fields they lack at zero.
struct BitmapInfoHeader {
  std::uint32_t headerSize = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitsPerPixel = 0;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t xResolution = 0;
  std::uint32_t yResolution = 0;
  std::uint32_t coloursUsed = 0;
  std::uint32_t coloursImportant = 0;
  std::uint16_t units = 0;
  std::uint16_t reserved = 0;
  std::uint16_t recording = 0;
  std::uint16_t rendering = 0;
  std::uint32_t size1 = 0;
  std::uint32_t size2 = 0;
  std::uint32_t colourEncoding = 0;
  std::uint32_t identifier = 0;
};

class BitmapImage {
 public:
  // Reads, checks and unpacks the whole bitmap; the outcome is left in status().
  explicit BitmapImage(ByteStream& stream);
  BitmapImage(const BitmapImage&) = delete;
  BitmapImage& operator=(const BitmapImage&) = delete;

  StatusCode status() const { return status_; }
  std::uint32_t width() const { return info_.width; }
  std::uint32_t height() const { return info_.height; }
  // width() * height() colour indices (0 to 15), row 0 at the top.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  const std::vector<std::uint8_t>& colourMap() const { return colourMap_; }
  // Blue, green, red of each palette entry.
  const std::vector<std::uint8_t>& palette() const { return palette_; }
  std::uint32_t colourCount() const { return colourCount_; }
  const BitmapInfoHeader& infoHeader() const { return info_; }
  const BitmapFileHeader& fileHeader() const { return file_; }

 private:
  // Each loading step returns false once it has left a failure in status_.
  bool readFileHeader();
  bool readInfoHeader();
  bool validateAndLoad();
  bool readPalette(std::uint32_t entrySize);
  void buildColourMap();
  bool readPixels();
  bool fail(StatusCode code);

  // Field readers: 0, or -1 when the stream ends inside the field; the value is stored only on
  // success.
  StatusCode readU8(std::uint8_t& value);
  // n bytes through readU8, for the wider fields.
  StatusCode readBytes(std::uint8_t* bytes, std::size_t n);
  StatusCode readU16(std::uint16_t& value);
  StatusCode readS16(std::int16_t& value);
  StatusCode readU32(std::uint32_t& value);
  StatusCode readCoreHeader();
  StatusCode readLongHeader();

  // Only while loading: callers may let the stream go once the constructor has returned.
  ByteStream* stream_;
  StatusCode status_ = status::kOk;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> colourMap_;
  std::uint32_t colourCount_ = 0;
  BitmapInfoHeader info_;
  BitmapFileHeader file_;
  std::vector<std::uint8_t> palette_;
};
