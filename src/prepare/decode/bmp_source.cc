// BMP of every kind the Windows and OS/2 headers describe: 1 to 32 bits per pixel, RLE4 and
// RLE8, bit fields with or without alpha, bottom-up and top-down rows. Compressed pixels are read
// through once when the file is opened, noting where each chunk of rows begins, and decoded again
// a chunk at a time as the rows are delivered, so that memory does not grow with the picture.
// Through a pipe, a picture stored from the top is read as it comes; any other is held whole.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "byte_order.h"
#include "prepare/decode/decoder.h"

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;  // Huffman 1D in an OS/2 2.x header
constexpr std::uint32_t kJpeg = 4;       // RLE24 in an OS/2 2.x header
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitFields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kLargestHeaderSize = 124;
// Bottom-up rows are read this many bytes at a time, backwards through the file; compressed rows
// are decoded this many pixels at a time.
constexpr std::size_t kChunkBytes = 1u << 20;

// Where the compressed data stands before a code: the code's offset and the pixel it sets next.
struct RlePlace {
  std::uint64_t offset = 0;
  std::uint64_t x = 0;
  std::uint64_t y = 0;  // file row, in the order the data runs
};

// One colour channel held in a bit field, scaled to 0 to 255.
struct Channel {
  std::uint32_t mask = 0;
  unsigned shift = 0;
  std::uint32_t max = 0;

  // False for a mask whose bits are not contiguous.
  bool set(std::uint32_t value) {
    mask = value;
    shift = 0;
    max = 0;
    if (value == 0) return true;
    while ((value & 1u) == 0) {
      value >>= 1;
      ++shift;
    }
    max = value;
    return (static_cast<std::uint64_t>(value) & (static_cast<std::uint64_t>(value) + 1)) == 0;
  }
  std::uint8_t get(std::uint32_t pixel, std::uint8_t absent) const {
    if (max == 0) return absent;
    const std::uint64_t v = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

class BmpDecoder : public DecoderBase {
 public:
  using DecoderBase::DecoderBase;
  bool open(const DecodeRequest& request) override;
  bool readRow(std::uint8_t* rgba) override;

 private:
  bool readHeaders();
  bool readMasks(const std::uint8_t* header, bool alpha);
  bool readPalette(std::uint64_t start, std::uint32_t entrySize);
  bool decodeRle(std::uint32_t first, bool wholeFile);
  bool readUncompressedRow(std::uint32_t fileRow, const std::uint8_t*& bytes);
  void convertRow(const std::uint8_t* bytes, std::uint8_t* rgba) const;

  std::uint32_t bitsPerPixel_ = 0;
  std::uint32_t compression_ = kRgb;
  bool topDown_ = false;
  std::uint64_t pixelOffset_ = 0;
  std::uint64_t stride_ = 0;
  std::vector<std::array<std::uint8_t, 4>> palette_;
  Channel red_, green_, blue_, alpha_;
  std::uint32_t nextRow_ = 0;  // counted from the top
  // Uncompressed rows: a run of whole file rows starting at file row chunkFirst_.
  std::vector<std::uint8_t> chunk_;
  std::uint32_t chunkFirst_ = 0;
  std::uint32_t chunkRows_ = 0;
  // RLE pictures: the indices of the chunk of file rows starting at chunkFirst_, which pixels
  // the data set at all, and where each chunk's data begins.
  bool rle_ = false;
  std::vector<std::uint8_t> indices_;
  std::vector<std::uint8_t> defined_;
  std::vector<RlePlace> chunkStarts_;
};

bool BmpDecoder::open(const DecodeRequest&) {
  if (!readHeaders()) return false;
  rle_ = compression_ == kRle4 || compression_ == kRle8;
  if (!rle_) {
    // Rows stored from the top are read in order, through a pipe as from a file; from the
    // bottom, a pipe must be held whole, and its size is known.
    if (topDown_ && pixelOffset_ >= input_->position()) {
      input_->readOnward();
    } else {
      input_->expectLength(pixelOffset_ + stride_ * height_);
    }
    return true;
  }
  limitInput("BMP", width_, height_, pixelOffset_, kFreeRleBytes, kMaxRleBytesPerPixel);
  chunkRows_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kChunkBytes / width_));
  const std::uint32_t firstRow = topDown_ ? 0 : height_ - 1;
  return decodeRle(firstRow - firstRow % chunkRows_, true);
}

bool BmpDecoder::readHeaders() {
  std::uint8_t fileHeader[kFileHeaderSize + 4];
  if (input_->read(fileHeader, sizeof fileHeader) != sizeof fileHeader) {
    return fail("BMP: the file ends inside its header");
  }
  const std::uint32_t headerSize = loadU32(fileHeader + kFileHeaderSize);
  const bool core = headerSize == kCoreHeaderSize;
  const bool windows = headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                       headerSize == 108 || headerSize == kLargestHeaderSize;
  const bool os2 = !windows && headerSize >= 16 && headerSize <= 64;
  if (!core && !windows && !os2) {
    return fail("BMP: unknown header size " + std::to_string(headerSize));
  }
  // Fields a shorter OS/2 2.x header leaves out count as zero.
  std::uint8_t header[kLargestHeaderSize] = {};
  if (input_->read(header + 4, headerSize - 4) != headerSize - 4) {
    return fail("BMP: the file ends inside its header");
  }
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t planes = 0;
  std::uint32_t clrUsed = 0;
  if (core) {
    width = loadU16(header + 4);
    height = loadU16(header + 6);
    planes = loadU16(header + 8);
    bitsPerPixel_ = loadU16(header + 10);
  } else {
    width = static_cast<std::int32_t>(loadU32(header + 4));
    height = static_cast<std::int32_t>(loadU32(header + 8));
    planes = loadU16(header + 12);
    bitsPerPixel_ = loadU16(header + 14);
    compression_ = loadU32(header + 16);
    clrUsed = loadU32(header + 32);
  }
  if (planes != 1) return fail("BMP: " + std::to_string(planes) + " planes instead of 1");
  topDown_ = height < 0;
  if (topDown_) height = -height;
  if (width < 0) return fail("BMP: negative width");
  if (!checkSize("BMP", static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
    return false;
  }
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);

  const std::string compression = std::to_string(compression_);
  if (os2 && compression_ == kBitFields) return fail("BMP: Huffman compression is not supported");
  if (os2 && compression_ == kJpeg) return fail("BMP: RLE24 compression is not supported");
  if (compression_ == kJpeg || compression_ == kPng) {
    return fail("BMP: embedded JPEG or PNG data is not supported");
  }
  if (compression_ > kAlphaBitFields) {
    return fail("BMP: unknown compression " + compression);
  }
  switch (bitsPerPixel_) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return fail("BMP: " + std::to_string(bitsPerPixel_) + " bits per pixel are not supported");
  }
  if ((compression_ == kRle8 && bitsPerPixel_ != 8) ||
      (compression_ == kRle4 && bitsPerPixel_ != 4)) {
    return fail("BMP: compression " + compression + " with " + std::to_string(bitsPerPixel_) +
                " bits per pixel");
  }
  const bool bitFields = compression_ == kBitFields || compression_ == kAlphaBitFields;
  if (bitFields && bitsPerPixel_ < 16) {
    return fail("BMP: bit fields with " + std::to_string(bitsPerPixel_) + " bits per pixel");
  }

  std::uint64_t paletteStart = kFileHeaderSize + headerSize;
  if (bitFields) {
    const bool alpha = compression_ == kAlphaBitFields || headerSize >= 56;
    if (headerSize == 40) {
      // The masks follow the header.
      const std::uint32_t count = compression_ == kAlphaBitFields ? 4 : 3;
      if (input_->read(header + 40, 4 * count) != 4 * count) {
        return fail("BMP: the file ends inside its bit fields");
      }
      paletteStart += 4 * count;
    }
    if (!readMasks(header, alpha)) return false;
  } else if (bitsPerPixel_ == 16) {
    red_.set(0x7C00);
    green_.set(0x03E0);
    blue_.set(0x001F);
  } else if (bitsPerPixel_ >= 24) {
    red_.set(0xFF0000);
    green_.set(0x00FF00);
    blue_.set(0x0000FF);
  }

  const std::uint32_t pixelOffset = loadU32(fileHeader + 10);
  pixelOffset_ = pixelOffset;
  if (bitsPerPixel_ <= 8) {
    std::uint32_t entries = 1u << bitsPerPixel_;
    if (clrUsed != 0 && clrUsed < entries) entries = clrUsed;
    const std::uint32_t entrySize = core ? 3 : 4;
    // Many writers store fewer entries than they claim; the pixel data's offset tells.
    if (pixelOffset > paletteStart && pixelOffset < paletteStart + entries * entrySize) {
      entries = static_cast<std::uint32_t>((pixelOffset - paletteStart) / entrySize);
    }
    palette_.resize(entries);
    if (!readPalette(paletteStart, entrySize)) return false;
    if (pixelOffset == 0) pixelOffset_ = paletteStart + entries * entrySize;
  } else if (pixelOffset == 0) {
    pixelOffset_ = paletteStart;
  }
  if (pixelOffset_ < kFileHeaderSize + headerSize) {
    return fail("BMP: the pixel data starts inside the header");
  }
  stride_ = (static_cast<std::uint64_t>(width_) * bitsPerPixel_ + 31) / 32 * 4;
  return true;
}

bool BmpDecoder::readMasks(const std::uint8_t* header, bool alpha) {
  if (!red_.set(loadU32(header + 40)) || !green_.set(loadU32(header + 44)) ||
      !blue_.set(loadU32(header + 48)) || !alpha_.set(alpha ? loadU32(header + 52) : 0)) {
    return fail("BMP: a bit field mask is not contiguous");
  }
  return true;
}

bool BmpDecoder::readPalette(std::uint64_t start, std::uint32_t entrySize) {
  input_->seek(start);
  std::uint8_t entry[4];
  for (auto& colour : palette_) {
    if (input_->read(entry, entrySize) != entrySize)
      return fail("BMP: the file ends inside its palette");
    colour = {entry[2], entry[1], entry[0], 255};
  }
  return true;
}

// Decodes the chunk of file rows from `first`. With `wholeFile` the data is read from its start
// to the end-of-picture code, which alone ends it so that a cut file is never taken as whole, and
// where each chunk begins is noted; otherwise from the chunk's start until its rows are done.
bool BmpDecoder::decodeRle(std::uint32_t first, bool wholeFile) {
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{first} + chunkRows_, height_);
  const std::size_t pixels = static_cast<std::size_t>((end - first) * width_);
  indices_.assign(pixels, 0);
  defined_.assign(pixels / 8 + 1, 0);
  chunkFirst_ = first;
  const std::size_t chunks = (std::size_t{height_} + chunkRows_ - 1) / chunkRows_;
  if (wholeFile) chunkStarts_.clear();
  RlePlace at = wholeFile ? RlePlace{pixelOffset_, 0, 0} : chunkStarts_[first / chunkRows_];
  const bool four = compression_ == kRle4;
  // Sets `count` pixels from x on: `index(i)` gives the i-th.
  auto put = [&](unsigned count, auto index) {
    if (at.y >= first && at.y < end && at.x < width_) {
      const unsigned shown = static_cast<unsigned>(std::min<std::uint64_t>(count, width_ - at.x));
      const std::size_t row = static_cast<std::size_t>((at.y - first) * width_ + at.x);
      for (unsigned i = 0; i < shown; ++i) {
        indices_[row + i] = index(i);
        defined_[(row + i) / 8] |= static_cast<std::uint8_t>(1u << ((row + i) % 8));
      }
    }
    at.x += count;
  };
  auto read = [&](std::uint8_t* out, std::size_t size) {
    at.offset += size;
    return input_->read(out, size) == size;
  };
  const char* const cut = "BMP: the file ends inside the compressed pixel data";
  input_->seek(at.offset);
  std::uint8_t pair[2];
  std::uint8_t literal[256];  // up to 255 pixels, padded to an even count
  for (;;) {
    if (wholeFile) {
      while (chunkStarts_.size() < chunks && chunkStarts_.size() * chunkRows_ <= at.y) {
        chunkStarts_.push_back(at);
      }
    } else if (at.y >= end) {
      return true;
    }
    const RlePlace code = at;
    if (!read(pair, 2)) return fail(cut);
    if (pair[0] > 0) {
      const std::uint8_t value = pair[1];
      put(pair[0], [&](unsigned i) {
        return static_cast<std::uint8_t>(four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value);
      });
    } else if (pair[1] == 0) {
      at.x = 0;
      ++at.y;
    } else if (pair[1] == 1) {
      // The chunks no code reaches start at the end.
      while (wholeFile && chunkStarts_.size() < chunks) chunkStarts_.push_back(code);
      return true;
    } else if (pair[1] == 2) {
      if (!read(pair, 2)) return fail(cut);
      at.x += pair[0];
      at.y += pair[1];
    } else {
      const unsigned count = pair[1];
      const unsigned bytes = four ? (count + 1) / 2 : count;
      const unsigned padded = (bytes + 1) & ~1u;
      if (!read(literal, padded)) return fail(cut);
      put(count, [&](unsigned i) {
        return static_cast<std::uint8_t>(
            four ? ((i % 2 == 0) ? literal[i / 2] >> 4 : literal[i / 2] & 0x0F) : literal[i]);
      });
    }
  }
}

bool BmpDecoder::readUncompressedRow(std::uint32_t fileRow, const std::uint8_t*& bytes) {
  if (chunkRows_ == 0 || fileRow < chunkFirst_ || fileRow >= chunkFirst_ + chunkRows_) {
    const std::uint32_t rowsPerChunk =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kChunkBytes / stride_));
    const std::uint32_t rows = std::min(rowsPerChunk, topDown_ ? height_ - fileRow : fileRow + 1);
    // Bottom-up pictures are read backwards, a chunk at a time, ending at the row wanted.
    chunkFirst_ = topDown_ ? fileRow : fileRow + 1 - rows;
    chunkRows_ = rows;
    const std::size_t size = static_cast<std::size_t>(stride_ * rows);
    if (chunk_.size() < size) chunk_.resize(size);
    input_->seek(pixelOffset_ + stride_ * chunkFirst_);
    if (input_->read(chunk_.data(), size) != size) {
      chunkRows_ = 0;
      return fail("BMP: the file ends inside the pixel data");
    }
  }
  bytes = chunk_.data() + stride_ * (fileRow - chunkFirst_);
  return true;
}

void BmpDecoder::convertRow(const std::uint8_t* bytes, std::uint8_t* rgba) const {
  const std::uint32_t bits = bitsPerPixel_;
  if (bits <= 8) {
    const unsigned perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (std::uint32_t x = 0; x < width_; ++x, rgba += 4) {
      const unsigned shift = 8 - bits * (x % perByte + 1);
      const unsigned index = (unsigned{bytes[x / perByte]} >> shift) & mask;
      if (index < palette_.size()) {
        std::memcpy(rgba, palette_[index].data(), 4);
      } else {
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = 255;
      }
    }
    return;
  }
  const unsigned size = bits / 8;
  for (std::uint32_t x = 0; x < width_; ++x, rgba += 4, bytes += size) {
    std::uint32_t pixel = bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8;
    if (size >= 3) pixel |= static_cast<std::uint32_t>(bytes[2]) << 16;
    if (size == 4) pixel |= static_cast<std::uint32_t>(bytes[3]) << 24;
    rgba[0] = red_.get(pixel, 0);
    rgba[1] = green_.get(pixel, 0);
    rgba[2] = blue_.get(pixel, 0);
    rgba[3] = alpha_.get(pixel, 255);
  }
}

bool BmpDecoder::readRow(std::uint8_t* rgba) {
  if (!error_.empty()) return false;
  if (nextRow_ >= height_) return fail("BMP: read past the last row");
  const std::uint32_t fileRow = topDown_ ? nextRow_ : height_ - 1 - nextRow_;
  ++nextRow_;
  if (rle_) {
    if (fileRow < chunkFirst_ || fileRow - chunkFirst_ >= chunkRows_) {
      if (!decodeRle(fileRow - fileRow % chunkRows_, false)) return false;
    }
    const std::size_t start = static_cast<std::size_t>(fileRow - chunkFirst_) * width_;
    for (std::uint32_t x = 0; x < width_; ++x, rgba += 4) {
      const std::size_t at = start + x;
      const unsigned index = indices_[at];
      if ((unsigned{defined_[at / 8]} >> (at % 8) & 1u) == 0) {
        std::memset(rgba, 0, 4);
      } else if (index < palette_.size()) {
        std::memcpy(rgba, palette_[index].data(), 4);
      } else {
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = 255;
      }
    }
    return true;
  }
  const std::uint8_t* bytes = nullptr;
  if (!readUncompressedRow(fileRow, bytes)) return false;
  convertRow(bytes, rgba);
  return true;
}

}  // namespace

std::unique_ptr<DecoderBase> makeBmpDecoder(std::unique_ptr<PictureInput> input) {
  return std::make_unique<BmpDecoder>(std::move(input));
}
