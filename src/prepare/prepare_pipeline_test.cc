#include "prepare/prepare_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/reference_palette.h"
#include "prepare/prepared_bitmap.h"

namespace {

// A picture held in memory, handed out as a decoder would; it can be made to fail at a row.
class MemorySource : public PictureSource {
 public:
  MemorySource(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
               std::uint32_t failAt = UINT32_MAX)
      : rgba_(std::move(rgba)), width_(width), height_(height), failAt_(failAt) {}
  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }
  bool readRow(std::uint8_t* rgba) override {
    if (row_ == failAt_ || row_ >= height_) {
      error_ = "cut short";
      return false;
    }
    const std::size_t bytes = std::size_t{width_} * 4;
    std::copy_n(rgba_.data() + row_++ * bytes, bytes, rgba);
    return true;
  }
  const std::string& error() const override { return error_; }

 private:
  std::vector<std::uint8_t> rgba_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t failAt_;
  std::uint32_t row_ = 0;
  std::string error_;
};

std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    rgba[i] =
        i % 4 == 3 ? static_cast<std::uint8_t>(255 - i % 7) : static_cast<std::uint8_t>(i * 5);
  }
  return rgba;
}

TEST(PreparePipeline, APictureOfTheSixteenColoursComesOutUnchanged) {
  const std::uint32_t width = 37, height = 23;
  std::vector<std::uint8_t> indices(std::size_t{width} * height);
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    indices[i] = static_cast<std::uint8_t>((i * 7 + i / width) % 16);
    const Bgr& c = ReferencePalette[indices[i]];
    rgba.insert(rgba.end(), {c.red, c.green, c.blue, 255});
  }
  for (const char* method : {"best", "none"}) {
    PrepareOptions options;
    ASSERT_TRUE(parseDitherMethod(method, options.dither));
    EXPECT_EQ(PreparePipeline(options).run(rgba.data(), {width, height}),
              encodePreparedBitmap(indices, width, height))
        << method;
  }
}

TEST(PreparePipeline, APictureWithoutPixelsGivesNothing) {
  const std::uint8_t pixel[4] = {1, 2, 3, 255};
  const PreparePipeline pipeline{PrepareOptions()};
  EXPECT_TRUE(pipeline.run(pixel, {0, 1}).empty());
  EXPECT_TRUE(pipeline.run(pixel, {1, 0}).empty());
}

// The program streams rows while the page fits and reduces in memory: the same bytes either way.
TEST(PreparePipeline, StreamedRowsAndAPictureInMemoryGiveTheSameBitmap) {
  struct Case {
    std::uint32_t width, height;
    bool fullScreen, enlarge;
    DitherMethod dither;
  };
  const Case cases[] = {
      {900, 700, false, false, DitherMethod::kBest},  // shrunk
      {50, 30, false, true, DitherMethod::kBest},     // enlarged
      {50, 30, true, false, DitherMethod::kNone},     // kept as it is
      {300, 900, true, true, DitherMethod::kNone},    // tall
  };
  for (const Case& c : cases) {
    PrepareOptions options;
    options.background = 9;
    options.fullScreen = c.fullScreen;
    options.enlarge = c.enlarge;
    options.dither = c.dither;
    const PreparePipeline pipeline(options);
    const std::vector<std::uint8_t> rgba = gradient(c.width, c.height);
    MemorySource source(rgba, c.width, c.height);
    const auto fitted = pipeline.fit(source);
    RowsInTurn rows(*fitted);
    std::vector<std::uint8_t> streamed;
    ASSERT_TRUE(pipeline.reduce(rows, {fitted->width(), fitted->height()}, streamed));
    EXPECT_EQ(streamed, pipeline.run(rgba.data(), {c.width, c.height})) << c.width;
  }
}

TEST(PreparePipeline, ASourceThatFailsLeavesNoBitmap) {
  const PreparePipeline pipeline{PrepareOptions()};
  MemorySource source(gradient(40, 20), 40, 20, 13);
  const auto fitted = pipeline.fit(source);
  RowsInTurn rows(*fitted);
  std::vector<std::uint8_t> bitmap{1, 2, 3};
  EXPECT_FALSE(pipeline.reduce(rows, {fitted->width(), fitted->height()}, bitmap));
  EXPECT_TRUE(bitmap.empty());
  EXPECT_EQ(fitted->error(), "cut short");
}

TEST(PreparePipeline, TheScreenADecoderMustCover) {
  PrepareOptions options;
  EXPECT_EQ(PreparePipeline(options).screen().height, 400u);
  options.fullScreen = true;
  EXPECT_EQ(PreparePipeline(options).screen().width, 640u);
  EXPECT_EQ(PreparePipeline(options).screen().height, 480u);
}

}  // namespace
