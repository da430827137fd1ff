#include "bitmap/bitmap_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bitmap/reference_palette.h"
#include "byte_order.h"
#include "platform/file_handle.h"
#include "testing/bmp_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// File offsets of the fields the tests patch.
constexpr std::size_t kFileSizeAt = 2;
constexpr std::size_t kDataOffsetAt = 10;
constexpr std::size_t kHeaderSizeAt = 14;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitsAt = 28;

StatusCode statusOf(const Bytes& bytes) {
  ByteStream stream(bytes.data(), bytes.size());
  return BitmapImage(stream).status();
}

// Bytes per stored row, padding included.
std::size_t strideOf(std::uint32_t width, std::uint32_t bits) {
  return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
}

std::size_t rowBytesOf(std::uint32_t width, std::uint32_t bits) {
  return (static_cast<std::size_t>(width) * bits + 7) / 8;
}

std::vector<std::uint8_t> patternIndices(std::uint32_t width, std::uint32_t height,
                                         std::uint32_t bits) {
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    indices[i] = static_cast<std::uint8_t>((i * 37 + i / 7 + 1) & ((1u << bits) - 1));
  }
  return indices;
}

// The fixture's default palette maps index i onto reference colour i mod 16.
std::vector<std::uint8_t> defaultMapped(const std::vector<std::uint8_t>& indices) {
  std::vector<std::uint8_t> colours;
  for (std::uint8_t i : indices) colours.push_back(static_cast<std::uint8_t>(i % 16));
  return colours;
}

BmpRecipe recipeOf(std::uint32_t headerSize, std::uint16_t bits, std::int32_t width,
                   std::int32_t height) {
  BmpRecipe recipe;
  recipe.headerSize = headerSize;
  recipe.bitsPerPixel = bits;
  recipe.width = width;
  recipe.height = height;
  recipe.indices = patternIndices(static_cast<std::uint32_t>(width),
                                  static_cast<std::uint32_t>(height < 0 ? -height : height), bits);
  return recipe;
}

// Any status the reader may end in for a file it cannot allocate too much for.
bool isDocumentedStatus(StatusCode code) {
  return code == status::kOk || code == status::kEndOfFile ||
         (code >= status::kNotBitmap && code <= status::kTooLarge);
}

void expectSoundImage(const BitmapImage& image) {
  ASSERT_TRUE(isDocumentedStatus(image.status())) << image.status();
  if (image.status() != status::kOk) return;
  ASSERT_LE(image.width(), kMaxImageWidth);
  ASSERT_LE(image.height(), kMaxImageHeight);
  ASSERT_EQ(image.pixels().size(), std::size_t{image.width()} * image.height());
  ASSERT_EQ(image.colourMap().size(), image.colourCount());
  ASSERT_EQ(image.palette().size(), std::size_t{image.colourCount()} * 3);
  for (std::uint8_t p : image.pixels()) ASSERT_LT(p, 16);
}

TEST(BitmapImageTest, RejectionsComeInCheckOrder) {
  struct Case {
    const char* name;
    std::function<void(BmpRecipe&)> edit;
    std::function<void(Bytes&)> patch;
    StatusCode expected;
  };
  const auto none = [](Bytes&) {};
  const auto keep = [](BmpRecipe&) {};
  const Case cases[] = {
      {"type not BM", keep, [](Bytes& b) { b[1] = 'A'; }, status::kNotBitmap},
      {"two planes", [](BmpRecipe& s) { s.planes = 2; }, none, status::kTooManyPlanes},
      {"planes 0 passes", [](BmpRecipe& s) { s.planes = 0; }, none, status::kOk},
      {"planes checked before bits",
       [](BmpRecipe& s) {
         s.planes = 2;
         s.bitsPerPixel = 24;
       },
       none, status::kTooManyPlanes},
      {"2 bits", [](BmpRecipe& s) { s.bitsPerPixel = 2; }, none, status::kTooManyColours},
      {"24 bits", [](BmpRecipe& s) { s.bitsPerPixel = 24; }, none, status::kTooManyColours},
      {"24 bits and larger than 640x480", [](BmpRecipe& s) { s.bitsPerPixel = 24; },
       [](Bytes& b) {
         storeU32(b, kWidthAt, 1000);
         storeU32(b, kHeightAt, 1000);
       },
       status::kTooManyColours},
      {"30000 bits", keep, [](Bytes& b) { storeU16(b, kBitsAt, 30000); }, status::kTooManyColours},
      {"0 bits", keep, [](Bytes& b) { storeU16(b, kBitsAt, 0); }, status::kTooManyColours},
      {"RLE8", [](BmpRecipe& s) { s.compression = 1; }, none, status::kCompressed},
      {"RLE4",
       [](BmpRecipe& s) {
         s.bitsPerPixel = 4;
         s.compression = 2;
       },
       none, status::kCompressed},
      {"compression checked before size",
       [](BmpRecipe& s) {
         s.compression = 1;
         s.width = 641;
       },
       none, status::kCompressed},
      {"641 by 1", [](BmpRecipe& s) { s.width = 641; }, none, status::kTooLarge},
      {"1 by 481", [](BmpRecipe& s) { s.height = 481; }, none, status::kTooLarge},
      {"negative height", [](BmpRecipe& s) { s.height = -1; }, none, status::kTooLarge},
      {"core header 641 wide",
       [](BmpRecipe& s) {
         s.headerSize = 12;
         s.width = 641;
       },
       none, status::kTooLarge},
      {"size checked before recording",
       [](BmpRecipe& s) {
         s.headerSize = 64;
         s.width = 641;
         s.recording = 1;
       },
       none, status::kTooLarge},
      {"width 0", [](BmpRecipe& s) { s.width = 0; }, none, status::kIllegalInfo},
      {"height 0", [](BmpRecipe& s) { s.height = 0; }, none, status::kIllegalInfo},
      {"recording 1 in a 64-byte header",
       [](BmpRecipe& s) {
         s.headerSize = 64;
         s.recording = 1;
       },
       none, status::kIllegalInfo},
      {"colour encoding 1 in a 64-byte header",
       [](BmpRecipe& s) {
         s.headerSize = 64;
         s.colourEncoding = 1;
       },
       none, status::kIllegalInfo},
      {"640 by 480 accepted",
       [](BmpRecipe& s) {
         s.width = 640;
         s.height = 480;
       },
       none, status::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpRecipe recipe;
    c.edit(recipe);
    Bytes bytes = makeBmp(recipe);
    c.patch(bytes);
    EXPECT_EQ(statusOf(bytes), c.expected);
  }
}

TEST(BitmapImageTest, EveryHeaderFormFindsItsPalette) {
  struct Case {
    std::uint32_t headerSize;
    std::size_t paletteAt;
    std::size_t entrySize;
  };
  const Case cases[] = {
      {8, 26, 3},  {12, 26, 3}, {16, 30, 4},   {40, 54, 4},
      {64, 78, 4}, {66, 80, 4}, {108, 122, 4}, {124, 138, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerSize);
    BmpRecipe recipe = recipeOf(c.headerSize, 4, 5, 3);
    // Reversed reference colours: a palette read from the wrong place maps differently.
    for (std::size_t i = 0; i < 16; ++i) {
      const Bgr& colour = ReferencePalette[15 - i];
      recipe.palette.push_back({colour.blue, colour.green, colour.red});
    }
    Bytes bytes = makeBmp(recipe);
    ASSERT_EQ(bytes.at(c.paletteAt), ReferencePalette[15].blue);
    ASSERT_EQ(bytes.at(c.paletteAt + c.entrySize), ReferencePalette[14].blue);
    // Later Windows headers carry colour masks and colour-space data here, never read as the
    // OS/2 fields (which would refuse the picture).
    for (std::size_t at = 14 + 40; c.headerSize > 64 && at < 14 + c.headerSize; ++at) {
      bytes[at] = 0xA5;
    }

    ByteStream stream(bytes.data(), bytes.size());
    const BitmapImage image(stream);
    ASSERT_EQ(image.status(), status::kOk);
    EXPECT_EQ(image.width(), 5u);
    EXPECT_EQ(image.height(), 3u);
    EXPECT_EQ(image.infoHeader().headerSize, c.headerSize);
    EXPECT_EQ(image.infoHeader().recording, 0);
    EXPECT_EQ(image.infoHeader().units, 0);
    EXPECT_EQ(image.infoHeader().identifier, 0u);
    ASSERT_EQ(image.palette().size(), 48u);
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(image.palette()[i * 3 + 2], ReferencePalette[15 - i].red) << i;
      EXPECT_EQ(image.colourMap()[i], 15 - i) << i;
    }
    for (std::size_t i = 0; i < recipe.indices.size(); ++i) {
      EXPECT_EQ(image.pixels()[i], 15 - recipe.indices[i]) << i;
    }
  }
}

TEST(BitmapImageTest, DecodesEveryFieldLittleEndian) {
  BmpRecipe recipe;
  recipe.headerSize = 64;
  Bytes bytes = makeBmp(recipe);
  storeU32(bytes, kFileSizeAt, 0xA1B2C3D4);
  storeU16(bytes, 6, 0xFFFE);
  storeU16(bytes, 8, 0x7FFF);
  storeU32(bytes, 34, 0x11223344);  // image size
  storeU32(bytes, 38, 0x01020304);
  storeU32(bytes, 42, 0x05060708);
  storeU32(bytes, 46, 0x090A0B0C);
  storeU32(bytes, 50, 0x0D0E0F10);
  storeU16(bytes, 54, 0x1112);  // units
  storeU16(bytes, 56, 0x1314);
  storeU16(bytes, 60, 0x1516);  // rendering
  storeU32(bytes, 62, 0x1718191A);
  storeU32(bytes, 66, 0x1B1C1D1E);
  storeU32(bytes, 74, 0x1F202122);  // identifier

  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  ASSERT_EQ(image.status(), status::kOk);
  const BitmapFileHeader& file = image.fileHeader();
  EXPECT_EQ(file.fileType, 0x4D42);
  EXPECT_EQ(file.fileSize, 0xA1B2C3D4u);
  EXPECT_EQ(file.xHotspot, -2);
  EXPECT_EQ(file.yHotspot, 32767);
  EXPECT_EQ(file.dataOffset, 14u + 64 + 256 * 4);
  const BitmapInfoHeader& info = image.infoHeader();
  EXPECT_EQ(info.headerSize, 64u);
  EXPECT_EQ(info.width, 1u);
  EXPECT_EQ(info.height, 1u);
  EXPECT_EQ(info.planes, 1);
  EXPECT_EQ(info.bitsPerPixel, 8);
  EXPECT_EQ(info.compression, 0u);
  EXPECT_EQ(info.imageSize, 0x11223344u);
  EXPECT_EQ(info.xResolution, 0x01020304u);
  EXPECT_EQ(info.yResolution, 0x05060708u);
  EXPECT_EQ(info.coloursUsed, 0x090A0B0Cu);
  EXPECT_EQ(info.coloursImportant, 0x0D0E0F10u);
  EXPECT_EQ(info.units, 0x1112);
  EXPECT_EQ(info.reserved, 0x1314);
  EXPECT_EQ(info.recording, 0);
  EXPECT_EQ(info.rendering, 0x1516);
  EXPECT_EQ(info.size1, 0x1718191Au);
  EXPECT_EQ(info.size2, 0x1B1C1D1Eu);
  EXPECT_EQ(info.colourEncoding, 0u);
  EXPECT_EQ(info.identifier, 0x1F202122u);
  EXPECT_EQ(image.colourCount(), 256u);
}

TEST(BitmapImageTest, FieldCutShortIsNotStored) {
  const Bytes bytes = {'B', 'M', 0x10, 0x20, 0x30, 0x40, 1, 0, 2, 0, 0x36, 0};
  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  EXPECT_EQ(image.status(), status::kEndOfFile);
  EXPECT_EQ(image.fileHeader().fileSize, 0x40302010u);
  EXPECT_EQ(image.fileHeader().yHotspot, 2);
  EXPECT_EQ(image.fileHeader().dataOffset, 0u);
}

TEST(BitmapImageTest, WindowsHeaderSizeBeyondTheFileEndsAtThePalette) {
  for (std::uint32_t size : {65536u, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    Bytes bytes = makeBmp(BmpRecipe{});
    storeU32(bytes, kHeaderSizeAt, size);
    ByteStream stream(bytes.data(), bytes.size());
    const BitmapImage image(stream);
    EXPECT_EQ(image.status(), status::kEndOfFile);
    EXPECT_EQ(image.infoHeader().headerSize, size);
    EXPECT_EQ(image.palette().size(), 256u * 3);
  }
}

TEST(BitmapImageTest, PaletteEntriesMapOntoTheNearestColour) {
  BmpRecipe recipe = recipeOf(40, 8, 4, 1);
  recipe.indices = {0, 1, 2, 3};
  recipe.palette = {{64, 64, 64}, {96, 96, 96}, {192, 192, 192}, {0, 16, 192}};
  for (std::size_t i = 4; i < 256; ++i) recipe.palette.push_back({255, 255, 0});
  recipe.palette[200] = {0, 255, 255};  // no pixel uses it; mapped all the same
  const Bytes bytes = makeBmp(recipe);
  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  ASSERT_EQ(image.status(), status::kOk);
  EXPECT_EQ(image.pixels(), (std::vector<std::uint8_t>{0, 7, 8, 4}));
  ASSERT_EQ(image.colourMap().size(), 256u);
  EXPECT_EQ(image.colourMap()[5], 11);
  EXPECT_EQ(image.colourMap()[200], 14);
}

TEST(BitmapImageTest, ShortPaletteReadsOnIntoTheFollowingBytes) {
  BmpRecipe recipe = recipeOf(40, 8, 64, 16);
  for (std::uint8_t i = 0; i < 10; ++i) {
    const Bgr& colour = ReferencePalette[i];
    recipe.palette.push_back({colour.blue, colour.green, colour.red});
  }
  for (std::uint8_t& index : recipe.indices) index %= 10;
  Bytes bytes = makeBmp(recipe);
  storeU32(bytes, kDataOffsetAt, 54 + 10 * 4);
  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  ASSERT_EQ(image.status(), status::kOk);
  ASSERT_EQ(image.palette().size(), 256u * 3);
  for (std::size_t i = 10; i < 256; ++i) {
    EXPECT_EQ(image.palette()[i * 3], bytes[54 + i * 4]) << i;
    EXPECT_EQ(image.palette()[i * 3 + 2], bytes[54 + i * 4 + 2]) << i;
  }
  EXPECT_EQ(image.pixels(), recipe.indices);  // indices 0 to 9 map onto themselves
}

TEST(BitmapImageTest, ShortPaletteAtTheEndOfTheFileFails) {
  BmpRecipe recipe = recipeOf(40, 8, 2, 2);
  recipe.palette.assign(10, {1, 2, 3});
  Bytes bytes = makeBmp(recipe);
  storeU32(bytes, kDataOffsetAt, 54 + 10 * 4);
  EXPECT_EQ(statusOf(bytes), status::kEndOfFile);
}

TEST(BitmapImageTest, UnpacksRowsWithTheirPadding) {
  struct Case {
    std::uint16_t bits;
    std::uint32_t width;
    std::size_t stride;  // bytes per stored row
  };
  const Case cases[] = {
      {1, 1, 4},  {1, 7, 4},  {1, 8, 4},     {1, 9, 4},     {1, 17, 4}, {1, 25, 4},
      {1, 32, 4}, {1, 33, 8}, {4, 1, 4},     {4, 2, 4},     {4, 3, 4},  {4, 5, 4},
      {4, 7, 4},  {4, 8, 4},  {4, 9, 8},     {8, 1, 4},     {8, 2, 4},  {8, 3, 4},
      {8, 4, 4},  {8, 5, 8},  {8, 639, 640}, {8, 640, 640},
  };
  const std::uint32_t height = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
    const BmpRecipe recipe = recipeOf(40, c.bits, static_cast<std::int32_t>(c.width), height);
    Bytes bytes = makeBmp(recipe);
    const std::size_t dataAt = 54 + (std::size_t{4} << c.bits);
    ASSERT_EQ(bytes.size(), dataAt + c.stride * height);
    // Set every bit the reader must ignore: unused low bits of a row's last byte, and padding.
    const std::size_t used = rowBytesOf(c.width, c.bits);
    const unsigned usedBits = c.width * c.bits - (static_cast<unsigned>(used) - 1) * 8;
    for (std::size_t r = 0; r < height; ++r) {
      std::uint8_t* row = &bytes[dataAt + r * c.stride];
      row[used - 1] = static_cast<std::uint8_t>(row[used - 1] | ((1u << (8 - usedBits)) - 1));
      std::fill(row + used, row + c.stride, 0xFF);
    }

    ByteStream stream(bytes.data(), bytes.size());
    const BitmapImage image(stream);
    ASSERT_EQ(image.status(), status::kOk);
    EXPECT_EQ(image.pixels(), defaultMapped(recipe.indices));
  }
}

TEST(BitmapImageTest, RowZeroIsTheTopRow) {
  // 4 bits, 3 by 2; the file stores the bottom row (1 2 3) first.
  Bytes bytes = makeBmp(recipeOf(40, 4, 3, 2));
  const Bytes rows = {0x12, 0x3F, 0xFF, 0xFF, 0x45, 0x6F, 0x00, 0x00};
  ASSERT_EQ(bytes.size(), 54 + 64 + rows.size());
  std::copy(rows.begin(), rows.end(), bytes.end() - static_cast<std::ptrdiff_t>(rows.size()));
  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  ASSERT_EQ(image.status(), status::kOk);
  EXPECT_EQ(image.pixels(), (std::vector<std::uint8_t>{4, 5, 6, 1, 2, 3}));
}

TEST(BitmapImageTest, WhiteBlackPaletteGivesWhiteForClearBits) {
  BmpRecipe recipe = recipeOf(40, 1, 10, 1);
  recipe.palette = {{255, 255, 255}, {0, 0, 0}};
  Bytes bytes = makeBmp(recipe);
  const Bytes row = {0xB0, 0x7F, 0x00, 0x00};  // 1011 0000 01(unused 11 1111)
  std::copy(row.begin(), row.end(), bytes.end() - 4);
  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  ASSERT_EQ(image.status(), status::kOk);
  EXPECT_EQ(image.pixels(), (std::vector<std::uint8_t>{0, 15, 0, 0, 15, 15, 15, 15, 15, 0}));
}

TEST(BitmapImageTest, RowsAreReadFromTheDataOffset) {
  const BmpRecipe recipe = recipeOf(40, 8, 3, 2);
  Bytes bytes = makeBmp(recipe);
  const std::size_t dataAt = 54 + 1024;
  bytes.insert(bytes.begin() + dataAt, 100, 0x0E);  // a gap that must be passed over
  storeU32(bytes, kDataOffsetAt, static_cast<std::uint32_t>(dataAt + 100));
  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  ASSERT_EQ(image.status(), status::kOk);
  EXPECT_EQ(image.pixels(), defaultMapped(recipe.indices));

  for (std::uint32_t offset : {static_cast<std::uint32_t>(bytes.size()), 0xFFFFFFFFu}) {
    storeU32(bytes, kDataOffsetAt, offset);
    EXPECT_EQ(statusOf(bytes), status::kEndOfFile) << offset;
  }
}

// Bytes of the last row's padding: a file cut inside it still loads.
std::size_t lastPadding(const BmpRecipe& recipe) {
  const auto width = static_cast<std::uint32_t>(recipe.width);
  return strideOf(width, recipe.bitsPerPixel) - rowBytesOf(width, recipe.bitsPerPixel);
}

std::vector<BmpRecipe> smallValidRecipes() {
  return {recipeOf(12, 8, 3, 2), recipeOf(8, 1, 9, 2),  recipeOf(16, 8, 2, 2),
          recipeOf(40, 1, 9, 2), recipeOf(64, 4, 3, 3), recipeOf(124, 4, 3, 2)};
}

TEST(BitmapImageTest, EveryTruncationEndsWithEndOfFile) {
  for (const BmpRecipe& recipe : smallValidRecipes()) {
    SCOPED_TRACE(testing::Message() << "header " << recipe.headerSize << ", " << recipe.bitsPerPixel
                                    << " bits, width " << recipe.width);
    const Bytes bytes = makeBmp(recipe);
    const std::size_t needed = bytes.size() - lastPadding(recipe);
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
      ByteStream stream(bytes.data(), length);
      const BitmapImage image(stream);
      ASSERT_EQ(image.status(), length < needed ? status::kEndOfFile : status::kOk) << length;
    }
  }
}

TEST(BitmapImageTest, CorruptedBytesEndInADocumentedStatus) {
  // Mostly few colours, so that nearly every byte changed is a header or pixel byte.
  const std::vector<BmpRecipe> recipes = {
      recipeOf(8, 1, 9, 2),  recipeOf(12, 4, 3, 2),   recipeOf(16, 4, 5, 2),  recipeOf(40, 1, 9, 2),
      recipeOf(64, 4, 3, 3), recipeOf(108, 1, 33, 2), recipeOf(124, 4, 3, 2), recipeOf(40, 8, 5, 4),
  };
  std::mt19937 random(12345);
  for (const BmpRecipe& recipe : recipes) {
    SCOPED_TRACE(testing::Message()
                 << "header " << recipe.headerSize << ", " << recipe.bitsPerPixel << " bits");
    const Bytes original = makeBmp(recipe);
    if (recipe.bitsPerPixel < 8) {
      for (std::size_t at = 0; at < original.size(); ++at) {
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
          Bytes bytes = original;
          bytes[at] ^= mask;
          ByteStream stream(bytes.data(), bytes.size());
          expectSoundImage(BitmapImage(stream));
        }
      }
    }
    // Several bytes at once, half of them in the headers, and sometimes a shorter file.
    const std::size_t headers = std::min<std::size_t>(original.size(), 14 + recipe.headerSize + 8);
    for (int round = 0; round < 1000; ++round) {
      Bytes bytes = original;
      for (int k = 0; k < 4; ++k) {
        const std::size_t at = random() % 2 == 0 ? random() % headers : random() % bytes.size();
        bytes[at] = static_cast<std::uint8_t>(random());
      }
      bytes.resize(bytes.size() - random() % 8);
      ByteStream stream(bytes.data(), bytes.size());
      expectSoundImage(BitmapImage(stream));
    }
  }
}

TEST(BitmapImageTest, FileAndMemoryLoadAlike) {
  // Larger than one block of the file stream, so rows are read across its boundaries.
  const BmpRecipe recipe = recipeOf(40, 8, 639, 480);
  const Bytes bytes = makeBmp(recipe);
  FilePointer file(std::tmpfile());
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
  std::rewind(file.get());

  ByteStream fromFile(file.get());
  const BitmapImage viaFile(fromFile);
  ByteStream fromMemory(bytes.data(), bytes.size());
  const BitmapImage viaMemory(fromMemory);
  ASSERT_EQ(viaFile.status(), status::kOk);
  ASSERT_EQ(viaMemory.status(), status::kOk);
  EXPECT_EQ(viaFile.pixels(), defaultMapped(recipe.indices));
  EXPECT_EQ(viaFile.pixels(), viaMemory.pixels());
}

// A public test corpus of good, questionable and bad bitmaps of every kind.
const char kCorpusDir[] = TARNWICK_SOURCE_DIR "/tests/data/bmpsuite";

TEST(BitmapImageTest, CorpusFilesLoadOrFailCleanly) {
  namespace fs = std::filesystem;
  std::error_code error;
  ASSERT_TRUE(fs::is_directory(kCorpusDir, error)) << kCorpusDir;

  // The good files that fit the boot logo: 1, 4 or 8 bits, uncompressed, bottom-up.
  const std::set<std::string> loadable = {
      "g/pal1.bmp",          "g/pal1bg.bmp", "g/pal1wb.bmp",   "g/pal4.bmp",     "g/pal4gs.bmp",
      "g/pal8-0.bmp",        "g/pal8.bmp",   "g/pal8gs.bmp",   "g/pal8os2.bmp",  "g/pal8v4.bmp",
      "g/pal8nonsquare.bmp", "g/pal8v5.bmp", "g/pal8w124.bmp", "g/pal8w125.bmp", "g/pal8w126.bmp"};
  // One picture stored in several forms must give the same pixels.
  const std::vector<std::string> samePicture = {
      "g/pal8.bmp",   "g/pal8-0.bmp",   "g/pal8os2.bmp",   "g/pal8v4.bmp",
      "g/pal8v5.bmp", "q/pal8offs.bmp", "q/pal8os2v2.bmp", "q/pal8os2v2-16.bmp"};
  std::map<std::string, std::vector<std::uint8_t>> pixelsOf;
  std::size_t seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpusDir, error)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".bmp") continue;
    const std::string name =
        entry.path().parent_path().filename().string() + "/" + entry.path().filename().string();
    SCOPED_TRACE(name);
    ++seen;
    FilePointer file(std::fopen(entry.path().string().c_str(), "rb"));
    ASSERT_NE(file, nullptr);
    ByteStream fromFile(file.get());
    const BitmapImage image(fromFile);
    expectSoundImage(image);
    const Bytes bytes = readFile(entry.path().string());
    ByteStream fromMemory(bytes.data(), bytes.size());
    const BitmapImage again(fromMemory);
    EXPECT_EQ(again.status(), image.status());
    EXPECT_EQ(again.pixels(), image.pixels());
    if (loadable.count(name) != 0) {
      EXPECT_EQ(image.status(), status::kOk);
    }
    if (image.status() == status::kOk) pixelsOf[name] = image.pixels();
  }
  EXPECT_GT(seen, loadable.size());
  for (const std::string& name : loadable) EXPECT_EQ(pixelsOf.count(name), 1u) << name;
  for (const std::string& name : samePicture) {
    EXPECT_EQ(pixelsOf[name], pixelsOf[samePicture.front()]) << name;
  }
}

}  // namespace
