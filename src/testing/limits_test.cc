// The programs at their limits, run as a user runs them: the largest legal picture converts, files
// whose headers claim huge sizes end in their status, no run writes anything but its own output
// files, and none holds more than a few megabytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_order.h"
#include "testing/bmp_fixture.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Address space a program may map: the C++ runtime takes about 6 MiB of it, the rest is room for
// pictures, planes and outputs of a few megabytes.
constexpr int kAddressSpaceKiB = 16 * 1024;

// Runs `program` as runProgram does, with its address space capped, so that any larger
// allocation fails and the program ends with another status.
ProgramResult runWithinLimit(const std::string& program, const std::vector<std::string>& args,
                             const std::string& dir) {
  std::vector<std::string> shellArgs = {
      "-c", "ulimit -v " + std::to_string(kAddressSpaceKiB) + " && exec \"$0\" \"$@\"", program};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return runProgram("/bin/sh", shellArgs, dir);
}

TEST(Limits, LargestPictureWritesOnlyItsOutputs) {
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
    ASSERT_TRUE(writeFile(dir.file("big.bmp"), largestPicture()));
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
    storeU32(file, c.at, c.value);
    ASSERT_TRUE(writeFile(dir.file("huge.bmp"), file));
    const ProgramResult r = runProgram(TARNWICK_BINARY, {"huge"}, dir.path());
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"huge.bmp"});
  }
}

TEST(Limits, ProgramsNeedNoMoreThanAFewMegabytes) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers map far more than the programs need";
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("big.bmp"), largestPicture()));
  std::filesystem::copy_file(dir.file("big.bmp"), dir.file("dump.bmp"));
  // Files far larger than any legal input: a good bitmap with 64 MiB behind it (sparse where the
  // file system allows) is read no further than its rows; a logo of that size is refused.
  std::filesystem::copy_file(dir.file("big.bmp"), dir.file("long.bmp"));
  std::filesystem::resize_file(dir.file("long.bmp"), 64u << 20);
  const struct {
    const char* program;
    std::vector<std::string> args;
    int status;
  } kRuns[] = {
      {TARNWICK_BINARY, {"big", "/F"}, 0},
      {TARNWICK_BINARY, {"dump", "/M"}, 0},
      {TARNWICK_BINARY, {"long"}, 0},
      {TARNWICK_PREVIEW_BINARY, {"big.lgo"}, 0},
      {TARNWICK_PREVIEW_BINARY, {"dump.vr2"}, 0},
      {TARNWICK_PREVIEW_BINARY, {"huge.lgo"}, 4},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.args[0]);
    if (run.args[0] == "huge.lgo") {
      std::filesystem::copy_file(dir.file("big.lgo"), dir.file("huge.lgo"));
      std::filesystem::resize_file(dir.file("huge.lgo"), 64u << 20);
    }
    const ProgramResult r = runWithinLimit(run.program, run.args, dir.path());
    EXPECT_EQ(r.status, run.status) << r.out << r.err;
  }
}

}  // namespace
