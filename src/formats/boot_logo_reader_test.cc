/*
 * Tests the boot logo reader on files from the real writer and on files put together packet by
 * packet. The hand-made planes have known encoded sizes, so a test can state the exact file offset
 * at which a defect must be reported. One table changes a good file in one place per case and
 * compares the whole defect, text included. The last test covers the shape check, which must
 * accept damaged logos as long as their directory chains.
 */
#include "formats/boot_logo_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "byte_order.h"
#include "formats/boot_logo_format.h"
#include "formats/boot_logo_writer.h"
#include "logo/logo_planes.h"
#include "testing/logo_bytes.h"

namespace {

// A whole 38400-byte plane of one value, as our encoder writes it: 150 full runs, one of 150, and
// the end marker; 455 bytes.
Bytes runsOf(std::uint8_t v) {
  Bytes out;
  // 150 runs of 255 give 38250 bytes, and the last run of 150 completes the 38400. The 151 packets
  // take 453 bytes; uniformPlane adds the end marker, so a case can put other packets before it or
  // leave it out.
  for (int k = 0; k < 150; ++k) out.insert(out.end(), {0x00, 0xFF, v});
  return join({out, {0x00, 150, v}});
}
const Bytes kEnd = {0x00, 0x00};
Bytes uniformPlane(std::uint8_t v) {
  return join({runsOf(v), kEnd});
}
// The runs without the last one of 150: 38250 bytes in 450.
Bytes shortRunsOf(std::uint8_t v) {
  Bytes out = runsOf(v);
  // Takes off the last three-byte packet, which leaves room for 150 more decoded bytes. A cut-off
  // packet put here is thus not mistaken for one that overfills the plane.
  out.resize(out.size() - 3);
  return out;
}

// Planes of the values 1 to 4, 455 encoded bytes each: plane n starts at 32 + 455 n, the file
// ends at 1852.
std::array<Bytes, 4> uniformPlanes() {
  return {uniformPlane(1), uniformPlane(2), uniformPlane(3), uniformPlane(4)};
}

TEST(ReadBootLogoTest, ReadsBackWhatTheWriterWrote) {
  auto planes = std::make_unique<LogoPlanes>();
  planes->height = kLogoLines;
  for (std::size_t n = 0; n < 4; ++n) {
    // Both the step, 3 to 6 words, and the values depend on the plane, so planes read back in the
    // wrong order would not compare equal.
    for (std::size_t w = 0; w < kPlaneWords; w += 3 + n) {
      planes->planes[n][w] = static_cast<std::uint16_t>(0x9E37 * (w + 7 * n + 1));
    }
  }
  const Bytes file = encodeBootLogo(*planes);
  auto read = std::make_unique<LogoPlanes>();
  InputDefect defect;
  ASSERT_TRUE(readBootLogo(file.data(), file.size(), *read, defect)) << describeDefect(defect);
  // The height that went in does not come back; the reader sets the full screen's.
  EXPECT_EQ(read->height, kScreenLines);
  for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(read->planes[n], planes->planes[n]) << n;
}

// Other writers may use short runs and short literals where ours would not.
TEST(ReadBootLogoTest, AcceptsEveryRepeatCountAndLiteralLength) {
  Bytes expected;
  Bytes encoded;
  for (int count = 1; count <= 255; ++count) {
    // Since 7 is odd, the products differ from each other modulo 256 over all 255 counts.
    // Neighbouring runs therefore have different values, and a count that is one off changes the
    // decoded bytes.
    const auto v = static_cast<std::uint8_t>(count * 7);
    encoded.insert(encoded.end(), {0x00, static_cast<std::uint8_t>(count), v});
    expected.insert(expected.end(), static_cast<std::size_t>(count), v);
  }
  for (std::size_t length = 1; length <= 63; ++length) {
    // Four times the length keeps the low two bits zero, which is what marks a literal; the
    // largest, 63, gives 0xFC.
    encoded.push_back(static_cast<std::uint8_t>(4 * length));
    for (std::size_t k = 0; k < length; ++k) {
      encoded.push_back(static_cast<std::uint8_t>(length + k));
      expected.push_back(static_cast<std::uint8_t>(length + k));
    }
  }
  // Pad with single bytes to the plane's size.
  while (expected.size() < kPlaneBytes) {
    encoded.insert(encoded.end(), {0x00, 0x01, 0xA5});
    expected.push_back(0xA5);
  }
  // The runs give 1 + 2 + ... + 255 = 32640 bytes and the literals 1 + ... + 63 = 2016, together
  // 34656, so the padding adds 3744 bytes one at a time and meets the size exactly.
  ASSERT_EQ(expected.size(), kPlaneBytes);
  // The unusual plane stands between plain ones, so that checking plane 2 as well shows the reader
  // went on at the right place behind it.
  const Bytes file =
      logoFile({uniformPlane(0), join({encoded, kEnd}), uniformPlane(0xFF), uniformPlane(0)});
  auto planes = std::make_unique<LogoPlanes>();
  InputDefect defect;
  ASSERT_TRUE(readBootLogo(file.data(), file.size(), *planes, defect)) << describeDefect(defect);
  EXPECT_EQ(displayBytes(planes->planes[1]), expected);
  EXPECT_EQ(displayBytes(planes->planes[2]), Bytes(kPlaneBytes, 0xFF));
}

// A damaged file and the defect it must give. The offset counts from the start of the file, not of
// the plane.
struct DefectCase {
  std::string name;
  Bytes file;
  int plane;
  std::size_t offset;
  std::string what;
  InputDefect::Damage damage = InputDefect::Damage::kGarbled;  // what a user is told
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DefectCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<DefectCase> defectCases() {
  const Bytes good = logoFile(uniformPlanes());
  // Overwrites one 32-bit value and leaves everything else, so the directory no longer agrees with
  // the file or with itself.
  auto patched = [&](std::size_t at, std::uint32_t value) {
    Bytes file = good;
    storeU32(file, at, value);
    return file;
  };
  // Lays out the file anew around the changed plane. The directory then fits the new length, and
  // the reader gets as far as the plane's packets before it finds the defect.
  auto withPlane = [&](std::size_t n, const Bytes& plane) {
    std::array<Bytes, 4> planes = uniformPlanes();
    planes[n] = plane;
    return logoFile(planes);
  };
  // 0x05 0xFF: a short copy of 3 from 510 back behind one literal byte, the 0x01 that follows.
  Bytes copyFirst = good;
  // Replaces the first run's 0x00, so the run's count 0xFF becomes the token's high byte: 0xFF05
  // shifted right by 7 is 510. The literal comes out before the distance is tested, hence the one
  // byte decoded in the message.
  copyFirst[32] = 0x05;
  // Offsets written as sums are a plane's start plus the place of the fault within it. 487 + 453
  // is the byte behind all 151 runs of plane 1, and 1397 + 450 the byte behind the first 150 runs
  // of plane 3. A packet that is cut off or overfills the plane is reported at its first byte.
  return {
      {"EmptyFile", Bytes(), 0, 0, "the file ends inside the 32-byte directory",
       InputDefect::Damage::kCutShort},
      {"CutDirectory", Bytes(good.begin(), good.begin() + 20), 2, 20,
       "the file ends inside the 32-byte directory", InputDefect::Damage::kCutShort},
      {"FirstOffsetNot32", patched(0, 36), 0, 0,
       "data offset 36 should be 32 (right after the directory)"},
      {"OffsetsDoNotChain", patched(16, 943), 2, 16,
       "data offset 943 should be 942 (the previous plane's offset plus its length)"},
      {"OffsetOutsideFile", patched(24, 100000), 3, 24,
       "data offset 100000 lies outside the file of 1852 bytes"},
      {"LengthPastEnd", patched(28, 456), 3, 28,
       "data of 456 bytes from offset 1397 runs past the end of the file of 1852 bytes",
       InputDefect::Damage::kCutShort},
      {"HugeLength", patched(4, 0xFFFFFFFF), 0, 4,
       "data of 4294967295 bytes from offset 32 runs past the end of the file of 1852 bytes",
       InputDefect::Damage::kCutShort},
      {"FileCutShort", Bytes(good.begin(), good.begin() + 40), 0, 4,
       "data of 455 bytes from offset 32 runs past the end of the file of 40 bytes",
       InputDefect::Damage::kCutShort},
      {"BytesAfterPlane3", join({good, {0x00}}), InputDefect::kNoPlane, 1852,
       "1 byte follows plane 3's data, where the file should end", InputDefect::Damage::kTrailing},
      {"CopyBeforeThePlaneStart", copyFirst, 0, 32,
       "copy from 510 bytes back reaches before the start of the plane (1 byte decoded)"},
      {"DecodesToMore", withPlane(1, join({runsOf(2), {0x00, 0x01, 0x02}, kEnd})), 1, 487 + 453,
       "the plane decodes to more than 38400 bytes (this packet would end at byte 38401)"},
      {"LiteralDecodesToMore", withPlane(1, join({runsOf(2), {0x08, 0x02, 0x02}, kEnd})), 1,
       487 + 453,
       "the plane decodes to more than 38400 bytes (this packet would end at byte 38402)"},
      {"DecodesToFewer", withPlane(2, join({shortRunsOf(3), kEnd})), 2, 942 + 450,
       "the plane decodes to 38250 bytes instead of 38400"},
      {"NoEndMarker", withPlane(0, runsOf(1)), 0, 32 + 453,
       "no end marker before the end of the plane's data"},
      {"LiteralCutByPlaneEnd", withPlane(1, join({shortRunsOf(2), {0x0C, 2, 2}})), 1, 487 + 450,
       "literal packet of 3 bytes cut off by the end of the plane's data (2 present)"},
      {"RepeatCutByFileEnd", withPlane(3, join({shortRunsOf(4), {0x00, 150}})), 3, 1397 + 450,
       "repeat packet cut off by the end of the file"},
      {"EndMarkerCutByFileEnd", withPlane(3, join({runsOf(4), {0x00}})), 3, 1397 + 453,
       "repeat packet or end marker cut off by the end of the file"},
      {"LiteralCutByFileEnd", withPlane(3, join({shortRunsOf(4), {0xFC, 4}})), 3, 1397 + 450,
       "literal packet of 63 bytes cut off by the end of the file (1 present)"},
      {"BytesAfterEndMarker", withPlane(1, join({uniformPlane(2), {0x00, 0x00}})), 1, 487 + 455,
       "2 bytes follow the end marker within the plane's data"},
      {"EmptyPlane", withPlane(2, {}), 2, 942, "no end marker before the end of the plane's data"},
  };
}

class BootLogoDefectTest : public testing::TestWithParam<DefectCase> {};

TEST_P(BootLogoDefectTest, IsReportedWhereItLies) {
  const DefectCase& c = GetParam();
  auto planes = std::make_unique<LogoPlanes>();
  InputDefect defect;
  // The planes are not looked at afterwards, since a failed read may have filled some of them.
  EXPECT_FALSE(readBootLogo(c.file.data(), c.file.size(), *planes, defect));
  EXPECT_EQ(defect.plane, c.plane);
  EXPECT_EQ(defect.kind, InputDefect::Position::kByteOffset);
  EXPECT_EQ(defect.position, c.offset);
  EXPECT_EQ(defect.what, c.what);
  EXPECT_EQ(defect.damage, c.damage);
}

INSTANTIATE_TEST_SUITE_P(Defects, BootLogoDefectTest, testing::ValuesIn(defectCases()),
                         [](const testing::TestParamInfo<DefectCase>& info) {
                           // GoogleTest makes this part of the test's name, so the case names must
                           // be unique and consist of letters and digits, without spaces.
                           return info.param.name;
                         });

// The table's cases start from this file or its planes, so they show what they claim only if it
// reads without a defect itself.
TEST(ReadBootLogoTest, GoodFileOfTheDefectTableIsGood) {
  const Bytes file = logoFile(uniformPlanes());
  auto planes = std::make_unique<LogoPlanes>();
  InputDefect defect;
  ASSERT_TRUE(readBootLogo(file.data(), file.size(), *planes, defect)) << describeDefect(defect);
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(displayBytes(planes->planes[n]),
              Bytes(kPlaneBytes, static_cast<std::uint8_t>(n + 1)));
  }
}

// Only the directory's shape is looked at: a logo cut short or grown is still a logo, for its
// reader to say where it is damaged; files of other kinds are not.
TEST(LooksLikeBootLogoTest, TheDirectoryChainsFromItsEnd) {
  // A blank logo is enough here, as its directory chains like any other.
  const Bytes logo = encodeBootLogo(*std::make_unique<LogoPlanes>());
  auto with = [&](std::size_t at, std::uint32_t value) {
    Bytes file = logo;
    storeU32(file, at, value);
    return file;
  };
  Bytes longer = logo;
  longer.push_back(0);
  Bytes badPlanes = logo;
  // Byte 40 lies behind the 32-byte directory, among plane 0's packets, so the chain stays intact.
  badPlanes[40] = 0xFF;
  // Cuts at 32 and at 8 bytes still leave whole entries that chain, while 7 bytes hold none. An
  // empty plane 1 fails on its length of 0, before plane 2's offset is compared. The picture has
  // 14 bytes, so only its first entry is read, and that does not start with 32.
  const struct {
    const char* name;
    Bytes file;
    bool logo;
  } cases[] = {
      {"our logo", logo, true},
      {"bad packets behind a good directory", badPlanes, true},
      {"empty", {}, false},
      {"directory only", Bytes(logo.begin(), logo.begin() + 32), true},
      {"first entry only", Bytes(logo.begin(), logo.begin() + 8), true},
      {"less than an entry", Bytes(logo.begin(), logo.begin() + 7), false},
      {"cut short", Bytes(logo.begin(), logo.end() - 1), true},
      {"a byte more", longer, true},
      {"first offset 0", with(0, 0), false},
      {"plane 2 moved", with(16, loadU32(logo, 16) + 1), false},
      {"plane 1 empty", with(12, 0), false},
      {"a picture", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    // The name is printed on a mismatch, because all cases share one test and the loop goes on
    // after a failure.
    EXPECT_EQ(looksLikeBootLogo(c.file.data(), c.file.size()), c.logo) << c.name;
  }
}

}  // namespace
