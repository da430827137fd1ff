#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/decoder_test_util.h"

namespace {

// Six 8 by 8 blocks of flat colour, three across and two down, so that every turn and mirror of
// the picture tells apart; flat blocks come through JPEG nearly unchanged.
const int kBlockColours[6][3] = {{230, 20, 20},   {20, 200, 20}, {20, 20, 230},
                                 {240, 240, 240}, {10, 10, 10},  {230, 220, 20}};

JpegRecipe blocks(int components) {
  JpegRecipe recipe;
  recipe.width = 24;
  recipe.height = 16;
  recipe.components = components;
  for (std::uint32_t y = 0; y < recipe.height; ++y) {
    for (std::uint32_t x = 0; x < recipe.width; ++x) {
      const int* rgb = kBlockColours[(y / 8) * 3 + x / 8];
      if (components == 1) {
        recipe.samples.push_back(static_cast<std::uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3));
      } else if (components == 3) {
        recipe.samples.insert(recipe.samples.end(), rgb, rgb + 3);
      } else {
        // CMYK with no black ink, inverted as files with an APP14 marker store it: the stored value
        // is the colour's own red, green and blue.
        recipe.samples.insert(recipe.samples.end(), rgb, rgb + 3);
        recipe.samples.push_back(255);
      }
    }
  }
  return recipe;
}

// The colour shown at the centre of block (column, row) of the decoded picture.
void expectBlock(const Decoded& picture, int column, int row, int block, int components) {
  const std::vector<int> pixel = pixelAt(picture, column * 8 + 4, row * 8 + 4);
  const int* rgb = kBlockColours[block];
  for (int c = 0; c < 3; ++c) {
    const int want = components == 1 ? (rgb[0] + rgb[1] + rgb[2]) / 3 : rgb[c];
    EXPECT_LE(std::abs(pixel[c] - want), 4) << "block " << column << "," << row << " channel " << c;
  }
  EXPECT_EQ(pixel[3], 255);
}

struct JpegKind {
  const char* name;
  int components;
  bool ycck;
  bool progressive;
};

class JpegKinds : public testing::TestWithParam<JpegKind> {};

TEST_P(JpegKinds, DecodeToTheirColours) {
  JpegRecipe recipe = blocks(GetParam().components);
  recipe.ycck = GetParam().ycck;
  recipe.progressive = GetParam().progressive;
  const Decoded decoded = decodeAll(makeJpeg(recipe));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.width, 24u);
  ASSERT_EQ(decoded.height, 16u);
  for (int block = 0; block < 6; ++block) {
    expectBlock(decoded, block % 3, block / 3, block, GetParam().components);
  }
}

const JpegKind kJpegKinds[] = {
    {"Baseline", 3, false, false},     {"Progressive", 3, false, true},
    {"Grey", 1, false, false},         {"GreyProgressive", 1, false, true},
    {"InvertedCmyk", 4, false, false}, {"InvertedYcck", 4, true, false},
};
INSTANTIATE_TEST_SUITE_P(Jpeg, JpegKinds, testing::ValuesIn(kJpegKinds),
                         [](const testing::TestParamInfo<JpegKind>& info) {
                           return info.param.name;
                         });

// Each orientation's upright picture, as the stored blocks (0 to 5: top row left to right, then
// the bottom row) read across each row of the result.
TEST(JpegOrientation, EveryExifOrientationComesOutUpright) {
  const std::vector<std::vector<int>> upright = {
      {0, 1, 2, 3, 4, 5},  // 1: as stored
      {2, 1, 0, 5, 4, 3},  // 2: mirrored
      {5, 4, 3, 2, 1, 0},  // 3: half a turn
      {3, 4, 5, 0, 1, 2},  // 4: upside down mirror
      {0, 3, 1, 4, 2, 5},  // 5: transposed
      {3, 0, 4, 1, 5, 2},  // 6: a quarter turn clockwise
      {5, 2, 4, 1, 3, 0},  // 7: transverse
      {2, 5, 1, 4, 0, 3},  // 8: a quarter turn anticlockwise
  };
  for (bool bigEndian : {false, true}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE("orientation " + std::to_string(orientation) + (bigEndian ? " MM" : " II"));
      JpegRecipe recipe = blocks(3);
      recipe.exif = makeExif(orientation, bigEndian);
      const Decoded decoded = decodeAll(makeJpeg(recipe));
      ASSERT_TRUE(decoded.ok) << decoded.error;
      const bool turned = orientation >= 5;
      ASSERT_EQ(decoded.width, turned ? 16u : 24u);
      ASSERT_EQ(decoded.height, turned ? 24u : 16u);
      const int across = turned ? 2 : 3;
      for (int i = 0; i < 6; ++i)
        expectBlock(decoded, i % across, i / across, upright[orientation - 1][i], 3);
    }
  }
}

TEST(JpegScaling, DeliversTheSmallestEighthsThatStillGiveTheWantedSize) {
  JpegRecipe recipe = blocks(3);
  recipe.width = 64;
  recipe.height = 48;
  recipe.samples.assign(64 * 48 * 3, 128);
  const Bytes file = makeJpeg(recipe);
  struct Case {
    std::uint32_t wantWidth, wantHeight, width, height;
  };
  const Case cases[] = {
      {0, 0, 8, 6},    {8, 6, 8, 6},    {9, 6, 16, 12},     {16, 12, 16, 12},
      {17, 1, 24, 18}, {1, 40, 56, 42}, {640, 400, 64, 48},
  };
  for (const Case& c : cases) {
    const Decoded decoded = decodeAll(file, c.wantWidth, c.wantHeight);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width, c.width) << c.wantWidth << "x" << c.wantHeight;
    EXPECT_EQ(decoded.height, c.height) << c.wantWidth << "x" << c.wantHeight;
  }
  // A turned picture is scaled by its upright size.
  recipe.exif = makeExif(6, false);
  const Decoded turned = decodeAll(makeJpeg(recipe), 40, 1);
  ASSERT_TRUE(turned.ok) << turned.error;
  EXPECT_EQ(turned.width, 42u);
  EXPECT_EQ(turned.height, 56u);
}

TEST(JpegDamage, FailsInsteadOfDeliveringGreyRows) {
  const Bytes file = makeJpeg(blocks(3));
  const Bytes cut(file.begin(), file.begin() + static_cast<long>(file.size() * 2 / 3));
  const Decoded decoded = decodeAll(cut);
  EXPECT_FALSE(decoded.ok);
  EXPECT_EQ(decoded.error, "JPEG: premature end of data");
}

// Stray bytes between markers, which some cameras write, lose no picture data.
TEST(JpegDamage, StrayBytesBeforeAMarkerAreTolerated) {
  Bytes file = makeJpeg(blocks(3));
  ASSERT_EQ(file[file.size() - 2], 0xFF);
  file.insert(file.end() - 2, {0x12, 0x34, 0x56});
  const Decoded decoded = decodeAll(file);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  expectBlock(decoded, 2, 1, 5, 3);
}

// Where each marker of the given kind starts.
std::vector<std::size_t> markers(const Bytes& file, std::uint8_t kind) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == kind) found.push_back(i);
  }
  return found;
}

JpegRecipe progressiveGrey(std::uint32_t side) {
  JpegRecipe recipe;
  recipe.width = side;
  recipe.height = side;
  recipe.components = 1;
  recipe.progressive = true;
  for (std::uint32_t i = 0; i < side * side; ++i) {
    recipe.samples.push_back(static_cast<std::uint8_t>(i * 7 % 251));
  }
  return recipe;
}

// A progressive picture's coefficients are held beyond the usual memory, up to those of three
// full-size components at the pixel limit; more is refused with the figure.
TEST(JpegMemory, AProgressivePictureHoldsItsCoefficients) {
  JpegRecipe recipe = blocks(3);
  recipe.progressive = true;
  recipe.width = 256;
  recipe.height = 256;
  recipe.samples.assign(256 * 256 * 3, 90);
  DecodeRequest request;
  request.jpegMemory = 200 * 1024;
  const Decoded decoded = decodeAll(makeJpeg(recipe), request);
  EXPECT_TRUE(decoded.ok) << decoded.error;

  // Four full-size components of 10000 by 10000 claimed by the frame header (SOF2).
  JpegRecipe cmyk = blocks(4);
  cmyk.progressive = true;
  Bytes file = makeJpeg(cmyk);
  const std::vector<std::size_t> frame = markers(file, 0xC2);
  ASSERT_EQ(frame.size(), 1u);
  const std::uint8_t size[4] = {0x27, 0x10, 0x27, 0x10};
  std::copy(size, size + 4, file.begin() + static_cast<long>(frame[0] + 5));
  const Decoded huge = decodeAll(file);
  EXPECT_FALSE(huge.ok);
  EXPECT_EQ(huge.error,
            "JPEG: a progressive picture of 10000 by 10000 pixels needs 763 MiB, more than the "
            "573 MiB allowed");
}

// Scans repeated over the picture are refused once they go over it far more often than a real
// file's do, rather than taking time without end; a few more than usual are fine.
TEST(JpegScans, RepeatedScansAreBoundedByThePicturesSize) {
  const Bytes file = makeJpeg(progressiveGrey(512));
  const std::vector<std::size_t> scans = markers(file, 0xDA);
  ASSERT_GE(scans.size(), 3u);
  // The second scan with the Huffman tables before it: a first pass over some coefficients, it
  // decodes the same however often it comes.
  const auto tablesBefore = [&](std::size_t from, std::size_t scan) {
    for (const std::size_t table : markers(file, 0xC4)) {
      if (table > from && table < scan) return table;
    }
    return scan;
  };
  const std::size_t start = tablesBefore(scans[0], scans[1]);
  const std::size_t end = tablesBefore(scans[1], scans[2]);
  const Bytes scan(file.begin() + static_cast<long>(start), file.begin() + static_cast<long>(end));
  for (const int repeats : {0, 4, 40}) {
    SCOPED_TRACE(repeats);
    Bytes repeated(file.begin(), file.begin() + static_cast<long>(end));
    for (int i = 0; i < repeats; ++i) repeated.insert(repeated.end(), scan.begin(), scan.end());
    repeated.insert(repeated.end(), file.begin() + static_cast<long>(end), file.end());
    const Decoded decoded = decodeAll(repeated);
    if (repeats < 40) {
      EXPECT_TRUE(decoded.ok) << decoded.error;
    } else {
      EXPECT_EQ(decoded.error, "JPEG: too many scans for the picture's size");
    }
  }
}

// Other APP1 markers (XMP, say) before the EXIF one are read past; the orientation still counts.
TEST(JpegOrientation, IsFoundBehindManyOtherMarkers) {
  JpegRecipe recipe = blocks(3);
  recipe.exif = makeExif(6, false);
  Bytes file = makeJpeg(recipe);
  Bytes other = {0xFF, 0xE1, 0xFF, 0xFF};
  other.resize(2 + 0xFFFF, 'x');
  for (int i = 0; i < 40; ++i) file.insert(file.begin() + 2, other.begin(), other.end());
  const Decoded decoded = decodeAll(file);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.width, 16u);
  EXPECT_EQ(decoded.height, 24u);
  expectBlock(decoded, 0, 0, 3, 3);
}

// Arithmetic decoding costs up to 30 times Huffman's: an arithmetic-coded picture gives the same
// pixels as its Huffman-coded twin, as long as its scans go over no more than 131072 blocks of 8
// by 8 samples; beyond, it is refused with the figure before any is decoded.
TEST(JpegArithmetic, DecodesWithinItsBlocksAndIsRefusedBeyond) {
  JpegRecipe recipe;
  recipe.width = 40;
  recipe.height = 24;
  for (std::uint32_t i = 0; i < recipe.width * recipe.height * 3; ++i) {
    recipe.samples.push_back(static_cast<std::uint8_t>(i * 37 % 251));
  }
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "sequential");
    recipe.progressive = progressive;
    recipe.arithmetic = false;
    const Decoded huffman = decodeAll(makeJpeg(recipe));
    recipe.arithmetic = true;
    const Decoded arithmetic = decodeAll(makeJpeg(recipe));
    ASSERT_TRUE(arithmetic.ok) << arithmetic.error;
    EXPECT_EQ(arithmetic.rgba, huffman.rgba);
  }

  // Grey: one block for every 64 pixels. The picture is asked for at an eighth of its size, as
  // the program does; scaling saves nothing of the arithmetic decoding.
  struct Case {
    std::uint32_t height;
    bool progressive;
    const char* error;  // empty: decoded
  } cases[] = {
      {2048, false, ""},
      {2056, false,
       "JPEG: an arithmetic-coded picture of 4096 by 2056 pixels has 131584 blocks, more than the "
       "131072 decoded in arithmetic coding"},
      // Its 6 scans each go over the 32768 blocks of 2048 by 1024 pixels.
      {1024, true,
       "JPEG: the arithmetic-coded scans go over more than the 131072 blocks decoded in "
       "arithmetic coding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    JpegRecipe grey;
    grey.components = 1;
    grey.width = c.progressive ? 2048 : 4096;
    grey.height = c.height;
    grey.progressive = c.progressive;
    grey.arithmetic = true;
    grey.samples.assign(std::size_t{grey.width} * grey.height, 128);
    const Decoded decoded = decodeAll(makeJpeg(grey), grey.width / 8, grey.height / 8);
    EXPECT_EQ(decoded.error, c.error);
    EXPECT_EQ(decoded.ok, c.error[0] == 0);
  }
}

}  // namespace
