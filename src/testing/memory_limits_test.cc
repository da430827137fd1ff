// How much memory a conversion and the readers take, counted by replacing the global allocation
// operator: the largest legal picture stays within a few megabytes, and files whose headers claim
// huge sizes are refused without allocating for the claim. Built as its own test program, so the
// counting replacement touches no other test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "byte_order.h"
#include "formats/boot_logo_reader.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_reader.h"
#include "formats/makelogo_writer.h"
#include "logo/logo_planes.h"
#include "prepare/decode/open_picture.h"
#include "prepare/fit.h"
#include "prepare/picture_source.h"
#include "testing/bmp_fixture.h"
#include "testing/temp_dir.h"

namespace {

// Live and peak bytes handed out by operator new since the last reset.
std::size_t gLive = 0;
std::size_t gPeak = 0;

// Each block carries its size in front, kept aligned for any fundamental type.
constexpr std::size_t kPrefix = alignof(std::max_align_t);

void* countedAllocate(std::size_t size) {
  void* block = std::malloc(size + kPrefix);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  gLive += size;
  if (gLive > gPeak) gPeak = gLive;
  return static_cast<char*>(block) + kPrefix;
}

void countedRelease(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kPrefix;
  gLive -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = countedAllocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return countedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return countedAllocate(size);
}
void operator delete(void* p) noexcept {
  countedRelease(p);
}
void operator delete[](void* p) noexcept {
  countedRelease(p);
}
void operator delete(void* p, std::size_t) noexcept {
  countedRelease(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  countedRelease(p);
}

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// Peak of the bytes allocated while `work` runs, beyond what was live before it.
template <typename Work>
std::size_t peakDuring(Work&& work) {
  const std::size_t before = gLive;
  gPeak = before;
  work();
  return gPeak - before;
}

// The driver's steps, from the open file to the written output.
StatusCode convertFile(const std::string& input, const std::string& base, bool makelogo) {
  std::FILE* file = std::fopen(input.c_str(), "rb");
  if (file == nullptr) return status::kOpenFailed;
  std::unique_ptr<BitmapImage> image;
  {
    ByteStream stream(file);
    image = std::make_unique<BitmapImage>(stream);
  }
  std::fclose(file);
  if (image->status() != status::kOk) return image->status();
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, *image, 9, 0, 0, 0);
  const int written =
      makelogo ? writeMakelogoDumps(*planes, base.c_str()) : writeBootLogo(*planes, base.c_str());
  return written == 1 ? status::kOk : status::kWriteFailed;
}

TEST(MemoryLimits, LargestPictureConvertsWithinAFewMegabytes) {
  const TempDir dir;
  const std::string input = dir.file("large.bmp");
  ASSERT_TRUE(writeFile(input, largestPicture()));
  const std::string base = dir.file("large");
  for (const bool makelogo : {false, true}) {
    SCOPED_TRACE(makelogo ? "plane dumps" : "boot logo file");
    StatusCode result = -2;
    const std::size_t peak = peakDuring([&] { result = convertFile(input, base, makelogo); });
    EXPECT_EQ(result, status::kOk);
    // Pixels 300 KiB, planes 150 KiB, the output in memory (the dumps 500 KiB) and a read block.
    EXPECT_LT(peak, 2 * kMiB);
    RecordProperty(makelogo ? "peak_bytes_dumps" : "peak_bytes_lgo", std::to_string(peak));
  }
  EXPECT_TRUE(fs::exists(base + ".lgo"));
  EXPECT_TRUE(fs::exists(base + ".vr3"));
}

TEST(MemoryLimits, HugeHeaderClaimsAreRefusedWithoutAllocatingForThem) {
  const std::vector<std::uint8_t> good = makeBmp(BmpRecipe{});  // 1x1, 8 bits, 40-byte header
  BmpRecipe coreRecipe;
  coreRecipe.headerSize = 12;
  const std::vector<std::uint8_t> core = makeBmp(coreRecipe);
  // File header: data offset at 10. Info header at 14: size, then width and height (16 or 32
  // bits), planes, bits per pixel.
  const struct {
    const char* what;
    std::vector<std::uint8_t> base;
    void (*patch)(std::vector<std::uint8_t>&);
    StatusCode expected;
  } kCases[] = {
      {"width 0xFFFFFFFF", good, [](auto& f) { storeU32(f, 18, 0xFFFFFFFF); }, status::kTooLarge},
      {"height 0xFFFFFFFF", good, [](auto& f) { storeU32(f, 22, 0xFFFFFFFF); }, status::kTooLarge},
      {"both 0x7FFFFFFF", good,
       [](auto& f) {
         storeU32(f, 18, 0x7FFFFFFF);
         storeU32(f, 22, 0x7FFFFFFF);
       },
       status::kTooLarge},
      {"core width and height 0xFFFF", core,
       [](auto& f) {
         storeU16(f, 18, 0xFFFF);
         storeU16(f, 20, 0xFFFF);
       },
       status::kTooLarge},
      // The palette is sought four gigabytes further on, past the end of the file.
      {"header size 0xFFFFFFF0", good, [](auto& f) { storeU32(f, 14, 0xFFFFFFF0); },
       status::kEndOfFile},
      {"data offset 0xFFFFFFFF", good, [](auto& f) { storeU32(f, 10, 0xFFFFFFFF); },
       status::kEndOfFile},
      {"bits per pixel 0xFFFF", good, [](auto& f) { storeU16(f, 28, 0xFFFF); },
       status::kTooManyColours},
      {"planes 0xFFFF", good, [](auto& f) { storeU16(f, 26, 0xFFFF); }, status::kTooManyPlanes},
      {"file size 0xFFFFFFFF", good, [](auto& f) { storeU32(f, 2, 0xFFFFFFFF); }, status::kOk},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> file = c.base;
    c.patch(file);
    StatusCode result = -2;
    const std::size_t peak = peakDuring([&] {
      ByteStream stream(file.data(), file.size());
      result = BitmapImage(stream).status();
    });
    EXPECT_EQ(result, c.expected);
    // At most a palette of 256 entries and its colour map, whatever the header claims.
    EXPECT_LT(peak, 4 * kKiB);
  }
}

TEST(MemoryLimits, BootLogoClaimingHugePlanesIsRefusedWithoutAllocatingForIt) {
  // A directory whose lengths and offsets claim gigabytes, followed by a few packets.
  const struct {
    const char* what;
    std::uint32_t offset0;
    std::uint32_t length0;
  } kCases[] = {
      {"length 0xFFFFFFFF", 32, 0xFFFFFFFF},
      {"offset 0xFFFFFFFF", 0xFFFFFFFF, 2},
      {"offset and length near the top", 0xFFFFFFF0, 0x0000000F},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> file(32 + 4 * 2, 0);
    storeU32(file, 0, c.offset0);
    storeU32(file, 4, c.length0);
    for (std::size_t n = 1; n < 4; ++n) {
      storeU32(file, 8 * n, static_cast<std::uint32_t>(32 + 2 * n));
      storeU32(file, 8 * n + 4, 2);
    }
    bool read = true;
    const std::size_t peak = peakDuring([&] {
      auto planes = std::make_unique<LogoPlanes>();
      InputDefect defect;
      read = readBootLogo(file.data(), file.size(), *planes, defect);
    });
    EXPECT_FALSE(read);
    // The screen the reader fills, and the text of the defect.
    EXPECT_LT(peak, sizeof(LogoPlanes) + 4 * kKiB);
  }
}

// The fitter holds what its output needs, however tall the picture it is given.
TEST(MemoryLimits, FittingATallPictureHoldsOnlyTheOutputsRows) {
  const std::vector<std::uint8_t> row = {200, 100, 50, 255};
  const std::size_t peak = peakDuring([&] {
    PictureFitter fitter(1, kMaxSourceHeight, 1, 400, 0);
    for (std::uint32_t y = 0; y < kMaxSourceHeight; ++y) fitter.addRow(row.data());
    EXPECT_EQ(fitter.finish().rgb.size(), 1200u);
  });
  EXPECT_LT(peak, 64 * kKiB);
}

// A compressed bitmap is decoded a chunk of rows at a time: a 6000 by 6000 one (36 MB of
// indices) holds about a megabyte, and runs reaching past its edge cost nothing.
TEST(MemoryLimits, CompressedBitmapsAreDecodedInChunks) {
  std::vector<std::uint8_t> file = {'B', 'M'};
  file.resize(14 + 40 + 8);
  storeU32(file, 10, static_cast<std::uint32_t>(file.size()));
  storeU32(file, 14, 40);
  storeU32(file, 18, 6000);
  storeU32(file, 22, 6000);
  storeU16(file, 26, 1);
  storeU16(file, 28, 8);
  storeU32(file, 30, 1);  // RLE8
  storeU32(file, 46, 2);  // palette entries
  storeU32(file, 54 + 4, 0x00FFFFFF);
  for (int y = 0; y < 6000; ++y) {
    for (int run = 0; run < 30; ++run) file.insert(file.end(), {255, 1});
    file.insert(file.end(), {0, 0});
  }
  file.insert(file.end(), {0, 1});
  std::size_t rows = 0;
  const std::size_t peak = peakDuring([&] {
    std::string error;
    const auto source = openPictureBytes(file.data(), file.size(), 640, 400, error);
    ASSERT_TRUE(source) << error;
    std::vector<std::uint8_t> rgba(std::size_t{source->width()} * 4);
    while (rows < source->height() && source->readRow(rgba.data())) ++rows;
    EXPECT_EQ(rgba[0], 255);
  });
  EXPECT_EQ(rows, 6000u);
  EXPECT_LT(peak, 2 * kMiB);
}

TEST(MemoryLimits, ReadingTheLargestOutputsStaysSmall) {
  // The worst case for the encoder: no two neighbouring bytes alike, all literal packets.
  auto planes = std::make_unique<LogoPlanes>();
  for (std::size_t n = 0; n < 4; ++n) {
    for (std::size_t k = 0; k < kPlaneWords; ++k) {
      planes->planes[n][k] = static_cast<std::uint16_t>(0x0102 + 0x0202 * ((k + n) % 100));
    }
  }
  const std::vector<std::uint8_t> logo = encodeBootLogo(*planes);
  auto screen = std::make_unique<LogoPlanes>();
  InputDefect defect;
  bool read = false;
  const std::size_t peak =
      peakDuring([&] { read = readBootLogo(logo.data(), logo.size(), *screen, defect); });
  EXPECT_TRUE(read) << describeDefect(defect);
  EXPECT_TRUE(screen->planes == planes->planes);
  EXPECT_LT(peak, 4 * kKiB);
  RecordProperty("largest_lgo_bytes", std::to_string(logo.size()));
}

}  // namespace
