/*
 * Exercises unpackPlane from both sides: hand-made packets with a known result or a known defect,
 * and generated planes that must come back unchanged after packPlane. The unpack helper runs
 * packets into a fresh plane and gathers the bytes produced for comparison. The later tests send
 * whole logos through readBootLogo, then cut and damage one of them. The generators use fixed
 * seeds, and two tests check the packer's counts, so that they cannot pass while a copy kind goes
 * unused.
 */
#include "formats/exepack2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <string>

#include "formats/boot_logo_format.h"
#include "formats/boot_logo_reader.h"
#include "formats/boot_logo_writer.h"
#include "testing/exepack2_packer.h"
#include "testing/logo_bytes.h"

namespace {

// A zero byte opens a repeat and its count follows, so a count of 0 is free to mark the end.
const Bytes kEnd = {0x00, 0x00};

// `count` bytes of `value` as full repeats.
Bytes fullRepeats(std::size_t count, std::uint8_t value) {
  // Each packet takes 3 bytes and yields 255, the largest count one byte holds: fullRepeats(2, 9)
  // is 6 bytes for 510 nines.
  Bytes out;
  for (std::size_t k = 0; k < count; ++k) out.insert(out.end(), {0x00, 0xFF, value});
  return out;
}

Bytes withoutLast(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

struct Unpacked {
  UnpackedPlane result;
  Bytes bytes;  // the plane's bytes that were produced
};

Unpacked unpack(const Bytes& packets) {
  auto plane = std::make_unique<Plane>();
  Unpacked out;
  out.result = unpackPlane(packets.data(), 0, packets.size(), "the end of the file", *plane);
  for (std::size_t k = 0; k < out.result.produced; ++k) out.bytes.push_back(planeByte(*plane, k));
  return out;
}

// A literal token holds its count above the two low bits: 0x0C is 3 << 2 and brings three bytes,
// 0x04 brings one.
TEST(UnpackPlaneTest, DecodesEachPacketKind) {
  // The farthest copies are built to land on byte 0: 1 + 16 * 255 + 14 = 4095 bytes precede the
  // middle one, so distance 4095 finds the leading 1.
  const struct {
    const char* name;
    Bytes packets;
    // A copy may overlap its own output: after 1, 2, five bytes from 2 back give 1, 2, 1, 2, 1,
    // which only works byte by byte.
    Bytes expected;
  } cases[] = {
      {"literal", {0x0C, 7, 8, 9}, {7, 8, 9}},
      {"repeat of 1", {0x00, 0x01, 5}, {5}},
      {"short copy, distance 1 is the last byte",
       join({{0x04, 6}, shortCopy({}, 3, 1)}),
       {6, 6, 6, 6}},
      {"short copy, literal bytes first",
       join({{0x08, 1, 2}, shortCopy({3, 4, 5}, 4, 5)}),
       {1, 2, 3, 4, 5, 1, 2, 3, 4}},
      {"short copy, longest and farthest",
       join({fullRepeats(2, 9), {0x04, 1}, shortCopy({}, 10, 511)}),
       join({Bytes(510, 9), {1}, Bytes(10, 9)})},
      {"middle copy", join({{0x10, 1, 2, 3, 4}, middleCopy(6, 4)}), {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}},
      {"middle copy, farthest",
       join({{0x04, 1}, fullRepeats(16, 0), {0x00, 14, 0}, middleCopy(3, 4095)}),
       join({{1}, Bytes(4094, 0), {1, 0, 0}})},
      {"long copy, length not biased",
       join({{0x08, 1, 2}, longCopy({}, 5, 2)}),
       {1, 2, 1, 2, 1, 2, 1}},
      {"long copy, literal bytes first",
       join({{0x04, 7}, longCopy({1, 2, 3}, 4, 4)}),
       {7, 1, 2, 3, 7, 1, 2, 3}},
      {"long copy of nothing carries literal bytes", longCopy(Bytes(15, 4), 0, 0), Bytes(15, 4)},
      {"long copy, longest", join({{0x04, 3}, longCopy({}, 63, 1)}), Bytes(64, 3)},
  };
  for (const auto& c : cases) {
    const Unpacked u = unpack(join({c.packets, kEnd}));
    EXPECT_EQ(u.result.defect, "") << c.name;
    EXPECT_EQ(u.bytes, c.expected) << c.name;
    // The marker's offset equals the length of the packets before it, which shows that none was
    // read too long or too short.
    EXPECT_EQ(u.result.endMarker, c.packets.size()) << c.name;
  }
}

TEST(UnpackPlaneTest, RefusesWhatNoPlaneCanHold) {
  const Bytes fullPlane = packPlane(Bytes(kPlaneBytes, 1));
  // Without the two-byte end marker, whatever is joined behind starts with the plane at exactly
  // 38400 bytes.
  const Bytes full(fullPlane.begin(), fullPlane.end() - 2);
  // A copy's own literal bytes count before its distance is judged: one byte and two more make 3
  // decoded, so 4 back is still too far.
  const struct {
    const char* name;
    Bytes packets;
    // Where the faulty packet starts, not where the fault shows: behind the two bytes of {0x04, 1}
    // it is 2.
    std::size_t offset;
    // Literal bytes are measured against the plane before the copy they precede: on a full plane
    // one literal byte gives 38401, while a copy of 3 without any gives 38403.
    std::string what;
  } cases[] = {
      {"copy first", shortCopy({}, 3, 1), 0,
       "copy from 1 byte back reaches before the start of the plane (0 bytes decoded)"},
      {"copy beyond what its literal bytes gave", join({{0x04, 1}, longCopy({2, 3}, 3, 4)}), 2,
       "copy from 4 bytes back reaches before the start of the plane (3 bytes decoded)"},
      {"middle copy too far back", join({{0x00, 0xFF, 0}, middleCopy(3, 256)}), 3,
       "copy from 256 bytes back reaches before the start of the plane (255 bytes decoded)"},
      {"distance 0", join({{0x04, 1}, middleCopy(3, 0)}), 2,
       "copy distance 0 names no byte (1 is the byte decoded last)"},
      {"short token cut", {0x04, 1, 0x01}, 2, "short copy packet cut off by the end of the file"},
      {"middle token cut", {0x04, 1, 0x02}, 2, "middle copy packet cut off by the end of the file"},
      {"long token cut",
       {0x04, 1, 0x03, 0x00},
       2,
       "long copy packet cut off by the end of the file"},
      {"literal bytes of a copy cut", withoutLast(join({{0x04, 1}, longCopy({1, 2, 3}, 3, 1)})), 2,
       "long copy packet with 3 literal bytes cut off by the end of the file (2 present)"},
      {"copy past the plane's end", join({full, shortCopy({}, 3, 1)}), full.size(),
       "the plane decodes to more than 38400 bytes (this packet would end at byte 38403)"},
      {"literal bytes of a copy past the plane's end", join({full, shortCopy({1}, 3, 1)}),
       full.size(),
       "the plane decodes to more than 38400 bytes (this packet would end at byte 38401)"},
  };
  for (const auto& c : cases) {
    // A cut packet has nothing behind it; the others end as a plane would.
    const bool cut = c.what.find("cut off") != std::string::npos;
    // An end marker joined to a cut packet would supply the bytes it lacks and hide the cut.
    const Unpacked u = unpack(cut ? c.packets : join({c.packets, kEnd}));
    EXPECT_EQ(u.result.defect, c.what) << c.name;
    EXPECT_EQ(u.result.defectAt, c.offset) << c.name;
  }
}

// Planes with patterns at every distance the tokens reach, runs, and noise.
Bytes generatedPlane(std::mt19937& random) {
  Bytes bytes;
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> span(1, 80);
  std::uniform_int_distribution<std::size_t> back(1, 4095);
  while (bytes.size() < kPlaneBytes) {
    const std::size_t n = span(random);
    switch (pick(random)) {
      case 0:
        bytes.insert(bytes.end(), n * 3, static_cast<std::uint8_t>(byte(random)));
        break;
      case 1:
      case 2: {
        // While the plane is empty the distance comes out as 0 and the loop is skipped; it would
        // otherwise read bytes[bytes.size()], past the end.
        const std::size_t distance = std::min(back(random), bytes.size());
        for (std::size_t k = 0; k < n && distance > 0; ++k) {
          bytes.push_back(bytes[bytes.size() - distance]);
        }
        break;
      }
      case 3: {
        // Short stretches close by, for the two-byte tokens.
        const std::size_t distance = std::min<std::size_t>(1 + n % 9, bytes.size());
        for (std::size_t k = 0; k < 3 + n % 4 && distance > 0; ++k) {
          bytes.push_back(bytes[bytes.size() - distance]);
        }
        bytes.push_back(static_cast<std::uint8_t>(byte(random)));
        break;
      }
      default:
        for (std::size_t k = 0; k < n % 20; ++k) {
          bytes.push_back(static_cast<std::uint8_t>(byte(random)));
        }
    }
  }
  // Trims the overshoot of the last step, at most 239 bytes when a run of 240 starts one byte
  // before the end.
  bytes.resize(kPlaneBytes);
  return bytes;
}

TEST(UnpackPlaneTest, ReadsBackEveryPackedPlane) {
  std::mt19937 random(24);
  PackCounts counts;
  for (int round = 0; round < 30; ++round) {
    const Bytes bytes = generatedPlane(random);
    const Bytes packed = packPlane(bytes, &counts);
    const Unpacked u = unpack(packed);
    ASSERT_EQ(u.result.defect, "") << round;
    ASSERT_EQ(u.bytes, bytes) << round;
    EXPECT_EQ(u.result.endMarker + 2, packed.size()) << round;
  }
  // Without these checks a change to the generator or the packer could leave a packet kind
  // untested unnoticed.
  EXPECT_GT(counts.literal, 0U);
  EXPECT_GT(counts.repeat, 0U);
  EXPECT_GT(counts.shortCopy, 0U);
  EXPECT_GT(counts.middleCopy, 0U);
  EXPECT_GT(counts.longCopy, 0U);
}

// A logo of four generated planes packed with every kind, in a few kilobytes.
std::unique_ptr<LogoPlanes> generatedScreen(std::mt19937& random) {
  auto planes = std::make_unique<LogoPlanes>();
  for (auto& plane : planes->planes) {
    const Bytes bytes = generatedPlane(random);
    for (std::size_t k = 0; k < kPlaneBytes; ++k) setPlaneByte(plane, k, bytes[k]);
  }
  return planes;
}

TEST(UnpackPlaneTest, LogosOfEveryKindReadBackWhole) {
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    const auto planes = generatedScreen(random);
    const Bytes file = packedLogo(*planes);
    auto read = std::make_unique<LogoPlanes>();
    InputDefect defect;
    ASSERT_TRUE(readBootLogo(file.data(), file.size(), *read, defect)) << describeDefect(defect);
    EXPECT_TRUE(read->planes == planes->planes) << round;
  }
}

// What the writer makes reads the same whichever way it is packed.
TEST(UnpackPlaneTest, WritersOutputPackedAgainReadsTheSame) {
  auto planes = std::make_unique<LogoPlanes>();
  for (std::size_t n = 0; n < 4; ++n) {
    for (std::size_t w = 0; w < kPlaneWords; w += 1 + n) {
      planes->planes[n][w] = static_cast<std::uint16_t>((w / 40) % 7 == 0 ? 0xF00F : w % 5);
    }
  }
  const Bytes ours = encodeBootLogo(*planes);
  const Bytes theirs = packedLogo(*planes);
  auto fromOurs = std::make_unique<LogoPlanes>();
  auto fromTheirs = std::make_unique<LogoPlanes>();
  InputDefect defect;
  ASSERT_TRUE(readBootLogo(ours.data(), ours.size(), *fromOurs, defect)) << describeDefect(defect);
  ASSERT_TRUE(readBootLogo(theirs.data(), theirs.size(), *fromTheirs, defect))
      << describeDefect(defect);
  EXPECT_TRUE(fromOurs->planes == fromTheirs->planes);
  // The sizes differ, so the comparison above was between two different encodings of the screen.
  EXPECT_LT(theirs.size(), ours.size());
}

// A screen of mostly background with a small picture whose lines repeat each other shifted, and
// a motif repeated far apart: every packet kind in under 4 KiB of logo.
std::unique_ptr<LogoPlanes> smallScreen() {
  auto planes = std::make_unique<LogoPlanes>();
  std::mt19937 random(100);
  for (std::size_t n = 0; n < 4; ++n) {
    Bytes bytes(kPlaneBytes, 0);
    const std::size_t top = 120 + 30 * n;
    const std::size_t left = 20 + 3 * n;
    for (std::size_t c = 0; c < 24; ++c)
      bytes[top * 80 + left + c] = static_cast<std::uint8_t>(random() % 3);
    for (std::size_t r = 1; r < 40; ++r) {
      for (std::size_t c = 0; c < 24; ++c) {
        bytes[(top + r) * 80 + left + c] = bytes[(top + r - 1) * 80 + left + (c + r / 8 % 3) % 24];
      }
      if (r % 7 == 0) bytes[(top + r) * 80 + left + 5] ^= static_cast<std::uint8_t>(random());
    }
    for (std::size_t k = 0; k < 6; ++k) {
      // Motifs 700 bytes apart are out of a short copy's reach of 511 but within a middle copy's
      // 4095. The last one ends before 30000 + 3500 + 111 + 4 = 33615, inside the plane.
      const std::size_t at = 30000 + 700 * k + 37 * n;
      const Bytes motif = {0x5A, 0xA5, static_cast<std::uint8_t>(0x3C + n),
                           static_cast<std::uint8_t>(1 + 17 * k)};
      std::copy(motif.begin(), motif.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (std::size_t k = 0; k < kPlaneBytes; ++k) setPlaneByte(planes->planes[n], k, bytes[k]);
  }
  return planes;
}

// Cut or damaged, a packed logo is read or refused with a defect inside the file, nothing else.
TEST(UnpackPlaneTest, CutOrDamagedLogosEndReadOrRefused) {
  PackCounts counts;
  const Bytes file = packedLogo(*smallScreen(), &counts);
  // The product is zero as soon as one of the three counts is.
  ASSERT_GT(counts.middleCopy * counts.shortCopy * counts.longCopy, 0U);
  auto read = std::make_unique<LogoPlanes>();
  auto check = [&](const Bytes& bytes, std::size_t size, const std::string& what) {
    InputDefect defect;
    if (readBootLogo(bytes.data(), size, *read, defect)) return;
    EXPECT_FALSE(defect.what.empty()) << what;
    EXPECT_LE(defect.position, size) << what;
    EXPECT_GE(defect.plane, InputDefect::kNoPlane) << what;
    EXPECT_LT(defect.plane, 4) << what;
  };
  for (std::size_t size = 0; size < file.size(); ++size) {
    check(file, size, "prefix " + std::to_string(size));
  }
  std::mt19937 random(11);
  // Both bounds are inclusive, so the last byte can be hit too; the first kDirectoryBytes bytes
  // stay as they are.
  std::uniform_int_distribution<std::size_t> at(kDirectoryBytes, file.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int flip = 0; flip < 400; ++flip) {
    Bytes damaged = file;
    const std::size_t k = at(random);
    // The new value may equal the old one and leave the file whole, which check accepts as a
    // successful read.
    damaged[k] = static_cast<std::uint8_t>(value(random));
    check(damaged, damaged.size(), "byte " + std::to_string(k));
  }
}

}  // namespace
