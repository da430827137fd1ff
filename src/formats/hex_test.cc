/*
 * Checks fixed-width digit output with the end pointer it returns, and digit parsing at the edges
 * of the accepted ranges.
 */
#include "formats/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HexTest, LowercaseDigitsWithLeadingZeros) {
  EXPECT_EQ(hexText(0xA95F0, 8), "000a95f0");
  EXPECT_EQ(hexText(0xFF, 4), "00ff");
  EXPECT_EQ(hexText(0x1234, 2), "34");  // only the low digits
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(putHex(buffer, 0xBEEF, 3), buffer + 3);
  // Three digits of 0xBEEF drop the leading b, and the surviving 'x' shows that putHex writes no
  // terminator.
  EXPECT_EQ(std::string(buffer, 4), "eefx");
}

TEST(HexTest, ReadsOnlyLowercaseDigits) {
  const struct {
    char c;
    int value;
  } kCases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', -1},
                {'g', -1}, {' ', -1}, {'/', -1}, {':', -1}, {'\0', -1}};
  for (const auto& c : kCases) {
    EXPECT_EQ(hexValue(static_cast<std::uint8_t>(c.c)), c.value) << int{c.c};
  }
}

}  // namespace
