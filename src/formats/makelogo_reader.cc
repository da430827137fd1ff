/*
 * Parses a dump strictly, character by character against kDumpLinePattern, and stores each group
 * of digits as soon as it is complete. DumpParser works through the lines with one cursor, p_,
 * which parseLine and parseLineEnd move forward, and then requires the end mark as the last byte.
 * The first mismatch fills the caller's defect and ends the parse, so a refused dump can leave its
 * plane partly overwritten. readMakelogoDumps repeats this in plane order and calls markReadBack
 * after all four succeed.
 */
#include "formats/makelogo_reader.h"

#include <string>
#include <utility>

#include "formats/hex.h"
#include "formats/makelogo_dump.h"

namespace {

// The 51 characters of the pattern; kDumpLineLength counts the CR LF as well.
constexpr std::size_t kTextLength = kDumpLineLength - 2;
// Columns count from 1, as the messages do: two percent signs put the address at 3, and its 8
// digits and two blanks put the first group at 13.
constexpr std::size_t kAddressColumn = 3;
constexpr std::size_t kFirstGroupColumn = 13;

std::string describeByte(std::uint8_t c) {
  switch (c) {
    case ' ':
      return "a blank";
    case '\r':
      return "a carriage return";
    case '\n':
      return "a line feed";
    default:
      break;
  }
  // Bytes outside printable ASCII are shown in hexadecimal: a tab reads "byte 0x09".
  if (c > ' ' && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  return "byte 0x" + hexText(c, 2);
}

std::string describeExpected(char pattern) {
  switch (pattern) {
    case '%':
      return "'%'";
    case ' ':
      return "a blank";
    default:
      return "a lowercase hexadecimal digit";
  }
}

// Good for one dump, as p_ is not set back. The data, plane and defect belong to the caller and
// must outlive the parser.
class DumpParser {
 public:
  DumpParser(const std::uint8_t* data, std::size_t size, int planeNumber, Plane& plane,
             InputDefect& defect)
      : data_(data), size_(size), planeNumber_(planeNumber), plane_(plane), defect_(defect) {}

  bool parse() {
    for (std::size_t line = 1; line <= kDumpLines; ++line) {
      if (!parseLine(line)) return false;
    }
    if (p_ == size_) {
      return failAtOffset(
          p_, "the end-of-file byte 0x1A is missing after line " + std::to_string(kDumpLines),
          InputDefect::Damage::kCutShort);
    }
    if (data_[p_] != kDumpEndMark) {
      return failAtOffset(p_, "expected the end-of-file byte 0x1A after line " +
                                  std::to_string(kDumpLines) + ", found " +
                                  describeByte(data_[p_]));
    }
    if (p_ + 1 != size_) {
      return failAtOffset(p_ + 1,
                          std::to_string(size_ - p_ - 1) +
                              (size_ - p_ - 1 == 1 ? " byte follows" : " bytes follow") +
                              " the end-of-file byte 0x1A",
                          InputDefect::Damage::kTrailing);
    }
    return true;
  }

 private:
  bool parseLine(std::size_t line) {
    // Tested ahead of the columns, so a dump that stops between lines is reported by its line
    // count: with 3 lines present, the fourth call says "after 3 of 2400 lines".
    if (p_ == size_ || data_[p_] == kDumpEndMark) {
      return failAtLine(
          line, 0,
          std::string(p_ == size_ ? "the file ends" : "the end-of-file byte 0x1A comes") +
              " after " + std::to_string(line - 1) + " of " + std::to_string(kDumpLines) + " lines",
          p_ == size_ ? InputDefect::Damage::kCutShort : InputDefect::Damage::kGarbled);
    }
    std::uint32_t value = 0;  // the digits of the address or group being read
    for (std::size_t column = 1; column <= kTextLength; ++column, ++p_) {
      const char expected = kDumpLinePattern[column - 1];
      if (p_ == size_) {
        return failAtLine(line, column, "the file ends inside the line",
                          InputDefect::Damage::kCutShort);
      }
      const std::uint8_t c = data_[p_];
      // Comes before the pattern check so that a short line is reported by its length and not as
      // an unexpected character.
      if (c == '\r' || c == '\n') {
        return failAtLine(line, column,
                          "the line ends after " + std::to_string(column - 1) +
                              " characters instead of " + std::to_string(kTextLength));
      }
      const int digit = hexValue(c);
      if (expected == 'x' ? digit < 0 : c != static_cast<std::uint8_t>(expected)) {
        return failAtLine(line, column,
                          "expected " + describeExpected(expected) + ", found " + describeByte(c));
      }
      if (expected != 'x') {
        // Percent signs and blanks stand before the address and each group, so each number starts
        // from zero.
        value = 0;
        continue;
      }
      value = value << 4 | static_cast<std::uint32_t>(digit);
      // Column 10 holds the last address digit, so a misplaced line is refused before any of its
      // groups is stored.
      if (column == kAddressColumn + 7 && !checkAddress(line, value)) return false;
      // A group and its blank take 5 columns, and remainder 3 marks its last digit: column 21 is 8
      // past the first group, 8 % 5 = 3, so group 8 / 5 = 1 is complete.
      if (column >= kFirstGroupColumn && (column - kFirstGroupColumn) % 5 == 3) {
        storeGroup(line, (column - kFirstGroupColumn) / 5, value);
      }
    }
    return parseLineEnd(line);
  }

  bool checkAddress(std::size_t line, std::uint32_t address) {
    const auto expected = static_cast<std::uint32_t>(kVideoBase + (line - 1) * kDumpLineBytes);
    if (address == expected) return true;
    return failAtLine(
        line, kAddressColumn,
        "address " + hexText(address, 8) + " out of order, expected " + hexText(expected, 8));
  }

  // Group m is the little-endian word at its address: its low byte comes first in the plane.
  void storeGroup(std::size_t line, std::size_t m, std::uint32_t group) {
    const std::size_t k = (line - 1) * kDumpLineBytes + 2 * m;
    setPlaneByte(plane_, k, static_cast<std::uint8_t>(group & 0xFF));
    setPlaneByte(plane_, k + 1, static_cast<std::uint8_t>(group >> 8));
  }

  bool parseLineEnd(std::size_t line) {
    const std::size_t crColumn = kTextLength + 1;
    if (p_ == size_) {
      return failAtLine(line, crColumn, "the file ends before the line's CR LF",
                        InputDefect::Damage::kCutShort);
    }
    if (data_[p_] == '\n') {
      return failAtLine(line, crColumn, "the line ends in a line feed without a carriage return");
    }
    if (data_[p_] != '\r') {
      return failAtLine(
          line, crColumn,
          "expected the carriage return that ends the line, found " + describeByte(data_[p_]));
    }
    // The size is compared first because data_[p_ + 1] does not exist when the carriage return is
    // the last byte.
    if (p_ + 1 == size_ || data_[p_ + 1] != '\n') {
      return failAtLine(
          line, crColumn + 1, "the carriage return is not followed by a line feed",
          p_ + 1 == size_ ? InputDefect::Damage::kCutShort : InputDefect::Damage::kGarbled);
    }
    p_ += 2;
    return true;
  }

  bool failAtLine(std::size_t line, std::size_t column, std::string what,
                  InputDefect::Damage damage = InputDefect::Damage::kGarbled) {
    defect_ = InputDefect::atLine(planeNumber_, line, column, std::move(what), damage);
    return false;
  }

  bool failAtOffset(std::size_t offset, std::string what,
                    InputDefect::Damage damage = InputDefect::Damage::kGarbled) {
    defect_ = InputDefect::atOffset(planeNumber_, offset, std::move(what), damage);
    return false;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  int planeNumber_;
  Plane& plane_;
  InputDefect& defect_;
  // Offset of the next unread byte. It moves only past bytes already checked and so never exceeds
  // size_, which is why the end tests can use ==.
  std::size_t p_ = 0;
};

}  // namespace

bool readMakelogoDump(const std::uint8_t* data, std::size_t size, int planeNumber, Plane& plane,
                      InputDefect& defect) {
  return DumpParser(data, size, planeNumber, plane, defect).parse();
}

bool readMakelogoDumps(const std::array<std::vector<std::uint8_t>, 4>& dumps, LogoPlanes& planes,
                       InputDefect& defect) {
  for (std::size_t n = 0; n < dumps.size(); ++n) {
    // Planes before the failing one have already been replaced when this returns false.
    if (!readMakelogoDump(dumps[n].data(), dumps[n].size(), static_cast<int>(n), planes.planes[n],
                          defect)) {
      return false;
    }
  }
  markReadBack(planes);
  return true;
}
