/*
 * Compares the encoder's output with packet streams put together by hand from small helpers for
 * literals, repeats and the end marker. A table covers the run lengths at which the encoder
 * changes its choice, and random planes are encoded and decoded again to cover mixtures the table
 * lacks. Further tests check the byte order within plane words, the packet stream's block handling
 * and the in-place 32-bit write.
 */
#include "formats/plane_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testing/logo_bytes.h"
#include "testing/plane_decoder.h"

namespace {

Bytes copies(std::size_t n, std::uint8_t v) {
  return Bytes(n, v);
}

// n bytes, each differing from its neighbours.
Bytes alternating(std::size_t n) {
  Bytes out;
  // Gives 1, 2, 1, 2 and so on, so no run is longer than one byte and the encoder must send it all
  // as literals.
  for (std::size_t k = 0; k < n; ++k) out.push_back(static_cast<std::uint8_t>(k % 2 + 1));
  return out;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// The header is four times the length, so data may hold at most 63 bytes (header 252); 64 would
// wrap to 0, which starts a repeat packet or the end marker.
Bytes literal(const Bytes& data) {
  return join({{static_cast<std::uint8_t>(4 * data.size())}, data});
}

Bytes repeat(std::uint8_t n, std::uint8_t v) {
  return {0x00, n, v};
}

// Looks like a repeat packet with count 0, which no real repeat has, since those count from 4 to
// 255.
const Bytes kEnd = {0x00, 0x00};

// Takes bytes in display order, left to right, and needs at least kPlaneBytes of them.
Plane planeOf(const Bytes& display) {
  Plane plane{};
  for (std::size_t k = 0; k < kPlaneBytes; ++k) setPlaneByte(plane, k, display[k]);
  return plane;
}

// A whole 38400-byte plane of one value: 150 full runs and one of 150.
Bytes uniformPlaneEncoding(std::uint8_t v) {
  Bytes out;
  // 150 packets of 255 cover 38250 bytes, which leaves 150 for the last packet.
  for (int k = 0; k < 150; ++k) out = join({out, repeat(255, v)});
  return join({out, repeat(150, v), kEnd});
}

struct EncodeCase {
  std::string name;
  Bytes input;
  Bytes expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << c.name;
}

class EncodeBytesTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeBytesTest, GivesThePacketStream) {
  const EncodeCase& c = GetParam();
  Bytes out = {0xEE};  // output is appended behind what is there
  const std::size_t written = encodeBytes(c.input.data(), c.input.size(), out);
  EXPECT_EQ(written, c.expected.size());
  // Skips the 0xEE put there beforehand; the returned count must leave it out as well.
  EXPECT_EQ(Bytes(out.begin() + 1, out.end()), c.expected);
}

// The cases sit around the limits 4, 63 and 255. A run of 256 leaves one byte after its full
// packet, too short to repeat, so it joins the following 9 in the literal {5, 9}; a run of 300
// leaves 45, which gets a repeat packet of its own. A hundred distinct bytes split into literals
// of 63 and 37.
INSTANTIATE_TEST_SUITE_P(
    Packets, EncodeBytesTest,
    testing::Values(
        EncodeCase{"AllZeroPlane", copies(kPlaneBytes, 0x00), uniformPlaneEncoding(0x00)},
        EncodeCase{"AllOnesPlane", copies(kPlaneBytes, 0xFF), uniformPlaneEncoding(0xFF)},
        EncodeCase{
            "LiteralThenRun", {1, 2, 3, 3, 3, 3, 3}, join({literal({1, 2}), repeat(5, 3), kEnd})},
        EncodeCase{"ShortRunsTravelAsLiterals", {7, 7, 8}, join({literal({7, 7, 8}), kEnd})},
        EncodeCase{"ThreeCopiesStayLiteral", {4, 4, 4}, join({literal({4, 4, 4}), kEnd})},
        EncodeCase{"FourCopiesRepeat", {4, 4, 4, 4}, join({repeat(4, 4), kEnd})},
        EncodeCase{"HundredDistinctBytes", alternating(100),
                   join({literal(slice(alternating(100), 0, 63)),
                         literal(slice(alternating(100), 63, 100)), kEnd})},
        // The buffer is flushed the moment it holds 63, even in the middle of a short run.
        EncodeCase{"FlushInsideShortRun", join({alternating(62), {7, 7, 8}}),
                   join({literal(join({alternating(62), {7}})), literal({7, 8}), kEnd})},
        EncodeCase{"CopyAfterFullRunStartsOwnRun", join({copies(256, 5), {9}}),
                   join({repeat(255, 5), literal({5, 9}), kEnd})},
        EncodeCase{"LongRunSplits", join({copies(300, 5), {9}}),
                   join({repeat(255, 5), repeat(45, 5), literal({9}), kEnd})},
        EncodeCase{"ExactlyOneFullRun", copies(255, 5), join({repeat(255, 5), kEnd})},
        EncodeCase{"FullRunAtTheEnd", join({{1, 2}, copies(255, 6)}),
                   join({literal({1, 2}), repeat(255, 6), kEnd})},
        EncodeCase{"TwoAfterFullRun", copies(257, 5),
                   join({repeat(255, 5), literal({5, 5}), kEnd})},
        EncodeCase{"SingleByte", {42}, join({literal({42}), kEnd})},
        EncodeCase{"Nothing", {}, kEnd}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

// A plane ending in a run of 255 stops there; run under AddressSanitizer this also shows that no
// byte beyond the plane is read.
TEST(EncodePlaneTest, PlaneEndingInFullRun) {
  // The alternating part holds only 1 and 2, so the closing run is exactly 255 long and needs one
  // full packet with nothing left over.
  const Plane plane = planeOf(join({alternating(kPlaneBytes - 255), copies(255, 0xAA)}));
  Bytes out;
  const std::size_t written = encodePlane(plane, out);
  ASSERT_EQ(written, out.size());
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(Bytes(out.end() - 5, out.end()), join({repeat(255, 0xAA), kEnd}));
}

TEST(EncodePlaneTest, ReadsHighByteOfEachWordFirst) {
  Plane plane{};
  plane[0] = 0xFF00;
  Bytes out;
  encodePlane(plane, out);
  ASSERT_GE(out.size(), 2u);
  // The high byte 0xFF comes first and stands alone before a long run of zeros, so the stream
  // opens with 04 FF. Swapped bytes would put a zero into that literal.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 2), literal({0xFF}));
}

// Runs of every length class, including those around the 4 and 255 thresholds, over a few values
// so that neighbouring runs often join.
Bytes randomDisplayBytes(std::mt19937& random) {
  const std::vector<std::uint8_t> values = {0x00, 0xFF, 0x55, 0x80};
  const std::vector<std::pair<std::size_t, std::size_t>> lengths = {
      {1, 3}, {1, 1}, {4, 8}, {60, 70}, {250, 260}, {505, 515}, {1, 1000}};
  std::uniform_int_distribution<std::size_t> pickLength(0, lengths.size() - 1);
  // The upper bound is inclusive and one past the last index: that extra choice, one in five,
  // means random bytes instead of a run.
  std::uniform_int_distribution<int> pickValue(0, static_cast<int>(values.size()));
  std::uniform_int_distribution<int> anyByte(0, 255);
  Bytes display;
  while (display.size() < kPlaneBytes) {
    const auto& range = lengths[pickLength(random)];
    const std::size_t length =
        std::uniform_int_distribution<std::size_t>(range.first, range.second)(random);
    const int choice = pickValue(random);
    if (choice == static_cast<int>(values.size())) {
      for (std::size_t k = 0; k < length; ++k)
        display.push_back(static_cast<std::uint8_t>(anyByte(random)));
    } else {
      display.insert(display.end(), length, values[static_cast<std::size_t>(choice)]);
    }
  }
  // The last piece may overshoot the plane, so the surplus is cut off, which can also shorten the
  // final run.
  display.resize(kPlaneBytes);
  return display;
}

TEST(EncodePlaneTest, RandomPlanesDecodeToTheirBytes) {
  // A fixed seed repeats the same planes on every run with the same standard library, so a
  // reported round can be reproduced.
  std::mt19937 random(20240611);
  for (int round = 0; round < 200; ++round) {
    const Bytes display = randomDisplayBytes(random);
    const Plane plane = planeOf(display);
    Bytes out;
    const std::size_t written = encodePlane(plane, out);
    ASSERT_EQ(written, out.size()) << "round " << round;
    const DecodedPlane decoded = decodePlane(out.data(), out.size());
    ASSERT_EQ(decoded.error, "") << "round " << round;
    // The decoder must stop exactly at the end of the output, so nothing may follow the end
    // marker.
    EXPECT_EQ(decoded.consumed, out.size()) << "round " << round;
    ASSERT_EQ(decoded.bytes, display) << "round " << round;
  }
}

// Packets are appended behind what the buffer holds, also when they outgrow the stream's block.
TEST(PacketStreamTest, EmitsPacketsInOrder) {
  Bytes out = {0xEE};
  Bytes expected = out;
  {
    // The inner scope matters: packets still in the block reach `out` only when the stream is
    // destroyed, so the comparison must come after it.
    PacketStream stream(out);
    const Bytes bytes = alternating(63);
    // Each round adds 64 + 3 = 67 bytes. After 61 rounds 4087 of the block's 4096 are used, so the
    // next literal does not fit and forces a flush with 9 bytes unused; these must not show up in
    // the output.
    for (int k = 0; k < 100; ++k) {
      EXPECT_EQ(emitLiteral(stream, bytes.data(), 63), 64u);
      EXPECT_EQ(emitRepeat(stream, 255, static_cast<std::uint8_t>(k)), 3u);
      expected = join({expected, literal(bytes), repeat(255, static_cast<std::uint8_t>(k))});
    }
    EXPECT_EQ(emitLiteral(stream, bytes.data(), 1), 2u);
    expected = join({expected, literal({bytes[0]})});
  }
  EXPECT_EQ(out, expected);
}

TEST(WriteU32Test, WritesLowestByteFirstInPlace) {
  Bytes out(6, 0xEE);
  EXPECT_EQ(writeU32(out, 1, 0x12345678u), 0);
  EXPECT_EQ(out, (Bytes{0xEE, 0x78, 0x56, 0x34, 0x12, 0xEE}));
  // Offset 3 leaves three of the six bytes, one too few, so the call must fail without a partial
  // write.
  EXPECT_EQ(writeU32(out, 3, 1), -1);
  EXPECT_EQ(out, (Bytes{0xEE, 0x78, 0x56, 0x34, 0x12, 0xEE}));
}

}  // namespace
