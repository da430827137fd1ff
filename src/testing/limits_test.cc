// The converter at its limits, run as a user runs it: the largest legal picture converts, files
// whose headers claim huge sizes end in their status, and no run writes anything but its own
// output files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/bmp_fixture.h"
#include "testing/run_program.h"

namespace {

void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) file[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

TEST(Limits, LargestPictureWritesOnlyItsOutputs) {
  BmpSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.indices.resize(640 * 480);
  for (std::size_t k = 0; k < spec.indices.size(); ++k) {
    spec.indices[k] = static_cast<std::uint8_t>(k * 7 % 251);
  }
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> entries;
  } kCases[] = {
      {{}, {"big.bmp", "big.lgo"}},
      {{"/F", "/B15"}, {"big.bmp", "big.lgo"}},
      {{"/M"}, {"big.bmp", "big.vr0", "big.vr1", "big.vr2", "big.vr3"}},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("big.bmp"), makeBmp(spec)));
    std::vector<std::string> args = {"big"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramResult r = runProgram(TARNWICK_BINARY, args, dir.path());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(dir.entries(), c.entries);
  }
}

TEST(Limits, HugeHeaderClaimsEndInTheirStatusAndWriteNothing) {
  const std::vector<std::uint8_t> good = makeBmp(BmpSpec{});
  const struct {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int status;  // as the shell sees it
  } kCases[] = {
      {"width", 18, 0xFFFFFFFF, 1007 & 0xFF},
      {"height", 22, 0xFFFFFFFF, 1007 & 0xFF},
      {"header size", 14, 0xFFFFFFF0, 0xFF},
      {"data offset", 10, 0xFFFFFFFF, 0xFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::uint8_t> file = good;
    put32(file, c.at, c.value);
    ASSERT_TRUE(writeFile(dir.file("huge.bmp"), file));
    const ProgramResult r = runProgram(TARNWICK_BINARY, {"huge"}, dir.path());
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"huge.bmp"});
  }
}

}  // namespace
