// JPEG through libjpeg-turbo: baseline, progressive, greyscale and CMYK/YCCK, scaled while decoding
// (the smallest of n/8 that still gives the caller the size it needs) and turned upright by the
// EXIF orientation. Upright pictures stream row by row; turned or mirrored ones are buffered
// after scaling, within the budget, three bytes a pixel. A progressive (or otherwise multi-scan)
// file is held by libjpeg as its coefficients, two bytes a sample, which it is allowed beyond
// the usual memory; its scans may go over the picture only so many times. Warnings that mean lost
// data (the data ends early, a bad Huffman code, a marker inside the data) fail the picture rather
// than give grey rows; the others (stray bytes between markers, which many cameras write) are
// ignored.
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
// Real progressive scripts decode each block of a component four to six times over all their
// scans; a file whose scans would go over the whole picture more often is refused, so that its
// work stays within a few times a real file's. Small pictures may use their kMaxScans freely.
constexpr std::uint64_t kMaxScanPasses = 16;
constexpr std::uint64_t kFreeScanBlocks = 1u << 16;
// Arithmetic decoding takes up to 8 microseconds a block of 8 by 8 samples (coefficients of
// noise, all of them large), 30 times Huffman decoding; its scans may go over this many blocks
// in all, a picture of 5.5 megapixels with half-size colour, a second and a half at most.
constexpr std::uint64_t kMaxArithmeticBlocks = 1u << 17;
// The coefficients of a multi-scan file: one JBLOCK (two bytes a sample) for every block, at
// most as much as three full-size components at the pixel limit take.
constexpr std::uint64_t kCoefficientBytesPerBlock = sizeof(JBLOCK);
constexpr std::uint64_t kMaxCoefficientBytes = 6 * kMaxSourcePixels;
// Only the EXIF orientation is read from APP1 markers, each at most this long; the rest of every
// marker is skipped, so that a file of many markers costs reading them and nothing more.
constexpr std::size_t kMarkerBytes = 0xFFFF;

struct ErrorManager {
  jpeg_error_mgr library;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct SourceManager {
  jpeg_source_mgr library;
  PictureInput* input;
  JOCTET buffer[kInputBlock];
  int orientation;  // from the first APP1 marker that gives one other than upright
  std::uint8_t marker[kMarkerBytes];
};

// The progress monitor, counting the blocks the scans so far go over.
struct ScanBudget {
  jpeg_progress_mgr library;
  int scan;
  std::uint64_t blocks;
  std::uint64_t allowed;
  const char* refusal;  // when the scans go over more blocks than allowed
};

constexpr const char* kTooManyScans = "too many scans for the picture's size";

const char* arithmeticScansRefusal() {
  static const std::string text = "the arithmetic-coded scans go over more than the " +
                                  std::to_string(kMaxArithmeticBlocks) +
                                  " blocks decoded in arithmetic coding";
  return text.c_str();
}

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

int nextMarkerByte(j_decompress_ptr info) {
  jpeg_source_mgr* source = info->src;
  if (source->bytes_in_buffer == 0) fillInput(info);
  --source->bytes_in_buffer;
  return *source->next_input_byte++;
}

boolean readApp1(j_decompress_ptr info) {
  auto* source = reinterpret_cast<SourceManager*>(info->src);
  const int high = nextMarkerByte(info);
  const int length = (high << 8 | nextMarkerByte(info)) - 2;
  if (length <= 0) return TRUE;
  if (source->orientation != 1) {
    skipInput(info, length);
    return TRUE;
  }
  const auto size = static_cast<std::size_t>(length);
  for (std::size_t i = 0; i < size; ++i) {
    source->marker[i] = static_cast<std::uint8_t>(nextMarkerByte(info));
  }
  source->orientation = exifOrientation(source->marker, size);
  return TRUE;
}

[[noreturn]] void stop(j_common_ptr info, const char* reason) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  std::strcpy(errors->message, reason);
  std::longjmp(errors->jump, 1);
}

void onProgress(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  auto* budget = reinterpret_cast<ScanBudget*>(decompress->progress);
  if (decompress->input_scan_number == budget->scan) return;
  budget->scan = decompress->input_scan_number;
  if (budget->scan > kMaxScans) stop(info, "too many scans");
  for (int i = 0; i < decompress->comps_in_scan; ++i) {
    const jpeg_component_info* component = decompress->cur_comp_info[i];
    budget->blocks += std::uint64_t{component->width_in_blocks} * component->height_in_blocks;
  }
  if (budget->blocks > budget->allowed) stop(info, budget->refusal);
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
  bool allowCoefficients(const DecodeRequest& request);

  ErrorManager errors_{};
  std::unique_ptr<SourceManager> source_;
  ScanBudget progress_{};
  jpeg_decompress_struct info_{};
  bool created_ = false;
  int orientation_ = 1;
  std::uint32_t nextRow_ = 0;
  std::vector<std::uint8_t> scanline_;
  std::vector<std::uint8_t> picture_;  // turned pictures, as stored, RGB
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
  source_->orientation = 1;
  progress_.allowed = kFreeScanBlocks;
  progress_.refusal = kTooManyScans;
  info_.src = &source_->library;
  progress_.library.progress_monitor = onProgress;
  info_.progress = &progress_.library;
}

bool JpegDecoder::open(const DecodeRequest& request) {
  if (!created_) return fail("JPEG: out of memory");
  readOnward("JPEG");
  jpeg_decompress_struct* const info = &info_;
  const long memory = static_cast<long>(request.jpegMemory);
  const bool headerRead = guarded(errors_, [&] {
    info->mem->max_memory_to_use = memory;
    jpeg_set_marker_processor(info, JPEG_APP0 + 1, readApp1);
    jpeg_read_header(info, TRUE);
  });
  if (!headerRead) return libraryFailed();
  if (!checkSize("JPEG", info_.image_width, info_.image_height)) return false;
  limitInput("JPEG", info_.image_width, info_.image_height);
  if (!allowCoefficients(request)) return false;
  orientation_ = source_->orientation;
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

bool JpegDecoder::allowCoefficients(const DecodeRequest& request) {
  // What libjpeg's coefficient buffer takes: every component's blocks, rounded up to whole
  // sampling units.
  std::uint64_t blocks = 0;
  std::uint64_t stored = 0;
  for (int i = 0; i < info_.num_components; ++i) {
    const jpeg_component_info& component = info_.comp_info[i];
    const auto roundUp = [](std::uint64_t n, int unit) {
      const auto u = static_cast<std::uint64_t>(unit);
      return (n + u - 1) / u * u;
    };
    blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
    stored += roundUp(component.width_in_blocks, component.h_samp_factor) *
              roundUp(component.height_in_blocks, component.v_samp_factor);
  }
  progress_.allowed = std::max(kFreeScanBlocks, kMaxScanPasses * blocks);
  if (info_.arith_code) {
    if (blocks > kMaxArithmeticBlocks) {
      return fail("JPEG: an arithmetic-coded picture of " + std::to_string(info_.image_width) +
                  " by " + std::to_string(info_.image_height) + " pixels has " +
                  std::to_string(blocks) + " blocks, more than the " +
                  std::to_string(kMaxArithmeticBlocks) + " decoded in arithmetic coding");
    }
    progress_.allowed = std::min(progress_.allowed, kMaxArithmeticBlocks);
    progress_.refusal = arithmeticScansRefusal();
  }
  const bool multiScan = info_.progressive_mode || info_.comps_in_scan < info_.num_components;
  if (!multiScan) return true;
  const std::uint64_t bytes = stored * kCoefficientBytesPerBlock;
  if (bytes > kMaxCoefficientBytes) {
    return fail(tooLargeForMemory("JPEG", "a progressive picture", info_.image_width,
                                  info_.image_height, bytes, kMaxCoefficientBytes));
  }
  info_.mem->max_memory_to_use = static_cast<long>(request.jpegMemory + bytes);
  return true;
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
  // Turned rows are gathered from the picture as stored when they are delivered, so that it is
  // held once; a JPEG has no transparency to keep.
  const std::uint32_t storedWidth = info_.output_width;
  const std::uint32_t storedHeight = info_.output_height;
  const std::uint64_t bytes = std::uint64_t{storedWidth} * storedHeight * 3;
  if (bytes > request.bufferBudget) {
    return fail(tooLargeForMemory("JPEG", "a turned picture", storedWidth, storedHeight, bytes,
                                  request.bufferBudget));
  }
  picture_.resize(static_cast<std::size_t>(bytes));
  std::vector<std::uint8_t> row(std::size_t{storedWidth} * 4);
  for (std::uint32_t y = 0; y < storedHeight; ++y) {
    if (!readScanline(row.data())) return false;
    std::uint8_t* out = &picture_[std::size_t{y} * storedWidth * 3];
    for (std::uint32_t x = 0; x < storedWidth; ++x, out += 3) std::memcpy(out, &row[x * 4], 3);
  }
  jpeg_decompress_struct* const info = &info_;
  return guarded(errors_, [&] { jpeg_finish_decompress(info); }) || libraryFailed();
}

bool JpegDecoder::readRow(std::uint8_t* rgba) {
  if (!error_.empty()) return false;
  if (nextRow_ >= height_) return fail("JPEG: read past the last row");
  const std::uint32_t y = nextRow_++;
  if (!picture_.empty()) {
    const std::uint32_t storedWidth = info_.output_width;
    const std::uint32_t storedHeight = info_.output_height;
    for (std::uint32_t x = 0; x < width_; ++x, rgba += 4) {
      std::uint32_t sourceX = 0;
      std::uint32_t sourceY = 0;
      orientedSource(orientation_, storedWidth, storedHeight, x, y, sourceX, sourceY);
      std::memcpy(rgba, &picture_[(std::size_t{sourceY} * storedWidth + sourceX) * 3], 3);
      rgba[3] = 255;
    }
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
