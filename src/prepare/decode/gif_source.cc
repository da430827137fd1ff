// GIF through giflib: the first frame only, placed on its logical screen, with the screen around
// it and the frame's transparent colour delivered as transparent pixels. A plain frame streams
// row by row. An interlaced one sends its even rows in its first three passes and its odd rows,
// in order, in the last: the even rows are buffered (one byte a pixel, half the frame, within the
// budget) and the odd ones streamed between them.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "prepare/decode/decoder.h"

namespace {

constexpr int kGraphicsControl = 0xF9;
constexpr int kNoTransparency = -1;

int readBytes(GifFileType* gif, GifByteType* out, int size) {
  auto* input = static_cast<PictureInput*>(gif->UserData);
  return size <= 0 ? 0 : static_cast<int>(input->read(out, static_cast<std::size_t>(size)));
}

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
};

bool GifDecoder::libraryFailed(int code) {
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
  int code = 0;
  gif_ = DGifOpen(input_.get(), readBytes, &code);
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
