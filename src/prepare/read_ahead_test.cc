#include "prepare/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr std::uint32_t kNever = UINT32_MAX;

// Rows whose bytes tell the row and column apart; fails, or throws, at a chosen row.
class CountingSource : public PictureSource {
 public:
  CountingSource(std::uint32_t width, std::uint32_t height, std::uint32_t failAt = kNever,
                 std::uint32_t throwAt = kNever)
      : width_(width), height_(height), failAt_(failAt), throwAt_(throwAt) {}
  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }
  bool readRow(std::uint8_t* rgba) override {
    const std::uint32_t row = reads_++;
    if (row == throwAt_) throw std::runtime_error("thrown at " + std::to_string(row));
    if (row == failAt_ || row >= height_) {
      error_ = "failed at " + std::to_string(row);
      return false;
    }
    for (std::size_t i = 0; i < std::size_t{width_} * 4; ++i) rgba[i] = expected(row, i);
    return true;
  }
  const std::string& error() const override { return error_; }

  static std::uint8_t expected(std::uint32_t row, std::size_t i) {
    return static_cast<std::uint8_t>(row * 7 + i * 13);
  }
  std::uint32_t reads() const { return reads_; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t failAt_;
  std::uint32_t throwAt_;
  std::atomic<std::uint32_t> reads_{0};
  std::string error_;
};

bool rowIsRight(const std::uint8_t* rgba, std::uint32_t row, std::uint32_t width) {
  for (std::size_t i = 0; i < std::size_t{width} * 4; ++i) {
    if (rgba[i] != CountingSource::expected(row, i)) return false;
  }
  return true;
}

// Narrow rows make chunks of many rows, wide ones chunks of one; failures at the first row, inside
// a chunk, on a chunk's edge and at the last row.
TEST(RowReadAhead, DeliversEveryRowInOrderUpToAFailure) {
  const struct {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t failAt;
  } kCases[] = {
      {1, 1, kNever},  {3, 2, kNever},  {1, 5000, kNever}, {20000, 40, kNever},
      {1000, 750, 0},  {1000, 750, 17}, {1000, 750, 16},   {1000, 750, 749},
      {20000, 40, 23}, {1, 5000, 4097}, {3, 2, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " failing at " +
                 std::to_string(c.failAt));
    CountingSource source(c.width, c.height, c.failAt);
    RowReadAhead rows(source);
    const std::uint32_t good = c.failAt == kNever ? c.height : c.failAt;
    for (std::uint32_t y = 0; y < good; ++y) {
      const std::uint8_t* row = rows.next();
      ASSERT_NE(row, nullptr) << y;
      ASSERT_TRUE(rowIsRight(row, y, c.width)) << y;
    }
    EXPECT_EQ(rows.next(), nullptr);
    EXPECT_EQ(rows.next(), nullptr);
    if (c.failAt != kNever) {
      EXPECT_EQ(source.error(), "failed at " + std::to_string(c.failAt));
      EXPECT_EQ(source.reads(), c.failAt + 1) << "no row is read after a failure";
    }
  }
}

TEST(RowReadAhead, AnExceptionFromTheSourceArrivesAtItsRow) {
  CountingSource source(100, 300, kNever, 200);
  RowReadAhead rows(source);
  for (std::uint32_t y = 0; y < 200; ++y) ASSERT_NE(rows.next(), nullptr) << y;
  EXPECT_THROW(rows.next(), std::runtime_error);
  EXPECT_EQ(rows.next(), nullptr);
}

TEST(RowReadAhead, StoppingEarlyEndsTheReading) {
  for (const std::uint32_t taken : {0u, 1u, 100u}) {
    CountingSource source(64, 100000);
    {
      RowReadAhead rows(source);
      for (std::uint32_t y = 0; y < taken; ++y) ASSERT_NE(rows.next(), nullptr);
    }
    EXPECT_LT(source.reads(), 100000u) << taken;
  }
}

}  // namespace
