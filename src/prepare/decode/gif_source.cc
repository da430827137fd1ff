// GIF through giflib: the first frame only, placed on its logical screen, with the screen around
// it and the frame's transparent colour delivered as transparent pixels. A plain frame streams
// row by row. An interlaced one sends its even rows in its first three passes and its odd rows,
// in order, in the last: the even rows are buffered (one byte a pixel, half the frame, within the
// budget) and the odd ones streamed between them. giflib's work on the frame's data does not
// follow the pixels (each LZW clear code resets a table of 4096 codes, with no pixel needed in
// between), so the data is followed as giflib reads it and refused past what its pixels can need.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "prepare/decode/decoder.h"

namespace {

constexpr int kGraphicsControl = 0xF9;
constexpr int kNoTransparency = -1;

// An encoder clears its table when it is full, every 4096 codes, or, writing "uncompressed", to
// keep its codes short: every 7 codes for 8 colours, 255 for 256. Each clear costs giflib as
// much as 30 pixels; a clear for every 6 pixels keeps a hostile file within twice a real one's
// work (4-colour "uncompressed" files, clearing every 3 codes, are refused beyond 24576 pixels).
// Each pixel takes at most one code of at most 12 bits; data beyond that, with room for the
// frame's closing codes, is refused.
constexpr std::uint64_t kFreeClearCodes = 4096;
constexpr std::uint64_t kPixelsPerClearCode = 6;
constexpr std::uint64_t kFreeDataBytes = 64 * 1024;
constexpr std::uint64_t kDataBytesPerPixel = 3;

// Follows the frame's data sub-blocks and LZW codes as giflib reads them, with giflib's own
// rule for the width of the codes, counting the clear codes and the bytes.
class LzwWatch {
 public:
  void start(int minimumCodeSize, std::uint64_t pixels) {
    active_ = true;
    minimumCodeSize_ = minimumCodeSize;
    clearCode_ = 1u << minimumCodeSize;
    reset();
    allowedClears_ = kFreeClearCodes + pixels / kPixelsPerClearCode;
    allowedBytes_ = kFreeDataBytes + kDataBytesPerPixel * pixels;
  }
  // False once the data goes past what the frame can need.
  bool see(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && active_; ++i) {
      if (++bytes_ > allowedBytes_) return false;
      if (blockLeft_ == 0) {
        blockLeft_ = bytes[i];
        active_ = blockLeft_ != 0;  // the frame's data ends with an empty sub-block
        continue;
      }
      --blockLeft_;
      if (!ended_ && !takeByte(bytes[i])) return false;
    }
    return true;
  }
  std::uint64_t allowedClears() const { return allowedClears_; }
  std::uint64_t allowedBytes() const { return allowedBytes_; }
  bool tooManyClears() const { return clears_ > allowedClears_; }

 private:
  static constexpr unsigned kMaxCodeBits = 12;
  static constexpr unsigned kTableSize = 1u << kMaxCodeBits;

  void reset() {
    runningBits_ = static_cast<unsigned>(minimumCodeSize_) + 1;
    maxCode1_ = 1u << runningBits_;
    runningCode_ = clearCode_ + 2;
  }
  bool takeByte(std::uint8_t byte) {
    bits_ |= std::uint32_t{byte} << bitCount_;
    bitCount_ += 8;
    while (bitCount_ >= runningBits_) {
      const std::uint32_t code = bits_ & ((1u << runningBits_) - 1);
      bits_ >>= runningBits_;
      bitCount_ -= runningBits_;
      if (runningCode_ < kTableSize + 1 && ++runningCode_ > maxCode1_ &&
          runningBits_ < kMaxCodeBits) {
        maxCode1_ <<= 1;
        ++runningBits_;
      }
      if (code == clearCode_) {
        reset();
        if (++clears_ > allowedClears_) return false;
      } else if (code == clearCode_ + 1) {
        ended_ = true;
        return true;
      }
    }
    return true;
  }

  bool active_ = false;
  bool ended_ = false;  // the end code was seen
  int minimumCodeSize_ = 0;
  std::uint32_t clearCode_ = 0;
  unsigned runningBits_ = 0;
  std::uint32_t maxCode1_ = 0;
  std::uint32_t runningCode_ = 0;
  std::uint32_t bits_ = 0;
  unsigned bitCount_ = 0;
  unsigned blockLeft_ = 0;
  std::uint64_t clears_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t allowedClears_ = 0;
  std::uint64_t allowedBytes_ = 0;
};

class GifDecoder : public DecoderBase {
 public:
  using DecoderBase::DecoderBase;
  ~GifDecoder() override {
    int ignored = 0;
    if (gif_ != nullptr) DGifCloseFile(gif_, &ignored);
  }
  bool open(const DecodeRequest& request) override;
  bool readRow(std::uint8_t* rgba) override;

 private:
  static int readBytes(GifFileType* gif, GifByteType* out, int size);
  bool libraryFailed(int code);
  bool findFrame();
  bool readFrameLine(std::uint8_t* indices);
  bool bufferInterlaced(const DecodeRequest& request);
  void colourRow(const std::uint8_t* indices, std::uint8_t* rgba) const;

  GifFileType* gif_ = nullptr;
  int transparent_ = kNoTransparency;
  const ColorMapObject* colours_ = nullptr;
  std::uint32_t left_ = 0, top_ = 0, frameWidth_ = 0, frameHeight_ = 0;
  std::uint32_t nextRow_ = 0;
  std::vector<std::uint8_t> line_;
  std::vector<std::uint8_t> frame_;  // interlaced frames, the even rows' indices
  std::uint8_t lastByte_ = 0;        // the last byte read: the code size, after the frame's header
  LzwWatch watch_;
  bool overlong_ = false;
};

int GifDecoder::readBytes(GifFileType* gif, GifByteType* out, int size) {
  auto* self = static_cast<GifDecoder*>(gif->UserData);
  if (size <= 0 || self->overlong_) return 0;
  const std::size_t got = self->input_->read(out, static_cast<std::size_t>(size));
  if (got != 0) self->lastByte_ = out[got - 1];
  // giflib stops at a short read.
  if (!self->watch_.see(out, got)) self->overlong_ = true;
  return self->overlong_ ? 0 : static_cast<int>(got);
}

bool GifDecoder::libraryFailed(int code) {
  if (overlong_) {
    const std::string frame = " for a frame of " + std::to_string(frameWidth_) + " by " +
                              std::to_string(frameHeight_) + " pixels";
    if (watch_.tooManyClears()) {
      return fail("GIF: more than " + std::to_string(watch_.allowedClears()) + " LZW clear codes" +
                  frame);
    }
    return fail("GIF: more than " + std::to_string(watch_.allowedBytes()) + " bytes of data" +
                frame);
  }
  if (code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON) {
    return fail("GIF: premature end of data");
  }
  const char* reason = GifErrorString(code);
  return fail(std::string("GIF: ") + (reason != nullptr ? reason : "damaged data"));
}

bool GifDecoder::findFrame() {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif_, &type) == GIF_ERROR) return libraryFailed(gif_->Error);
    if (type == TERMINATE_RECORD_TYPE) return fail("GIF: the file holds no picture");
    if (type == IMAGE_DESC_RECORD_TYPE) {
      return DGifGetImageDesc(gif_) == GIF_OK || libraryFailed(gif_->Error);
    }
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return libraryFailed(gif_->Error);
    if (code == kGraphicsControl && block != nullptr && block[0] >= 4) {
      transparent_ = (block[1] & 1) != 0 ? block[4] : kNoTransparency;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return libraryFailed(gif_->Error);
    }
  }
}

bool GifDecoder::open(const DecodeRequest& request) {
  readOnward("GIF");
  int code = 0;
  gif_ = DGifOpen(this, readBytes, &code);
  if (gif_ == nullptr) return libraryFailed(code);
  if (!findFrame()) return false;
  const GifImageDesc& image = gif_->Image;
  if (image.Left < 0 || image.Top < 0 || image.Width < 0 || image.Height < 0) {
    return fail("GIF: the frame lies outside the screen");
  }
  if (image.Width == 0 || image.Height == 0) return fail("GIF: the first frame has no pixels");
  left_ = static_cast<std::uint32_t>(image.Left);
  top_ = static_cast<std::uint32_t>(image.Top);
  frameWidth_ = static_cast<std::uint32_t>(image.Width);
  frameHeight_ = static_cast<std::uint32_t>(image.Height);
  // A screen too small for its frame is grown to hold it, as browsers do.
  const std::uint64_t width = std::max<std::uint64_t>(
      static_cast<std::uint64_t>(std::max(gif_->SWidth, 0)), left_ + frameWidth_);
  const std::uint64_t height = std::max<std::uint64_t>(
      static_cast<std::uint64_t>(std::max(gif_->SHeight, 0)), top_ + frameHeight_);
  if (!checkSize("GIF", width, height)) return false;
  limitInput("GIF", width, height);
  watch_.start(lastByte_, std::uint64_t{frameWidth_} * frameHeight_);
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  colours_ = image.ColorMap != nullptr ? image.ColorMap : gif_->SColorMap;
  if (colours_ == nullptr) return fail("GIF: the picture has no colour table");
  line_.resize(frameWidth_);
  return !image.Interlace || bufferInterlaced(request);
}

bool GifDecoder::readFrameLine(std::uint8_t* indices) {
  return DGifGetLine(gif_, indices, static_cast<int>(frameWidth_)) == GIF_OK ||
         libraryFailed(gif_->Error);
}

bool GifDecoder::bufferInterlaced(const DecodeRequest& request) {
  const std::uint64_t evenRows = (std::uint64_t{frameHeight_} + 1) / 2;
  const std::uint64_t bytes = std::uint64_t{frameWidth_} * evenRows;
  if (bytes > request.bufferBudget) {
    return fail(tooLargeForMemory("GIF", "an interlaced picture", frameWidth_, frameHeight_, bytes,
                                  request.bufferBudget));
  }
  frame_.resize(static_cast<std::size_t>(bytes));
  static const std::uint32_t kStart[] = {0, 4, 2};
  static const std::uint32_t kStep[] = {8, 8, 4};
  for (int pass = 0; pass < 3; ++pass) {
    for (std::uint32_t y = kStart[pass]; y < frameHeight_; y += kStep[pass]) {
      if (!readFrameLine(&frame_[std::size_t{y / 2} * frameWidth_])) return false;
    }
  }
  return true;
}

void GifDecoder::colourRow(const std::uint8_t* indices, std::uint8_t* rgba) const {
  for (std::uint32_t x = 0; x < frameWidth_ && left_ + x < width_; ++x) {
    const int index = indices[x];
    std::uint8_t* pixel = rgba + (std::size_t{left_} + x) * 4;
    if (index == transparent_) {
      std::memset(pixel, 0, 4);
    } else if (index < colours_->ColorCount) {
      const GifColorType& colour = colours_->Colors[index];
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      pixel[3] = 255;
    } else {
      pixel[0] = pixel[1] = pixel[2] = 0;
      pixel[3] = 255;
    }
  }
}

bool GifDecoder::readRow(std::uint8_t* rgba) {
  if (!error_.empty()) return false;
  if (nextRow_ >= height_) return fail("GIF: read past the last row");
  const std::uint32_t y = nextRow_++;
  // The screen around the frame is transparent.
  std::memset(rgba, 0, std::size_t{width_} * 4);
  if (y < top_ || y - top_ >= frameHeight_ || frameWidth_ == 0) return true;
  const std::uint32_t frameRow = y - top_;
  if (!frame_.empty() && frameRow % 2 == 0) {
    colourRow(&frame_[std::size_t{frameRow / 2} * frameWidth_], rgba);
    return true;
  }
  if (!readFrameLine(line_.data())) return false;
  colourRow(line_.data(), rgba);
  return true;
}

}  // namespace

std::unique_ptr<DecoderBase> makeGifDecoder(std::unique_ptr<PictureInput> input) {
  return std::make_unique<GifDecoder>(std::move(input));
}
