// What we write must read back as exactly the screen we composed: picture, logo, preview, and the
// preview converted again full screen gives the same logo.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "formats/boot_logo_reader.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_dump.h"
#include "formats/makelogo_reader.h"
#include "logo/logo_planes.h"
#include "preview/preview.h"
#include "testing/bmp_fixture.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Settings {
  std::uint8_t background = 0;
  std::uint8_t hAlign = 0;
  std::uint8_t vAlign = 0;
  int fullScreen = 0;
};

std::unique_ptr<LogoPlanes> convert(const Bytes& bmp, const Settings& settings) {
  ByteStream stream(bmp.data(), bmp.size());
  const BitmapImage image(stream);
  EXPECT_EQ(image.status(), status::kOk);
  auto planes = std::make_unique<LogoPlanes>();
  composeLogo(*planes, image, settings.background, settings.hAlign, settings.vAlign,
              settings.fullScreen);
  return planes;
}

int pick(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// Sizes at the edges of bytes, words and the logo area turn up often; others at random.
std::int32_t pickSize(std::mt19937& random, std::initializer_list<std::int32_t> edges, int most) {
  if (pick(random, 0, 2) == 0) {
    return *(edges.begin() + pick(random, 0, static_cast<int>(edges.size()) - 1));
  }
  return pick(random, 1, most);
}

// A picture of runs of random length, so that the logo has repeat and literal packets of every
// size; half of the pictures have a palette of arbitrary colours.
BmpRecipe randomPicture(std::mt19937& random, std::uint16_t bitsPerPixel) {
  BmpRecipe recipe;
  recipe.bitsPerPixel = bitsPerPixel;
  recipe.width = pickSize(random, {1, 2, 7, 8, 9, 15, 16, 17, 33, 320, 639, 640}, 640);
  recipe.height = pickSize(random, {1, 2, 399, 400, 401, 479, 480}, 480);
  const int colours = 1 << bitsPerPixel;
  if (pick(random, 0, 1) == 0) {
    for (int i = 0; i < colours; ++i) {
      recipe.palette.push_back({static_cast<std::uint8_t>(pick(random, 0, 255)),
                                static_cast<std::uint8_t>(pick(random, 0, 255)),
                                static_cast<std::uint8_t>(pick(random, 0, 255))});
    }
  }
  const std::size_t pixels = static_cast<std::size_t>(recipe.width) * recipe.height;
  while (recipe.indices.size() < pixels) {
    const int longest = pick(random, 0, 3) == 0 ? 3000 : 12;
    const auto index = static_cast<std::uint8_t>(pick(random, 0, colours - 1));
    recipe.indices.insert(recipe.indices.end(), static_cast<std::size_t>(pick(random, 1, longest)),
                          index);
  }
  recipe.indices.resize(pixels);
  return recipe;
}

std::string describe(const BmpRecipe& recipe, const Settings& s) {
  return std::to_string(recipe.width) + "x" + std::to_string(recipe.height) + "x" +
         std::to_string(recipe.bitsPerPixel) + (recipe.palette.empty() ? "" : " own palette") +
         " /B" + std::to_string(s.background) + " h" + std::to_string(s.hAlign) + " v" +
         std::to_string(s.vAlign) + (s.fullScreen != 0 ? " /F" : "");
}

class RoundTripTest : public testing::TestWithParam<std::uint16_t> {};

// Every alignment once for each bit depth; each depth and each alignment both with and without /F.
TEST_P(RoundTripTest, PreviewConvertsBackToTheSameLogo) {
  const std::uint16_t depth = GetParam();
  std::mt19937 random(depth);
  const std::uint8_t horizontal[] = {0, kAlignLeft, kAlignRight};
  const std::uint8_t vertical[] = {0, kAlignTop, kAlignBottom};
  for (int round = 0; round < 9; ++round) {
    const BmpRecipe recipe = randomPicture(random, depth);
    Settings settings;
    settings.background = static_cast<std::uint8_t>(pick(random, 0, 15));
    settings.hAlign = horizontal[round % 3];
    settings.vAlign = vertical[round / 3];
    // Alternating, with the 4-bit pictures out of step, so every alignment also meets both.
    settings.fullScreen = (round + depth / 4) % 2;
    SCOPED_TRACE(describe(recipe, settings));

    const auto planes = convert(makeBmp(recipe), settings);
    const Bytes logo = encodeBootLogo(*planes);

    auto shown = std::make_unique<LogoPlanes>();
    InputDefect defect;
    ASSERT_TRUE(readBootLogo(logo.data(), logo.size(), *shown, defect)) << describeDefect(defect);
    for (std::size_t n = 0; n < 4; ++n) ASSERT_EQ(shown->planes[n], planes->planes[n]) << n;
    const Bytes preview = renderPreview(*shown);

    // The preview covers the whole screen, so background and alignment no longer matter.
    Settings again;
    again.background = static_cast<std::uint8_t>(pick(random, 0, 15));
    again.hAlign = horizontal[pick(random, 0, 2)];
    again.vAlign = vertical[pick(random, 0, 2)];
    again.fullScreen = 1;
    ASSERT_EQ(encodeBootLogo(*convert(preview, again)), logo);

    if (settings.fullScreen == 0) {
      std::array<Bytes, 4> dumps;
      for (std::size_t n = 0; n < 4; ++n) dumps[n] = formatMakelogoDump(planes->planes[n]);
      auto fromDumps = std::make_unique<LogoPlanes>();
      ASSERT_TRUE(readMakelogoDumps(dumps, *fromDumps, defect)) << describeDefect(defect);
      ASSERT_EQ(renderPreview(*fromDumps), preview);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BitDepths, RoundTripTest, testing::Values(1, 4, 8),
                         [](const testing::TestParamInfo<std::uint16_t>& info) {
                           return std::to_string(info.param) + "Bit";
                         });

// The same through both programs, as a user would run them.
TEST(RoundTripProgramsTest, ConvertPreviewConvert) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("sample.bmp"),
                        readFile(std::string(TARNWICK_SOURCE_DIR) + "/examples/sample.bmp")));
  std::mt19937 random(11);
  ASSERT_TRUE(writeFile(dir.file("mono.bmp"), makeBmp(randomPicture(random, 1))));
  const struct {
    std::string picture;
    std::vector<std::string> options;
  } cases[] = {{"sample", {}}, {"sample", {"/B9", "/HL", "/VB"}}, {"mono", {"/F", "/B14"}}};
  auto convertWith = [&](const std::vector<std::string>& args) {
    const ProgramResult r = runProgram(TARNWICK_BINARY, args, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  };
  auto preview = [&](const std::vector<std::string>& args) {
    const ProgramResult r = runProgram(TARNWICK_PREVIEW_BINARY, args, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {c.picture};
    args.insert(args.end(), c.options.begin(), c.options.end());
    convertWith(args);
    preview({c.picture + ".lgo"});
    convertWith({c.picture + "-preview", "/F"});
    const Bytes logo = readFile(dir.file(c.picture + ".lgo"));
    ASSERT_FALSE(logo.empty());
    EXPECT_EQ(readFile(dir.file(c.picture + "-preview.lgo")), logo) << c.picture;

    if (c.options.empty() || c.options[0] != "/F") {
      args.push_back("/M");
      convertWith(args);
      preview({c.picture + ".vr2", "dumps.bmp"});
      EXPECT_EQ(readFile(dir.file("dumps.bmp")), readFile(dir.file(c.picture + "-preview.bmp")));
    }
  }
}

}  // namespace
