/*
 * Stores and appends numbers in small buffers and checks the exact bytes; 0xEE marks a byte that
 * must stay untouched.
 */
#include "byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ByteOrderTest, LowestByteFirstEachWay) {
  std::vector<std::uint8_t> bytes(7, 0xEE);
  storeU32(bytes, 1, 0x89ABCDEFu);
  storeU16(bytes, 5, 0x8001);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xEE, 0xEF, 0xCD, 0xAB, 0x89, 0x01, 0x80}));
  EXPECT_EQ(loadU32(bytes, 1), 0x89ABCDEFu);
  EXPECT_EQ(loadU16(bytes, 5), 0x8001);
  // Straddles both numbers: 0x89 ends the first, 0x01 starts the second.
  EXPECT_EQ(loadU16(bytes, 4), 0x0189);

  std::vector<std::uint8_t> appended = {0xEE};
  appendU16(appended, 0xFFFE);
  appendU32(appended, 0x00000100u);
  EXPECT_EQ(appended, (std::vector<std::uint8_t>{0xEE, 0xFE, 0xFF, 0x00, 0x01, 0x00, 0x00}));
}

}  // namespace
