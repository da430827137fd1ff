// JPEG through libjpeg-turbo: baseline, progressive, greyscale and CMYK/YCCK, scaled while decoding
// (the smallest of n/8 that still gives the caller the size it needs) and turned upright by the
// EXIF orientation. Upright pictures stream row by row; turned or mirrored ones are buffered
// after scaling, within the budget. Warnings that mean lost data (the data ends early, a bad
// Huffman code, a marker inside the data) fail the picture rather than give grey rows; the others
// (stray bytes between markers, which many cameras write) are ignored.
// clang-format off
#include <cstddef>  // jpeglib.h needs size_t and FILE declared first
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "prepare/decode/decoder.h"
#include "prepare/decode/exif_orientation.h"

namespace {

constexpr std::size_t kInputBlock = 64 * 1024;
// A progressive file may have any number of scans; real ones have a dozen.
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr library;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct SourceManager {
  jpeg_source_mgr library;
  PictureInput* input;
  JOCTET buffer[kInputBlock];
};

// Runs `body`, which calls libjpeg, and returns false if libjpeg raised an error in it. Errors
// leave by longjmp, so `body` and everything it calls must hold nothing with a destructor.
template <typename Body>
bool guarded(ErrorManager& errors, Body&& body) {
  if (setjmp(errors.jump)) return false;
  body();
  return true;
}

bool warningLosesData(int code) {
  return code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE ||
         code == JWRN_MUST_RESYNC || code == JWRN_HIT_MARKER;
}

[[noreturn]] void raise(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  const int code = errors->library.msg_code;
  if (code == JERR_INPUT_EOF || code == JWRN_JPEG_EOF) {
    std::strcpy(errors->message, "premature end of data");
  } else if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
    std::strcpy(errors->message, "the picture needs more memory than the limit allows");
  } else {
    errors->library.format_message(info, errors->message);
  }
  std::longjmp(errors->jump, 1);
}

void onEmit(j_common_ptr info, int level) {
  if (level < 0 && warningLosesData(info->err->msg_code)) raise(info);
}

void onOutput(j_common_ptr) {}

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<SourceManager*>(info->src);
  const std::size_t got = source->input->read(source->buffer, kInputBlock);
  if (got == 0) ERREXIT(info, JERR_INPUT_EOF);
  source->library.next_input_byte = source->buffer;
  source->library.bytes_in_buffer = got;
  return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* source = info->src;
  while (count > 0) {
    if (source->bytes_in_buffer == 0) fillInput(info);
    const std::size_t step = std::min(source->bytes_in_buffer, static_cast<std::size_t>(count));
    source->next_input_byte += step;
    source->bytes_in_buffer -= step;
    count -= static_cast<long>(step);
  }
}

void termSource(j_decompress_ptr) {}

void onProgress(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    std::strcpy(reinterpret_cast<ErrorManager*>(info->err)->message, "too many scans");
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
  }
}

class JpegDecoder : public DecoderBase {
 public:
  explicit JpegDecoder(std::unique_ptr<PictureInput> input);
  ~JpegDecoder() override {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  bool open(const DecodeRequest& request) override;
  bool readRow(std::uint8_t* rgba) override;

 private:
  bool libraryFailed() { return fail(std::string("JPEG: ") + errors_.message); }
  bool chooseScale(const DecodeRequest& request);
  bool readScanline(std::uint8_t* rgba);
  bool bufferUpright(const DecodeRequest& request);

  ErrorManager errors_{};
  std::unique_ptr<SourceManager> source_;
  jpeg_progress_mgr progress_{};
  jpeg_decompress_struct info_{};
  bool created_ = false;
  int orientation_ = 1;
  std::uint32_t nextRow_ = 0;
  std::vector<std::uint8_t> scanline_;
  std::vector<std::uint8_t> picture_;  // turned pictures, upright, RGBA
};

JpegDecoder::JpegDecoder(std::unique_ptr<PictureInput> input)
    : DecoderBase(std::move(input)), source_(std::make_unique<SourceManager>()) {
  info_.err = jpeg_std_error(&errors_.library);
  errors_.library.error_exit = raise;
  errors_.library.emit_message = onEmit;
  errors_.library.output_message = onOutput;
  jpeg_decompress_struct* const info = &info_;
  created_ = guarded(errors_, [&] { jpeg_create_decompress(info); });
  source_->input = input_.get();
  source_->library.init_source = initSource;
  source_->library.fill_input_buffer = fillInput;
  source_->library.skip_input_data = skipInput;
  source_->library.resync_to_restart = jpeg_resync_to_restart;
  source_->library.term_source = termSource;
  source_->library.bytes_in_buffer = 0;
  source_->library.next_input_byte = nullptr;
  info_.src = &source_->library;
  progress_.progress_monitor = onProgress;
  info_.progress = &progress_;
}

bool JpegDecoder::open(const DecodeRequest& request) {
  if (!created_) return fail("JPEG: out of memory");
  jpeg_decompress_struct* const info = &info_;
  const long memory = static_cast<long>(request.jpegMemory);
  const bool headerRead = guarded(errors_, [&] {
    info->mem->max_memory_to_use = memory;
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(info, TRUE);
  });
  if (!headerRead) return libraryFailed();
  if (!checkSize("JPEG", info_.image_width, info_.image_height)) return false;
  for (jpeg_saved_marker_ptr marker = info_.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1) {
      orientation_ = exifOrientation(marker->data, marker->data_length);
      if (orientation_ != 1) break;
    }
  }
  switch (info_.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info_.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info_.out_color_space = JCS_CMYK;
      break;
    default:
      info_.out_color_space = JCS_EXT_RGBA;
      break;
  }
  if (!chooseScale(request)) return false;
  if (!guarded(errors_, [&] { jpeg_start_decompress(info); })) return libraryFailed();
  scanline_.resize(std::size_t{info_.output_width} *
                   static_cast<std::size_t>(info_.output_components));
  const bool transposes = orientationTransposes(orientation_);
  width_ = transposes ? info_.output_height : info_.output_width;
  height_ = transposes ? info_.output_width : info_.output_height;
  return orientation_ <= 2 || bufferUpright(request);
}

bool JpegDecoder::chooseScale(const DecodeRequest& request) {
  jpeg_decompress_struct* const info = &info_;
  const bool transposes = orientationTransposes(orientation_);
  const std::uint32_t fullWidth = transposes ? info_.image_height : info_.image_width;
  const std::uint32_t fullHeight = transposes ? info_.image_width : info_.image_height;
  for (unsigned eighths = 1; eighths <= 8; ++eighths) {
    info_.scale_num = eighths;
    info_.scale_denom = 8;
    if (!guarded(errors_, [&] { jpeg_calc_output_dimensions(info); })) return libraryFailed();
    const std::uint32_t width = transposes ? info_.output_height : info_.output_width;
    const std::uint32_t height = transposes ? info_.output_width : info_.output_height;
    if (meetsRequest(width, height, fullWidth, fullHeight, request)) break;
  }
  return true;
}

bool JpegDecoder::readScanline(std::uint8_t* rgba) {
  jpeg_decompress_struct* const info = &info_;
  JSAMPROW row = info_.out_color_space == JCS_EXT_RGBA ? rgba : scanline_.data();
  JDIMENSION got = 0;
  if (!guarded(errors_, [&] { got = jpeg_read_scanlines(info, &row, 1); })) return libraryFailed();
  if (got != 1) return fail("JPEG: premature end of data");
  const std::uint32_t width = info_.output_width;
  const std::uint8_t* in = scanline_.data();
  if (info_.out_color_space == JCS_GRAYSCALE) {
    for (std::uint32_t x = 0; x < width; ++x, rgba += 4) {
      rgba[0] = rgba[1] = rgba[2] = in[x];
      rgba[3] = 255;
    }
  } else if (info_.out_color_space == JCS_CMYK) {
    // Files with an APP14 marker store the inks inverted: 255 means no ink.
    const bool inverted = info_.saw_Adobe_marker;
    for (std::uint32_t x = 0; x < width; ++x, rgba += 4, in += 4) {
      const unsigned k = inverted ? in[3] : 255u - in[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned ink = inverted ? in[c] : 255u - in[c];
        rgba[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
      }
      rgba[3] = 255;
    }
  }
  return true;
}

bool JpegDecoder::bufferUpright(const DecodeRequest& request) {
  const std::uint32_t storedWidth = info_.output_width;
  const std::uint32_t storedHeight = info_.output_height;
  const std::uint64_t bytes = std::uint64_t{storedWidth} * storedHeight * 4;
  if (bytes > request.bufferBudget) {
    return fail("JPEG: a turned picture of " + std::to_string(storedWidth) + " by " +
                std::to_string(storedHeight) +
                " pixels is too large to decode within the memory limit");
  }
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(bytes));
  for (std::uint32_t y = 0; y < storedHeight; ++y) {
    if (!readScanline(&stored[std::size_t{y} * storedWidth * 4])) return false;
  }
  jpeg_decompress_struct* const info = &info_;
  if (!guarded(errors_, [&] { jpeg_finish_decompress(info); })) return libraryFailed();
  picture_.resize(stored.size());
  std::uint8_t* out = picture_.data();
  for (std::uint32_t y = 0; y < height_; ++y) {
    for (std::uint32_t x = 0; x < width_; ++x, out += 4) {
      std::uint32_t sourceX = 0;
      std::uint32_t sourceY = 0;
      orientedSource(orientation_, storedWidth, storedHeight, x, y, sourceX, sourceY);
      std::memcpy(out, &stored[(std::size_t{sourceY} * storedWidth + sourceX) * 4], 4);
    }
  }
  return true;
}

bool JpegDecoder::readRow(std::uint8_t* rgba) {
  if (!error_.empty()) return false;
  if (nextRow_ >= height_) return fail("JPEG: read past the last row");
  const std::uint32_t y = nextRow_++;
  if (!picture_.empty()) {
    std::memcpy(rgba, &picture_[std::size_t{y} * width_ * 4], std::size_t{width_} * 4);
    return true;
  }
  if (!readScanline(rgba)) return false;
  if (orientation_ == 2) {
    for (std::uint32_t left = 0, right = width_ - 1; left < right; ++left, --right) {
      for (std::uint32_t c = 0; c < 4; ++c) std::swap(rgba[left * 4 + c], rgba[right * 4 + c]);
    }
  }
  if (nextRow_ < height_) return true;
  // Reading on to the end marker tells whether the data was whole.
  jpeg_decompress_struct* const info = &info_;
  return guarded(errors_, [&] { jpeg_finish_decompress(info); }) || libraryFailed();
}

}  // namespace

std::unique_ptr<DecoderBase> makeJpegDecoder(std::unique_ptr<PictureInput> input) {
  return std::make_unique<JpegDecoder>(std::move(input));
}
