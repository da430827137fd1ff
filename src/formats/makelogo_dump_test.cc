#include "formats/makelogo_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "logo/logo_planes.h"

namespace {

// The dump split at its line ends; the text after the last CR LF is returned as the last element.
std::vector<std::string> splitLines(const std::vector<std::uint8_t>& dump) {
  std::vector<std::string> lines(1);
  for (std::size_t k = 0; k < dump.size(); ++k) {
    if (dump[k] == '\r' && k + 1 < dump.size() && dump[k + 1] == '\n') {
      lines.emplace_back();
      ++k;
    } else {
      lines.back() += static_cast<char>(dump[k]);
    }
  }
  return lines;
}

std::string line(const std::string& address, const std::string& groups) {
  return "%%" + address + "  " + groups;
}

const std::string kZeroGroups = "0000 0000 0000 0000 0000 0000 0000 0000";

TEST(MakelogoDumpTest, LayoutOfAnEmptyPlane) {
  const auto planes = std::make_unique<LogoPlanes>();
  const std::vector<std::uint8_t> dump = formatMakelogoDump(planes->planes[0]);
  EXPECT_EQ(dump.size(), kDumpLines * kDumpLineLength + 1);
  const std::vector<std::string> lines = splitLines(dump);
  ASSERT_EQ(lines.size(), 2401u);
  EXPECT_EQ(lines.front(), line("000a0000", kZeroGroups));
  EXPECT_EQ(lines[1], line("000a0010", kZeroGroups));
  EXPECT_EQ(lines[2399], line("000a95f0", kZeroGroups));
  EXPECT_EQ(lines.back(), "\x1A");
  // No stray line end: every CR is followed by LF and every LF preceded by CR.
  for (std::size_t k = 0; k < dump.size(); ++k) {
    if (dump[k] == '\r') {
      EXPECT_EQ(dump.at(k + 1), '\n') << k;
    }
    if (dump[k] == '\n') {
      EXPECT_EQ(dump.at(k - 1), '\r') << k;
    }
  }
}

// A colour-1 pixel at column 0 of line 0 lies in display byte 0, which each group prints second.
TEST(MakelogoDumpTest, GroupsAreLittleEndianWords) {
  Plane plane{};
  plane[0] = 0x8000;
  plane[8] = 0x1234;  // first word of the second line
  plane[15] = 0xABCD;
  const std::vector<std::string> lines = splitLines(formatMakelogoDump(plane));
  EXPECT_EQ(lines[0], line("000a0000", "0080 0000 0000 0000 0000 0000 0000 0000"));
  EXPECT_EQ(lines[1], line("000a0010", "3412 0000 0000 0000 0000 0000 0000 cdab"));
}

TEST(MakelogoDumpTest, WhiteLogoAreaAndZeroLinesBelowIt) {
  const auto planes = std::make_unique<LogoPlanes>();
  planes->height = kLogoLines;
  fillBackground(*planes, 15);
  for (std::size_t n = 0; n < 4; ++n) {
    const std::vector<std::string> lines = splitLines(formatMakelogoDump(planes->planes[n]));
    ASSERT_EQ(lines.size(), 2401u);
    for (std::size_t k = 0; k < 2400; ++k) {
      char address[9];
      std::snprintf(address, sizeof address, "%08x", static_cast<unsigned>(0xA0000 + 16 * k));
      // Line 400 of the screen starts at byte 32000, address 000a7d00.
      const std::string groups = k < 2000 ? "ffff ffff ffff ffff ffff ffff ffff ffff" : kZeroGroups;
      ASSERT_EQ(lines[k], line(address, groups)) << "plane " << n << " line " << k;
    }
  }
}

}  // namespace
