#include "bitmap/bitmap_image.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <new>

#include "bitmap/reference_palette.h"
#include "byte_order.h"

namespace {

constexpr std::uint16_t kFileTypeBm = 0x4D42;
// Sizes of 12 and below are the OS/2 1.x core header with 16-bit fields.
constexpr std::uint32_t kCoreHeaderSize = 12;
// Sizes up to this are leading parts of the OS/2 2.x layout.
constexpr std::uint32_t kLayoutSize = 64;
// Longer headers are the later Windows ones; only their 40-byte common part matters here.
constexpr std::uint32_t kWindowsCommonSize = 40;
constexpr std::uint32_t kSizeFieldBytes = 4;

// Fields of the info header from width on; `block` starts at header offset 4.
void decodeInfoBlock(const std::uint8_t* block, BitmapInfoHeader& info) {
  info.width = loadU32(block + 0);
  info.height = loadU32(block + 4);
  info.planes = loadU16(block + 8);
  info.bitsPerPixel = loadU16(block + 10);
  info.compression = loadU32(block + 12);
  info.imageSize = loadU32(block + 16);
  info.xResolution = loadU32(block + 20);
  info.yResolution = loadU32(block + 24);
  info.coloursUsed = loadU32(block + 28);
  info.coloursImportant = loadU32(block + 32);
  info.units = loadU16(block + 36);
  info.reserved = loadU16(block + 38);
  info.recording = loadU16(block + 40);
  info.rendering = loadU16(block + 42);
  info.size1 = loadU32(block + 44);
  info.size2 = loadU32(block + 48);
  info.colourEncoding = loadU32(block + 52);
  info.identifier = loadU32(block + 56);
}

// Bytes that bring a row of `width` pixels up to a whole number of 4-byte units.
std::uint32_t rowPadding(std::uint32_t width, std::uint32_t bitsPerPixel) {
  const std::uint64_t bytes = (static_cast<std::uint64_t>(width) * bitsPerPixel + 7) / 8;
  return static_cast<std::uint32_t>((4 - bytes % 4) % 4);
}

// Turns packed palette indices into colour indices. Below 8 bits a table gives all the pixels of
// a byte at once, leftmost pixel in the most significant bits. Every store into a row may alias
// any byte, so the loops keep what they read in locals.
class RowUnpacker {
 public:
  RowUnpacker(const std::vector<std::uint8_t>& colourMap, std::uint32_t bits)
      : map_(colourMap.data()), bits_(bits) {
    if (bits_ == 8) return;
    const std::uint8_t* const map = map_;
    const std::uint32_t perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::array<std::uint8_t, 8> pixels{};
      for (std::uint32_t k = 0; k < perByte; ++k) {
        pixels[k] = map[(byte >> (8 - bits * (k + 1))) & mask];
      }
      table_[byte] = pixels;
    }
  }

  void unpack(const std::uint8_t* packed, std::uint8_t* row, std::uint32_t width) const {
    switch (bits_) {
      case 1:
        return unpackGroups<8>(packed, row, width);
      case 4:
        return unpackGroups<2>(packed, row, width);
      default:
        return unpackBytes(packed, row, width);
    }
  }

 private:
  template <std::uint32_t PerByte>
  void unpackGroups(const std::uint8_t* packed, std::uint8_t* row, std::uint32_t width) const {
    const std::array<std::uint8_t, 8>* const table = table_.data();
    const std::uint32_t whole = width / PerByte;
    for (std::uint32_t i = 0; i < whole; ++i) {
      std::memcpy(row + std::size_t{i} * PerByte, table[packed[i]].data(), PerByte);
    }
    // A short last group leaves the low bits of its byte unused.
    const std::uint32_t rest = width % PerByte;
    if (rest != 0) {
      std::memcpy(row + std::size_t{whole} * PerByte, table[packed[whole]].data(), rest);
    }
  }

  // Unrolled by hand, with pointers for the loop: three instructions a pixel and little else.
  void unpackBytes(const std::uint8_t* packed, std::uint8_t* row, std::uint32_t width) const {
    const std::uint8_t* const map = map_;
    const std::uint8_t* in = packed;
    const std::uint8_t* const whole = packed + (width & ~std::uint32_t{7});
    for (; in != whole; in += 8, row += 8) {
      row[0] = map[in[0]];
      row[1] = map[in[1]];
      row[2] = map[in[2]];
      row[3] = map[in[3]];
      row[4] = map[in[4]];
      row[5] = map[in[5]];
      row[6] = map[in[6]];
      row[7] = map[in[7]];
    }
    for (const std::uint8_t* const end = packed + width; in != end; ++in, ++row) *row = map[*in];
  }

  const std::uint8_t* map_;
  std::uint32_t bits_;
  std::array<std::array<std::uint8_t, 8>, 256> table_;
};

bool allocate(std::vector<std::uint8_t>& buffer, std::size_t size) {
  try {
    buffer.assign(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

BitmapImage::BitmapImage(ByteStream& stream) : stream_(&stream) {
  if (readFileHeader()) validateAndLoad();
  stream_ = nullptr;
}

bool BitmapImage::fail(StatusCode code) {
  status_ = code;
  return false;
}

StatusCode BitmapImage::readU8(std::uint8_t& value) {
  const int byte = stream_->get();
  if (byte < 0) return status::kEndOfFile;
  value = static_cast<std::uint8_t>(byte);
  return status::kOk;
}

StatusCode BitmapImage::readBytes(std::uint8_t* bytes, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    if (readU8(bytes[k]) != status::kOk) return status::kEndOfFile;
  }
  return status::kOk;
}

StatusCode BitmapImage::readU16(std::uint16_t& value) {
  std::array<std::uint8_t, 2> bytes{};
  const StatusCode result = readBytes(bytes.data(), bytes.size());
  if (result == status::kOk) value = loadU16(bytes.data());
  return result;
}

StatusCode BitmapImage::readS16(std::int16_t& value) {
  std::uint16_t bits = 0;
  if (readU16(bits) != status::kOk) return status::kEndOfFile;
  // Two's complement by arithmetic, not by a cast whose result is implementation-defined.
  value = static_cast<std::int16_t>(bits < 0x8000 ? bits : static_cast<int>(bits) - 0x10000);
  return status::kOk;
}

StatusCode BitmapImage::readU32(std::uint32_t& value) {
  std::array<std::uint8_t, 4> bytes{};
  const StatusCode result = readBytes(bytes.data(), bytes.size());
  if (result == status::kOk) value = loadU32(bytes.data());
  return result;
}

bool BitmapImage::readFileHeader() {
  status_ = readU16(file_.fileType);
  if (status_ == status::kOk) status_ = readU32(file_.fileSize);
  if (status_ == status::kOk) status_ = readS16(file_.xHotspot);
  if (status_ == status::kOk) status_ = readS16(file_.yHotspot);
  if (status_ == status::kOk) status_ = readU32(file_.dataOffset);
  if (status_ != status::kOk) return false;
  if (file_.fileType != kFileTypeBm) return fail(status::kNotBitmap);
  return true;
}

StatusCode BitmapImage::readCoreHeader() {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  StatusCode result = readU16(width);
  if (result == status::kOk) {
    info_.width = width;
    result = readU16(height);
  }
  if (result == status::kOk) {
    info_.height = height;
    result = readU16(info_.planes);
  }
  if (result == status::kOk) result = readU16(info_.bitsPerPixel);
  return result;
}

StatusCode BitmapImage::readLongHeader() {
  const bool windows = info_.headerSize > kLayoutSize;
  const std::size_t length = (windows ? kWindowsCommonSize : info_.headerSize) - kSizeFieldBytes;
  // Zero beyond what the header carries, so the fields it lacks decode as zero.
  std::array<std::uint8_t, kLayoutSize - kSizeFieldBytes> block{};
  if (stream_->read(block.data(), length) != length) return status::kEndOfFile;
  decodeInfoBlock(block.data(), info_);
  if (!windows) return status::kOk;
  // Colour masks and colour-space data follow; the palette comes after them.
  return stream_->seekCurrent(static_cast<std::int64_t>(info_.headerSize - kWindowsCommonSize))
             ? status::kOk
             : status::kSeekFailed;
}

bool BitmapImage::readInfoHeader() {
  status_ = readU32(info_.headerSize);
  if (status_ == status::kOk) {
    status_ = info_.headerSize > kCoreHeaderSize ? readLongHeader() : readCoreHeader();
  }
  colourCount_ = info_.bitsPerPixel <= 31 ? std::uint32_t{1} << info_.bitsPerPixel : 0;
  return status_ == status::kOk;
}

bool BitmapImage::validateAndLoad() {
  if (!readInfoHeader()) return false;
  const BitmapInfoHeader& info = info_;
  if (info.planes > 1) return fail(status::kTooManyPlanes);
  if (info.bitsPerPixel != 1 && info.bitsPerPixel != 4 && info.bitsPerPixel != 8) {
    return fail(status::kTooManyColours);
  }
  if (info.compression != 0) return fail(status::kCompressed);
  if (info.width > kMaxImageWidth || info.height > kMaxImageHeight) {
    return fail(status::kTooLarge);
  }
  if (info.recording != 0 || info.colourEncoding != 0 || info.width == 0 || info.height == 0) {
    return fail(status::kIllegalInfo);
  }
  // Every size below is bounded by the checks above: at most 256 entries and 640 x 480 pixels.
  if (!allocate(palette_, std::size_t{colourCount_} * 3) || !allocate(colourMap_, colourCount_)) {
    return fail(status::kOutOfMemory);
  }
  if (!readPalette(info.headerSize <= kCoreHeaderSize ? 3 : 4)) return false;
  buildColourMap();
  if (!allocate(pixels_, std::size_t{info.width} * info.height)) {
    return fail(status::kOutOfMemory);
  }
  if (!stream_->seekStart(file_.dataOffset)) return fail(status::kSeekFailed);
  return readPixels();
}

bool BitmapImage::readPalette(std::uint32_t entrySize) {
  for (std::uint32_t i = 0; i < colourCount_; ++i) {
    if (stream_->read(&palette_[std::size_t{i} * 3], 3) != 3) return fail(status::kEndOfFile);
    if (!stream_->seekCurrent(entrySize - 3)) return fail(status::kSeekFailed);
  }
  return true;
}

void BitmapImage::buildColourMap() {
  for (std::uint32_t i = 0; i < colourCount_; ++i) {
    const std::uint8_t* entry = &palette_[std::size_t{i} * 3];
    colourMap_[i] = nearestColour(Bgr{entry[0], entry[1], entry[2]});
  }
}

bool BitmapImage::readPixels() {
  const std::uint32_t width = info_.width;
  const std::uint32_t height = info_.height;
  const std::uint32_t bits = info_.bitsPerPixel;
  const std::size_t rowBytes = (std::size_t{width} * bits + 7) / 8;
  const std::uint32_t padding = rowPadding(width, bits);
  const RowUnpacker unpacker(colourMap_, bits);
  std::array<std::uint8_t, kMaxImageWidth> packed;
  for (std::uint32_t r = 0; r < height; ++r) {
    if (stream_->read(packed.data(), rowBytes) != rowBytes) return fail(status::kEndOfFile);
    // The file holds the bottom row first; each row goes straight to its place.
    unpacker.unpack(packed.data(), &pixels_[std::size_t{height - 1 - r} * width], width);
    if (padding != 0) {
      if (!stream_->seekCurrent(padding)) return fail(status::kSeekFailed);
    }
  }
  return true;
}
