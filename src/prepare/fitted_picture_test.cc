#include "prepare/fitted_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A picture in memory whose rows can be made to fail from a chosen row on.
class MemorySource : public PictureSource {
 public:
  MemorySource(std::uint32_t width, std::uint32_t height, std::uint32_t failAt)
      : width_(width), height_(height), failAt_(failAt) {
    for (std::uint32_t i = 0; i < width * height * 4; ++i) {
      // Some pixels partly transparent, so that the background shows too.
      rgba_.push_back(static_cast<std::uint8_t>(i % 4 == 3 ? (i % 7 == 0 ? 128 : 255) : i * 37));
    }
  }
  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }
  bool readRow(std::uint8_t* rgba) override {
    if (next_ >= failAt_ || next_ >= height_) {
      error_ = "failed at " + std::to_string(next_);
      return false;
    }
    const std::size_t bytes = std::size_t{width_} * 4;
    std::copy(&rgba_[next_ * bytes], &rgba_[next_ * bytes] + bytes, rgba);
    ++next_;
    return true;
  }
  const std::string& error() const override { return error_; }
  PictureFailure failure() const override { return PictureFailure::kUnreadable; }

  const std::vector<std::uint8_t>& pixels() const { return rgba_; }
  std::uint32_t rowsRead() const { return next_; }

 private:
  std::uint32_t width_, height_, failAt_, next_ = 0;
  std::vector<std::uint8_t> rgba_;
  std::string error_;
};

constexpr std::uint32_t kNever = UINT32_MAX;

struct FitCase {
  std::uint32_t width, height, toWidth, toHeight;
};
// Shrinking, the same size, enlarging, and shrinking one way while enlarging the other.
const FitCase kFits[] = {{41, 37, 20, 18}, {13, 9, 13, 9}, {5, 4, 17, 13}, {30, 6, 10, 9}};

TEST(FittedPicture, HandsOutThePictureTheFitterMakes) {
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << " to " << c.toWidth << "x" << c.toHeight);
    MemorySource source(c.width, c.height, kNever);
    PictureFitter fitter(c.width, c.height, c.toWidth, c.toHeight, 9);
    for (std::uint32_t y = 0; y < c.height; ++y) {
      fitter.addRow(&source.pixels()[std::size_t{y} * c.width * 4]);
    }
    const RgbImage expected = fitter.finish();

    FittedPicture fitted(source, c.toWidth, c.toHeight, 9);
    ASSERT_EQ(fitted.width(), c.toWidth);
    ASSERT_EQ(fitted.height(), c.toHeight);
    std::vector<std::uint8_t> row(std::size_t{c.toWidth} * 4);
    for (std::uint32_t y = 0; y < c.toHeight; ++y) {
      ASSERT_TRUE(fitted.readRow(row.data())) << y;
      for (std::uint32_t x = 0; x < c.toWidth; ++x) {
        const std::uint8_t* want = &expected.rgb[(std::size_t{y} * c.toWidth + x) * 3];
        EXPECT_EQ(row[4 * x], want[0]) << x << "," << y;
        EXPECT_EQ(row[4 * x + 1], want[1]) << x << "," << y;
        EXPECT_EQ(row[4 * x + 2], want[2]) << x << "," << y;
        EXPECT_EQ(row[4 * x + 3], 255) << x << "," << y;
      }
    }
    EXPECT_EQ(source.rowsRead(), c.height);
    EXPECT_FALSE(fitted.readRow(row.data()));
  }
}

// A failure anywhere, the last source row included, fails the picture and says why, even when
// every fitted row could already be made without it.
TEST(FittedPicture, AFailingSourceRowFailsThePicture) {
  for (const FitCase& c : kFits) {
    for (const std::uint32_t failAt : {0u, c.height / 2, c.height - 1}) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " failing at " << failAt);
      MemorySource source(c.width, c.height, failAt);
      FittedPicture fitted(source, c.toWidth, c.toHeight, 0);
      std::vector<std::uint8_t> row(std::size_t{c.toWidth} * 4);
      std::uint32_t delivered = 0;
      while (delivered < c.toHeight && fitted.readRow(row.data())) ++delivered;
      EXPECT_LT(delivered, c.toHeight);
      EXPECT_EQ(fitted.error(), "failed at " + std::to_string(failAt));
      EXPECT_EQ(fitted.failure(), PictureFailure::kUnreadable);
    }
  }
}

}  // namespace
