// PNG through libpng: every colour type and depth expanded to 8-bit RGBA, 16-bit samples scaled
// with rounding, transparency (tRNS) as alpha. Plain pictures stream row by row. Interlaced ones
// are buffered whole while that fits the budget; beyond it, the first Adam7 passes alone give
// the picture at a half, a quarter or an eighth of its size, as long as that is still no smaller
// than the caller needs (the later passes are still read, so that a cut file is found out).
// Ancillary chunks other than tRNS (text, profiles, suggested palettes) are skipped unread.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "prepare/decode/decoder.h"

namespace {

// libpng's pass macros mix int and unsigned arithmetic.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
std::uint32_t passColumns(std::uint32_t width, int pass) {
  return PNG_PASS_COLS(width, pass);
}
std::uint32_t passRows(std::uint32_t height, int pass) {
  return PNG_PASS_ROWS(height, pass);
}
#pragma GCC diagnostic pop

// No chunk libpng still keeps (PLTE, tRNS) comes near this; it bounds what a damaged length asks.
constexpr png_alloc_size_t kMaxChunkBytes = 1u << 20;
constexpr png_uint_32 kMaxCachedChunks = 16;

// Runs `body`, which calls libpng, and returns false if libpng raised an error in it. libpng
// leaves by longjmp, so `body` and everything it calls must hold nothing with a destructor.
template <typename Body>
bool guarded(png_structp png, Body&& body) {
  if (setjmp(png_jmpbuf(png))) return false;
  body();
  return true;
}

class PngDecoder : public DecoderBase {
 public:
  using DecoderBase::DecoderBase;
  ~PngDecoder() override { png_destroy_read_struct(&png_, &info_, nullptr); }
  bool open(const DecodeRequest& request) override;
  bool readRow(std::uint8_t* rgba) override;

 private:
  static void readBytes(png_structp png, png_bytep out, png_size_t size);
  [[noreturn]] static void onError(png_structp png, png_const_charp message);
  static void onWarning(png_structp, png_const_charp) {}
  bool libraryFailed();
  bool checkHeaderSize();
  bool bufferWhole();
  bool bufferPasses(unsigned scale);
  bool skipPasses(int firstPass);
  bool finish();

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  char message_[200] = {};
  std::uint32_t fullWidth_ = 0;
  std::uint32_t fullHeight_ = 0;
  bool interlaced_ = false;
  std::uint32_t nextRow_ = 0;
  std::vector<std::uint8_t> picture_;  // buffered interlaced pictures, RGBA
};

void PngDecoder::readBytes(png_structp png, png_bytep out, png_size_t size) {
  auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
  if (self->input_->read(out, size) != size) png_error(png, "premature end of data");
}

void PngDecoder::onError(png_structp png, png_const_charp message) {
  auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
  std::strncpy(self->message_, message, sizeof self->message_ - 1);
  // Returning would have libpng print the message before it jumps.
  png_longjmp(png, 1);
}

bool PngDecoder::libraryFailed() {
  return fail(std::string("PNG: ") + (message_[0] != 0 ? message_ : "damaged data"));
}

bool PngDecoder::checkHeaderSize() {
  // The size is checked before libpng reads on through the chunks that precede the data.
  std::uint8_t head[24];
  if (input_->read(head, sizeof head) != sizeof head) return fail("PNG: premature end of data");
  input_->seek(0);
  readOnward("PNG");
  if (std::memcmp(head + 12, "IHDR", 4) != 0) return fail("PNG: IHDR chunk missing");
  const png_uint_32 width = png_get_uint_32(head + 16);
  const png_uint_32 height = png_get_uint_32(head + 20);
  if (!checkSize("PNG", width, height)) return false;
  limitInput("PNG", width, height);
  return true;
}

bool PngDecoder::open(const DecodeRequest& request) {
  if (!checkHeaderSize()) return false;
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
  if (png_ != nullptr) info_ = png_create_info_struct(png_);
  if (info_ == nullptr) return fail("PNG: out of memory");
  png_set_read_fn(png_, this, readBytes);
  png_set_chunk_malloc_max(png_, kMaxChunkBytes);
  png_set_chunk_cache_max(png_, kMaxCachedChunks);
  png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // Our own limits were checked above, with a clearer message; libpng's hold the same line.
  png_set_user_limits(png_, kMaxSourceWidth, kMaxSourceHeight);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int interlace = 0;
  const bool headerRead = guarded(png_, [&] {
    png_read_info(png_, info_);
    width = png_get_image_width(png_, info_);
    height = png_get_image_height(png_, info_);
    interlace = png_get_interlace_type(png_, info_);
    const int colourType = png_get_color_type(png_, info_);
    png_set_expand(png_);
    png_set_scale_16(png_);
    png_set_gray_to_rgb(png_);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png_, info_, PNG_INFO_tRNS)) {
      png_set_add_alpha(png_, 0xFF, PNG_FILLER_AFTER);
    }
  });
  if (!headerRead) return libraryFailed();
  if (!checkSize("PNG", width, height)) return false;
  fullWidth_ = width;
  fullHeight_ = height;
  width_ = width;
  height_ = height;
  interlaced_ = interlace != PNG_INTERLACE_NONE;
  if (!interlaced_) {
    if (!guarded(png_, [&] { png_read_update_info(png_, info_); })) return libraryFailed();
    return true;
  }
  std::uint64_t needed = std::uint64_t{width} * height * 4;
  if (needed <= request.bufferBudget) return bufferWhole();
  for (unsigned scale = 2; scale <= 8; scale *= 2) {
    const std::uint64_t reducedWidth = (width + scale - 1) / scale;
    const std::uint64_t reducedHeight = (height + scale - 1) / scale;
    if (!meetsRequest(reducedWidth, reducedHeight, width, height, request)) break;
    needed = reducedWidth * reducedHeight * 4;
    if (needed > request.bufferBudget) continue;
    width_ = static_cast<std::uint32_t>(reducedWidth);
    height_ = static_cast<std::uint32_t>(reducedHeight);
    return bufferPasses(scale);
  }
  return fail(tooLargeForMemory("PNG", "an interlaced picture", width, height, needed,
                                request.bufferBudget));
}

bool PngDecoder::bufferWhole() {
  picture_.resize(static_cast<std::size_t>(width_) * height_ * 4);
  // Each pass fills in its pixels of every row; no table of row pointers as tall as the picture.
  std::uint8_t* const picture = picture_.data();
  const std::size_t stride = std::size_t{width_} * 4;
  const std::uint32_t height = height_;
  const bool read = guarded(png_, [&] {
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    for (int pass = 0; pass < passes; ++pass) {
      for (std::uint32_t y = 0; y < height; ++y) png_read_row(png_, picture + y * stride, nullptr);
    }
  });
  return read ? finish() : libraryFailed();
}

bool PngDecoder::bufferPasses(unsigned scale) {
  picture_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
  std::vector<std::uint8_t> passRow(std::size_t{fullWidth_} * 4);
  const int lastPass = scale == 8 ? 0 : scale == 4 ? 2 : 4;
  std::uint8_t* const row = passRow.data();
  std::uint8_t* const picture = picture_.data();
  const std::uint32_t fullWidth = fullWidth_;
  const std::uint32_t fullHeight = fullHeight_;
  const std::uint32_t width = width_;
  const bool read = guarded(png_, [&] {
    png_read_update_info(png_, info_);
    for (int pass = 0; pass <= lastPass; ++pass) {
      const std::uint32_t columns = passColumns(fullWidth, pass);
      const std::uint32_t rows = passRows(fullHeight, pass);
      if (columns == 0) continue;
      for (std::uint32_t r = 0; r < rows; ++r) {
        png_read_row(png_, row, nullptr);
        const std::uint32_t y = PNG_ROW_FROM_PASS_ROW(r, pass);
        for (std::uint32_t c = 0; c < columns; ++c) {
          const std::uint32_t x = PNG_COL_FROM_PASS_COL(c, pass);
          if (x % scale != 0 || y % scale != 0) continue;
          std::memcpy(picture + (std::size_t{y / scale} * width + x / scale) * 4, row + c * 4, 4);
        }
      }
    }
  });
  return read ? skipPasses(lastPass + 1) : libraryFailed();
}

bool PngDecoder::skipPasses(int firstPass) {
  std::vector<std::uint8_t> passRow(std::size_t{fullWidth_} * 4);
  std::uint8_t* const row = passRow.data();
  const std::uint32_t fullWidth = fullWidth_;
  const std::uint32_t fullHeight = fullHeight_;
  const bool read = guarded(png_, [&] {
    for (int pass = firstPass; pass < 7; ++pass) {
      if (passColumns(fullWidth, pass) == 0) continue;
      const std::uint32_t rows = passRows(fullHeight, pass);
      for (std::uint32_t r = 0; r < rows; ++r) png_read_row(png_, row, nullptr);
    }
  });
  return read ? finish() : libraryFailed();
}

bool PngDecoder::finish() {
  return guarded(png_, [&] { png_read_end(png_, nullptr); }) || libraryFailed();
}

bool PngDecoder::readRow(std::uint8_t* rgba) {
  if (!error_.empty()) return false;
  if (nextRow_ >= height_) return fail("PNG: read past the last row");
  const std::uint32_t y = nextRow_++;
  if (!picture_.empty()) {
    std::memcpy(rgba, &picture_[std::size_t{y} * width_ * 4], std::size_t{width_} * 4);
    return true;
  }
  if (!guarded(png_, [&] { png_read_row(png_, rgba, nullptr); })) return libraryFailed();
  // The check values after the last row tell whether the data was whole.
  return nextRow_ < height_ || finish();
}

}  // namespace

std::unique_ptr<DecoderBase> makePngDecoder(std::unique_ptr<PictureInput> input) {
  return std::make_unique<PngDecoder>(std::move(input));
}
