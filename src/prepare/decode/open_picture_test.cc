#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/bmp_fixture.h"
#include "testing/decoder_test_util.h"

namespace {

// One small file of every format this build reads.
std::vector<std::pair<std::string, Bytes>> smallFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  RawBmp bmp;
  bmp.width = 3;
  bmp.height = 2;
  bmp.pixels.assign(24, 77);
  files.emplace_back("bmp", makeRawBmp(bmp));
  RawBmp rle;
  rle.width = 3;
  rle.height = 2;
  rle.bitsPerPixel = 8;
  rle.compression = 1;
  rle.palette = {1, 2, 3, 0, 4, 5, 6, 0};
  rle.pixels = {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1};
  files.emplace_back("rle", makeRawBmp(rle));
#ifdef TARNWICK_HAVE_PNG
  PngRecipe png;
  png.width = 5;
  png.height = 4;
  png.colourType = 2;
  png.samples.assign(60, 99);
  files.emplace_back("png", makePng(png));
  png.interlaced = true;
  files.emplace_back("interlaced png", makePng(png));
#endif
#ifdef TARNWICK_HAVE_JPEG
  JpegRecipe jpeg;
  jpeg.width = 9;
  jpeg.height = 9;
  jpeg.samples.assign(9 * 9 * 3, 50);
  files.emplace_back("jpeg", makeJpeg(jpeg));
  jpeg.progressive = true;
  jpeg.exif = makeExif(6, false);
  files.emplace_back("progressive turned jpeg", makeJpeg(jpeg));
#endif
#ifdef TARNWICK_HAVE_GIF
  GifRecipe gif;
  gif.width = gif.screenWidth = 5;
  gif.height = gif.screenHeight = 3;
  gif.globalColours = {1, 2, 3, 4, 5, 6};
  gif.indices = {0, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1};
  files.emplace_back("gif", makeGif(gif));
#endif
  return files;
}

TEST(OpenPicture, EveryCutOfAFileFailsCleanly) {
  for (const auto& [name, file] : smallFiles()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(decodeAll(file).ok) << decodeAll(file).error;
    // A GIF is whole once its first frame is; what follows it is never read.
    const std::size_t whole = name == "gif" ? file.size() - 1 : file.size();
    for (std::size_t size = 0; size < whole; ++size) {
      const Decoded decoded =
          decodeAll(Bytes(file.begin(), file.begin() + static_cast<long>(size)));
      EXPECT_FALSE(decoded.ok) << "a cut at " << size << " of " << file.size() << " decoded";
      EXPECT_FALSE(decoded.error.empty());
      EXPECT_EQ(decoded.error.find('\n'), std::string::npos);
    }
  }
}

// Damage anywhere may decode to something or fail, but always with a reason and never a crash
// (the sanitizer build checks the rest).
TEST(OpenPicture, FlippedBytesNeverCrash) {
  std::mt19937 random(13);
  for (const auto& [name, file] : smallFiles()) {
    SCOPED_TRACE(name);
    for (int trial = 0; trial < 300; ++trial) {
      Bytes damaged = file;
      for (int flips = 1 + trial % 3; flips > 0; --flips) {
        damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      }
      const Decoded decoded = decodeAll(damaged);
      EXPECT_TRUE(decoded.ok || !decoded.error.empty());
    }
  }
}

TEST(OpenPicture, HeadersClaimingTooManyPixelsAreRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  std::vector<Case> cases;
  RawBmp bmp;
  bmp.width = 100000;
  bmp.height = -2000;
  cases.push_back({"bmp", makeRawBmp(bmp),
                   "BMP: the picture is too large (100000 by 2000 pixels, more than 100 million)"});
  bmp.width = 300000;
  bmp.height = 1;
  cases.push_back({"wide bmp", makeRawBmp(bmp),
                   "BMP: the picture is too wide (300000 pixels, more than 262144)"});
  bmp.width = 1;
  bmp.height = 100'000'000;
  cases.push_back({"tall bmp", makeRawBmp(bmp),
                   "BMP: the picture is too tall (100000000 pixels, more than 262144)"});
#ifdef TARNWICK_HAVE_PNG
  PngRecipe png;
  png.width = 1;
  png.height = 1;
  png.colourType = 0;
  png.samples = {0};
  Bytes file = makePng(png);
  // IHDR's width and height, and its check value made to match.
  const std::uint8_t size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
  std::copy(size, size + 8, file.begin() + 16);
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= file[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFF;
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  cases.push_back({"png", file,
                   "PNG: the picture is too large (20000 by 20000 pixels, more than 100 million)"});
#endif
#ifdef TARNWICK_HAVE_GIF
  GifRecipe gif;
  gif.screenWidth = 65535;
  gif.screenHeight = 65535;
  gif.globalColours = {0, 0, 0, 9, 9, 9};
  gif.indices = {0};
  cases.push_back({"gif", makeGif(gif),
                   "GIF: the picture is too large (65535 by 65535 pixels, more than 100 million)"});
#endif
  for (const Case& c : cases) {
    const Decoded decoded = decodeAll(c.file);
    EXPECT_FALSE(decoded.ok) << c.name;
    EXPECT_EQ(decoded.error, c.error) << c.name;
  }
}

TEST(OpenPicture, UnknownContentIsNamedAsSuch) {
  const std::string expected =
      std::string("not a picture this program reads (") + readablePictureFormats() + ")";
  for (const Bytes& file :
       {Bytes{}, Bytes{'B'}, Bytes{'G', 'I', 'F', '8', '8', 'a', 0, 0}, Bytes(100, 0)}) {
    EXPECT_EQ(decodeAll(file).error, expected);
  }
}

TEST(OpenPicture, TellsAnUnreadableFileFromADamagedOne) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "tarnwick_open_picture";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string path;
    PictureFailure failure;
  };
  const std::string damaged = (folder / "damaged.bmp").string();
  ASSERT_TRUE(writeFile(damaged, {'B', 'M', 1, 2, 3}));
  const Case cases[] = {
      {(folder / "missing.png").string(), PictureFailure::kUnreadable},
      {folder.string(), PictureFailure::kUnreadable},
      {damaged, PictureFailure::kDamaged},
  };
  for (const Case& c : cases) {
    std::string error;
    PictureFailure failure = PictureFailure::kDamaged;
    EXPECT_EQ(openPicture(c.path, 640, 400, error, failure), nullptr) << c.path;
    EXPECT_EQ(failure, c.failure) << c.path << ": " << error;
    EXPECT_FALSE(error.empty());
  }
  std::filesystem::remove_all(folder);
}

TEST(OpenPicture, ReadsAFileAsItReadsBytes) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "tarnwick_open_picture.bmp";
  for (const auto& [name, file] : smallFiles()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(writeFile(path.string(), file));
    std::string error;
    auto source = openPicture(path.string(), 640, 400, error);
    ASSERT_NE(source, nullptr) << error;
    const Decoded expected = decodeAll(file, 640, 400);
    Bytes rgba(std::size_t{source->width()} * source->height() * 4);
    for (std::uint32_t y = 0; y < source->height(); ++y) {
      ASSERT_TRUE(source->readRow(&rgba[std::size_t{y} * source->width() * 4])) << source->error();
    }
    EXPECT_EQ(rgba, expected.rgba);
  }
  std::filesystem::remove(path);
}

// A feeder whose reader has gone gets an error, not the end of the test process.
struct PipeSignalIgnored {
  PipeSignalIgnored() : before(std::signal(SIGPIPE, SIG_IGN)) {}
  ~PipeSignalIgnored() { std::signal(SIGPIPE, before); }
  void (*const before)(int);
};

// A pipe fed by a thread of its own, as `cat FILE |` would feed it; an endless one goes on with
// `repeated` after `bytes` until the reader is gone.
class FedPipe {
 public:
  FedPipe(const Bytes& bytes, bool endless, const Bytes& repeated = Bytes(1, 0)) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    read_ = ends[0];
    Bytes block;
    while (endless && block.size() < (1u << 16)) {
      block.insert(block.end(), repeated.begin(), repeated.end());
    }
    feeder_ = std::thread([bytes, block, endless, in = ends[1]] {
      write(in, bytes);
      if (endless) {
        while (write(in, block)) {
        }
      }
      close(in);
    });
  }
  ~FedPipe() {
    if (read_ >= 0) close(read_);
    feeder_.join();
  }
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;

  // The name by which the reading end opens, as /dev/stdin does for a shell's pipe.
  std::string name() const { return "/dev/fd/" + std::to_string(read_); }
  // Once the picture has it open: the reader's end is then theirs alone.
  void letGo() {
    close(read_);
    read_ = -1;
  }

 private:
  static bool write(int fd, const Bytes& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote <= 0) return false;
      done += static_cast<std::size_t>(wrote);
    }
    return true;
  }

  int read_ = -1;
  std::thread feeder_;
};

// What a source delivers, row by row; empty with the reason in `error` when it fails.
Bytes readAllRows(PictureSource& source, std::string& error) {
  Bytes rgba(std::size_t{source.width()} * source.height() * 4);
  for (std::uint32_t y = 0; y < source.height(); ++y) {
    if (!source.readRow(&rgba[std::size_t{y} * source.width() * 4])) {
      error = source.error();
      return {};
    }
  }
  return rgba;
}

// A pipe cannot seek: a bottom-up BMP is read from its last row back, a PNG and a JPEG past the
// first block, and all of it must come out as from the file, the cut ones failing alike.
TEST(OpenPicture, ReadsAPipeAsItReadsBytes) {
  const PipeSignalIgnored ignored;
  std::vector<std::pair<std::string, Bytes>> files = smallFiles();
  RawBmp large;
  large.width = 300;
  large.height = 400;
  large.bitsPerPixel = 24;
  for (std::size_t i = 0; i < 300u * 400 * 3; ++i) large.pixels.push_back(i * 7 % 251);
  files.emplace_back("large bmp", makeRawBmp(large));
  large.height = -400;
  files.emplace_back("large top-down bmp", makeRawBmp(large));
  const std::size_t whole = files.size();
  for (std::size_t k = 0; k < whole; ++k) {
    Bytes cut = files[k].second;
    cut.resize(cut.size() * 2 / 3);
    files.emplace_back("cut " + files[k].first, cut);
  }
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    const Decoded expected = decodeAll(file, 640, 400);
    FedPipe pipe(file, false);
    std::string error;
    auto source = openPicture(pipe.name(), 640, 400, error);
    pipe.letGo();
    const Bytes rgba = source ? readAllRows(*source, error) : Bytes();
    EXPECT_EQ(error, expected.error);
    EXPECT_EQ(rgba, expected.ok ? expected.rgba : Bytes());
  }
}

// A bottom-up BMP is held, up to 56 MiB; one stored from the top is read as it comes, whole.
TEST(OpenPicture, AnEndlessStreamEndsAtTheLimit) {
  const PipeSignalIgnored ignored;
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    // A 24-bit BMP of 6000 by 4000 pixels, 72 MB; from the bottom up, it wants its last rows
    // first.
    RawBmp header;
    header.width = 6000;
    header.height = topDown ? -4000 : 4000;
    header.bitsPerPixel = 24;
    FedPipe pipe(makeRawBmp(header), true);
    std::string error;
    auto source = openPicture(pipe.name(), 640, 400, error);
    pipe.letGo();
    ASSERT_NE(source, nullptr) << error;
    Bytes row(std::size_t{source->width()} * 4);
    std::uint32_t rows = 0;
    while (rows < source->height() && source->readRow(row.data())) ++rows;
    if (topDown) {
      EXPECT_EQ(rows, 4000u) << source->error();
    } else {
      EXPECT_EQ(rows, 0u);
      EXPECT_EQ(source->error(),
                "cannot read the file: longer than 56 MiB, the most read from a pipe or device");
      EXPECT_EQ(source->failure(), PictureFailure::kUnreadable);
    }
  }
}

// A format read front to back holds no more of a pipe than its first bytes, so a PNG longer
// than 64 MiB comes through one (here 68 MB of an unknown chunk, skipped); an endless stream ends
// where its picture's size allows, or at 64 MiB when it never gives a size.
#ifdef TARNWICK_HAVE_PNG
TEST(OpenPicture, APipeIsReadOnwardAndEndsWhereThePictureAllows) {
  const PipeSignalIgnored ignored;
  PngRecipe recipe;
  recipe.width = 500;
  recipe.height = 500;
  for (std::size_t i = 0; i < 250000; ++i) recipe.samples.push_back(i * 7 % 253);
  Bytes png = makePng(recipe);
  // After the 8-byte signature and the 25-byte IHDR chunk; its checksum is wrong, which libpng
  // tolerates in a chunk it may skip.
  Bytes chunk = {0x04, 0x0D, 0x99, 0x00, 'z', 'z', 'Z', 'z'};  // 68000000 bytes
  chunk.resize(chunk.size() + 68000000 + 4, 0);
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  const Decoded expected = decodeAll(png);
  ASSERT_TRUE(expected.ok) << expected.error;
  {
    FedPipe pipe(png, false);
    std::string error;
    auto source = openPicture(pipe.name(), 500, 500, error);
    pipe.letGo();
    ASSERT_NE(source, nullptr) << error;
    EXPECT_EQ(readAllRows(*source, error), expected.rgba);
    EXPECT_EQ(error, "");
  }

  // A 1 by 1 PNG without its end, then chunks without end.
  recipe.width = recipe.height = 1;
  recipe.samples = {9};
  Bytes small = makePng(recipe);
  small.resize(small.size() - 12);
  Bytes chunks = {0, 1, 0, 0, 'z', 'z', 'Z', 'z'};  // 65536 bytes, skipped as the big one
  chunks.resize(chunks.size() + 65536 + 4, 0);
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  gif.push_back(0x21);  // a comment whose sub-blocks never end
  gif.push_back(0xFE);
  Bytes subBlock(256, 'a');
  subBlock[0] = 255;
  Bytes comment(65537, 'a');  // markers of the greatest length
  comment[0] = comment[2] = comment[3] = 0xFF;
  comment[1] = 0xFE;
  struct Case {
    const char* name;
    Bytes start;
    Bytes repeated;
    const char* error;
  } cases[] = {
      {"png", small, chunks,
       "PNG: the file goes on past 64 MiB, more than a picture of 1 by 1 pixels needs"},
      {"gif", gif, subBlock, "GIF: no picture size in the first 64 MiB"},
#ifdef TARNWICK_HAVE_JPEG
      {"jpeg", {0xFF, 0xD8}, comment, "JPEG: no picture size in the first 64 MiB"},
#endif
  };
  for (const Case& c : cases) {
#ifndef TARNWICK_HAVE_GIF
    if (std::string(c.name) == "gif") continue;
#endif
    SCOPED_TRACE(c.name);
    FedPipe pipe(c.start, true, c.repeated);
    std::string error;
    auto source = openPicture(pipe.name(), 640, 400, error);
    pipe.letGo();
    if (source) {
      readAllRows(*source, error);
      EXPECT_EQ(source->failure(), PictureFailure::kDamaged);
    }
    EXPECT_EQ(error, c.error);
  }
}
#endif

}  // namespace
