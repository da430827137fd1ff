/*
 * Feeds the reader dumps made by formatMakelogoDump: intact ones must give back the same planes,
 * damaged ones must be refused with the exact position, message and damage class. The damaged
 * dumps are patched or cut from one good dump, except the empty one, and a table pairs each with
 * the defect it must give; one parameterized test runs the table. A byte-order error shared by
 * formatter and reader would survive the round trip, so one test writes its groups by hand.
 */
#include "formats/makelogo_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "formats/makelogo_dump.h"
#include "logo/logo_planes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A plane whose every word differs from its neighbours, so that a byte stored in the wrong place
// shows.
Plane markedPlane(unsigned seed) {
  Plane plane{};
  for (std::size_t w = 0; w < kPlaneWords; ++w) {
    // The factor is odd, so modulo 65536 different indices give different words, and all 19200
    // words of a plane are distinct. The seed only shifts the sequence: word 0 with seed 1000
    // equals word 1000 with seed 0.
    plane[w] = static_cast<std::uint16_t>((w + seed) * 0x9E37u);
  }
  return plane;
}

std::size_t lineStart(std::size_t line) {
  return (line - 1) * kDumpLineLength;
}

TEST(ReadMakelogoDumpTest, ReadsBackWhatTheWriterWrote) {
  const Plane plane = markedPlane(1);
  const Bytes dump = formatMakelogoDump(plane);
  Plane read{};
  InputDefect defect;
  ASSERT_TRUE(readMakelogoDump(dump.data(), dump.size(), 0, read, defect))
      << describeDefect(defect);
  EXPECT_EQ(read, plane);
}

// The first group of a line is the little-endian word at its address: "0080" puts 0x80 in display
// byte 0, the leftmost pixels of the screen.
TEST(ReadMakelogoDumpTest, GroupsAreLittleEndianWords) {
  Bytes dump = formatMakelogoDump(Plane{});
  const std::string groups = "0080 0000 0000 0000 0000 0000 0000 cdab";
  std::copy(groups.begin(), groups.end(), dump.begin() + 12);
  Plane read{};
  InputDefect defect;
  ASSERT_TRUE(readMakelogoDump(dump.data(), dump.size(), 0, read, defect))
      << describeDefect(defect);
  EXPECT_EQ(planeByte(read, 0), 0x80);
  EXPECT_EQ(planeByte(read, 1), 0x00);
  EXPECT_EQ(planeByte(read, 14), 0xAB);
  EXPECT_EQ(planeByte(read, 15), 0xCD);
  // A Plane word keeps its left display byte in the high half, so the group 0080, whose low byte
  // 0x80 comes first, is stored as 0x8000.
  EXPECT_EQ(read[0], 0x8000);
}

TEST(ReadMakelogoDumpsTest, EachFileFillsItsOwnPlane) {
  std::array<Bytes, 4> dumps;
  std::array<Plane, 4> planes;
  for (std::size_t n = 0; n < 4; ++n) {
    // Seeds 0, 1000, 2000 and 3000 give the four planes different words at the same index, so
    // dumps read into the wrong plane cannot compare equal.
    planes[n] = markedPlane(static_cast<unsigned>(n * 1000));
    dumps[n] = formatMakelogoDump(planes[n]);
  }
  auto read = std::make_unique<LogoPlanes>();
  InputDefect defect;
  ASSERT_TRUE(readMakelogoDumps(dumps, *read, defect)) << describeDefect(defect);
  EXPECT_EQ(read->height, kScreenLines);
  for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(read->planes[n], planes[n]) << n;

  // Dropping the final 0x1A spoils the third dump alone; the defect must then carry that dump's
  // index in the array.
  dumps[2].pop_back();
  EXPECT_FALSE(readMakelogoDumps(dumps, *read, defect));
  EXPECT_EQ(defect.plane, 2);
}

struct DumpDefectCase {
  std::string name;
  Bytes dump;
  InputDefect::Position kind;
  std::size_t position;  // line, or byte offset
  // Counts from 1 within the line; 0 where the defect concerns a missing line or a byte offset.
  std::size_t column;
  std::string what;
  // Comes last with a default, so that only the cut-short and trailing cases in the table need to
  // spell it out.
  InputDefect::Damage damage = InputDefect::Damage::kGarbled;  // what a user is told
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DumpDefectCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<DumpDefectCase> dumpDefectCases() {
  const Bytes good = formatMakelogoDump(markedPlane(0));
  // With 2400 lines of 53 bytes this is offset 127200.
  const std::size_t end = good.size() - 1;  // where 0x1A stands
  // Overwrites bytes in place, so the length and everything behind the change stay as they were.
  // The text must fit between `at` and the end of the dump.
  auto changed = [&](std::size_t at, const std::string& text) {
    Bytes dump = good;
    std::copy(text.begin(), text.end(), dump.begin() + static_cast<std::ptrdiff_t>(at));
    return dump;
  };
  auto erased = [&](std::size_t at, std::size_t count) {
    Bytes dump = good;
    dump.erase(dump.begin() + static_cast<std::ptrdiff_t>(at),
               dump.begin() + static_cast<std::ptrdiff_t>(at + count));
    return dump;
  };
  auto inserted = [&](std::size_t at, const std::string& text) {
    Bytes dump = good;
    dump.insert(dump.begin() + static_cast<std::ptrdiff_t>(at), text.begin(), text.end());
    return dump;
  };
  auto firstLines = [&](std::size_t lines, const Bytes& tail) {
    Bytes dump(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(lineStart(lines + 1)));
    for (const std::uint8_t c : tail) dump.push_back(c);
    return dump;
  };
  Bytes swapped = good;
  std::swap_ranges(swapped.begin() + static_cast<std::ptrdiff_t>(lineStart(2)),
                   swapped.begin() + static_cast<std::ptrdiff_t>(lineStart(3)),
                   swapped.begin() + static_cast<std::ptrdiff_t>(lineStart(3)));
  // Every line end a bare line feed, as a text-mode copy on another system would leave it.
  Bytes lineFeedsOnly;
  for (std::uint8_t c : good) {
    if (c != '\r') lineFeedsOnly.push_back(c);
  }
  constexpr auto kLine = InputDefect::Position::kLine;
  constexpr auto kOffset = InputDefect::Position::kByteOffset;
  // Columns are the zero-based offset in the line plus one, so a change at offset 12 is reported
  // in column 13. An address out of order is reported at column 3, its first digit. A missing line
  // feed gives the same message in mid-file and at the end, but only the latter counts as cut
  // short. The extra line has the address that would come next, 0xA0000 + 2400 * 16 = 0xA9600, so
  // it is the line count that rules it out.
  return {
      {"UppercaseDigit", changed(lineStart(1) + 12, "A"), kLine, 1, 13,
       "expected a lowercase hexadecimal digit, found 'A'"},
      {"UppercaseAddress", changed(lineStart(2) + 5, "A"), kLine, 2, 6,
       "expected a lowercase hexadecimal digit, found 'A'"},
      {"NoPercentSigns", changed(lineStart(5) + 1, "x"), kLine, 5, 2, "expected '%', found 'x'"},
      // Line 3 begins with the group 70e3.
      {"OneBlankAfterAddress", erased(lineStart(3) + 10, 1), kLine, 3, 12,
       "expected a blank, found '7'"},
      {"TabBetweenGroups", changed(lineStart(9) + 16, "\t"), kLine, 9, 17,
       "expected a blank, found byte 0x09"},
      {"NonAsciiByte", changed(lineStart(9) + 20, "\xC3"), kLine, 9, 21,
       "expected a lowercase hexadecimal digit, found byte 0xc3"},
      {"LinesSwapped", swapped, kLine, 2, 3, "address 000a0020 out of order, expected 000a0010"},
      {"LineMissing", erased(lineStart(10), kDumpLineLength), kLine, 10, 3,
       "address 000a00a0 out of order, expected 000a0090"},
      {"LineRepeated",
       inserted(lineStart(10),
                std::string(good.begin() + static_cast<std::ptrdiff_t>(lineStart(9)),
                            good.begin() + static_cast<std::ptrdiff_t>(lineStart(10)))),
       kLine, 10, 3, "address 000a0080 out of order, expected 000a0090"},
      {"LineTooShort", erased(lineStart(4) + 46, 5), kLine, 4, 47,
       "the line ends after 46 characters instead of 51"},
      {"LineTooLong", inserted(lineStart(4) + 51, " 0000"), kLine, 4, 52,
       "expected the carriage return that ends the line, found a blank"},
      {"LineFeedsOnly", lineFeedsOnly, kLine, 1, 52,
       "the line ends in a line feed without a carriage return"},
      {"CarriageReturnOnly", erased(lineStart(7) + 52, 1), kLine, 7, 53,
       "the carriage return is not followed by a line feed"},
      {"EmptyFile", Bytes(), kLine, 1, 0, "the file ends after 0 of 2400 lines",
       InputDefect::Damage::kCutShort},
      {"TooFewLines", firstLines(100, {}), kLine, 101, 0, "the file ends after 100 of 2400 lines",
       InputDefect::Damage::kCutShort},
      {"EarlyEndOfFileByte", firstLines(100, {0x1A}), kLine, 101, 0,
       "the end-of-file byte 0x1A comes after 100 of 2400 lines"},
      {"CutInsideLine", firstLines(100, {'%', '%', '0'}), kLine, 101, 4,
       "the file ends inside the line", InputDefect::Damage::kCutShort},
      {"CutBeforeLineEnd",
       Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(lineStart(2) + 51)), kLine, 2,
       52, "the file ends before the line's CR LF", InputDefect::Damage::kCutShort},
      {"CutBetweenCrAndLf", Bytes(good.begin(), good.end() - 2), kLine, 2400, 53,
       "the carriage return is not followed by a line feed", InputDefect::Damage::kCutShort},
      {"MissingEndOfFileByte", Bytes(good.begin(), good.end() - 1), kOffset, end, 0,
       "the end-of-file byte 0x1A is missing after line 2400", InputDefect::Damage::kCutShort},
      {"ExtraLine", inserted(end, "%%000a9600  0000 0000 0000 0000 0000 0000 0000 0000\r\n"),
       kOffset, end, 0, "expected the end-of-file byte 0x1A after line 2400, found '%'"},
      {"ByteAfterEndOfFileByte", inserted(end + 1, "\n"), kOffset, end + 1, 0,
       "1 byte follows the end-of-file byte 0x1A", InputDefect::Damage::kTrailing},
      {"TwoEndOfFileBytes", inserted(end + 1, "\x1A\x1A"), kOffset, end + 1, 0,
       "2 bytes follow the end-of-file byte 0x1A", InputDefect::Damage::kTrailing},
  };
}

class MakelogoDumpDefectTest : public testing::TestWithParam<DumpDefectCase> {};

TEST_P(MakelogoDumpDefectTest, IsReportedWhereItLies) {
  const DumpDefectCase& c = GetParam();
  Plane plane{};
  InputDefect defect;
  // Plane number 3 differs from a zero default, so the check below shows that the caller's label
  // is passed on.
  EXPECT_FALSE(readMakelogoDump(c.dump.data(), c.dump.size(), 3, plane, defect));
  EXPECT_EQ(defect.plane, 3);
  EXPECT_EQ(defect.kind, c.kind);
  EXPECT_EQ(defect.position, c.position);
  EXPECT_EQ(defect.column, c.column);
  EXPECT_EQ(defect.what, c.what);
  EXPECT_EQ(defect.damage, c.damage);
}

INSTANTIATE_TEST_SUITE_P(Defects, MakelogoDumpDefectTest, testing::ValuesIn(dumpDefectCases()),
                         [](const testing::TestParamInfo<DumpDefectCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique within the suite.
                           return info.param.name;
                         });

}  // namespace
