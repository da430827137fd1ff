// The programs at their limits, run as a user runs them: the largest legal picture converts, files
// whose headers claim huge sizes end in their status, no run writes anything but its own output
// files, and none holds more than a few megabytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "byte_order.h"
#include "testing/bmp_fixture.h"
#include "testing/decoder_test_util.h"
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

// Runs `program` as runProgram does, under the shell's `ulimit` with `limit` (say "-v 1024").
ProgramResult runWithLimit(const std::string& limit, const std::string& program,
                           const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> shellArgs = {"-c", "ulimit " + limit + " && exec \"$0\" \"$@\"",
                                        program};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return runProgram("/bin/sh", shellArgs, dir);
}

// With its address space capped, so that any larger allocation fails.
ProgramResult runWithinLimit(const std::string& program, const std::vector<std::string>& args,
                             const std::string& dir) {
  return runWithLimit("-v " + std::to_string(kAddressSpaceKiB), program, args, dir);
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
  const std::vector<std::uint8_t> good = makeBmp(BmpRecipe{});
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

#ifdef TARNWICK_HAVE_PNG
// Text a picture carries is skipped unread: chunks that would inflate to 96 MB take no room.
// (libpng drops what it cannot hold, so only the program's peak resident size tells.)
TEST(Limits, PictureTextIsSkippedUnread) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers map far more than the programs need";
  const std::string time = "/usr/bin/time";
  if (!std::filesystem::exists(time)) GTEST_SKIP() << "no " << time << " to measure with";
  TempDir dir;
  {
    PngRecipe recipe;
    recipe.samples = {90};
    recipe.compressedTexts = {std::string(8'000'000, 'a')};
    Bytes file = makePng(recipe);
    const std::string type = "zTXt";
    const auto at = static_cast<std::size_t>(
        std::search(file.begin(), file.end(), type.begin(), type.end()) - file.begin() - 4);
    ASSERT_LT(at, file.size());
    const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                               std::size_t{file[at + 2]} << 8 | file[at + 3];
    const Bytes chunk(file.begin() + static_cast<long>(at),
                      file.begin() + static_cast<long>(at + 12 + length));
    for (int i = 0; i < 11; ++i) {
      file.insert(file.begin() + static_cast<long>(at), chunk.begin(), chunk.end());
    }
    ASSERT_TRUE(writeFile(dir.file("text.png"), file));
  }
  // The program's peak resident size in KiB, as the last line on standard error.
  const ProgramResult r =
      runProgram(time, {"-f", "%M", TARNWICK_PREPARE_BINARY, "text.png", "out.bmp"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t line = r.err.find_last_of('\n', r.err.size() - 2);
  const long peakKiB = std::stol(r.err.substr(line == std::string::npos ? 0 : line + 1));
  EXPECT_LT(peakKiB, 64 * 1024);
}
#endif

const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

// Outputs that exist before the runs below, each holding kOld.
const char* const kOldOutputs[] = {"big.lgo", "big.vr0", "big.vr1",
                                   "big.vr2", "big.vr3", "out.bmp"};

struct LimitedRun {
  const char* program;
  std::vector<std::string> args;
  std::vector<std::string> outputs;
  int failure;  // the status of a run that hits the limit, as the shell sees it
  std::string message;
  // Address space enough for the run, and the steps the sweep up to it takes.
  int addressSpaceKiB = kAddressSpaceKiB;
  int stepKiB = 64;
};

// A picture and a logo to read, and every output already there.
void prepareLimitedRuns(const TempDir& dir) {
  ASSERT_TRUE(writeFile(dir.file("big.bmp"), largestPicture()));
  ASSERT_EQ(runProgram(TARNWICK_BINARY, {"big"}, dir.path()).status, 0);
  std::filesystem::rename(dir.file("big.lgo"), dir.file("view.lgo"));
  for (const char* name : kOldOutputs) ASSERT_TRUE(writeFile(dir.file(name), kOld));
}

// After a failed run every output still holds kOld; after a good one the run's outputs do not.
// Either way nothing else is left behind, and the old contents are back for the next run.
void expectOutputsAllOrNothing(const TempDir& dir, const LimitedRun& run, bool written) {
  for (const std::string& name : run.outputs) {
    EXPECT_EQ(readFile(dir.file(name)) == kOld, !written) << name;
    ASSERT_TRUE(writeFile(dir.file(name), kOld));
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.bmp", "big.lgo", "big.vr0", "big.vr1",
                                                     "big.vr2", "big.vr3", "out.bmp", "view.lgo"}));
}

const std::string kTarnwickFailure = "Exiting with errors.\n";

std::vector<LimitedRun> limitedRuns(int tarnwickStatus, const std::string& tarnwickMessage,
                                    int previewStatus, const std::string& previewMessage,
                                    int prepareStatus, const std::string& prepareMessage) {
  return {
      {TARNWICK_BINARY, {"big"}, {"big.lgo"}, tarnwickStatus, tarnwickMessage},
      {TARNWICK_BINARY,
       {"big", "/M"},
       {"big.vr0", "big.vr1", "big.vr2", "big.vr3"},
       tarnwickStatus,
       tarnwickMessage},
      {TARNWICK_PREVIEW_BINARY,
       {"view.lgo", "out.bmp"},
       {"out.bmp"},
       previewStatus,
       previewMessage},
      // Its decoding thread and the colour reduction's planes need more room; coarser steps
      // keep the sweep short.
      {TARNWICK_PREPARE_BINARY,
       {"big.bmp", "out.bmp"},
       {"out.bmp"},
       prepareStatus,
       prepareMessage,
       48 * 1024,
       1024},
  };
}

// A file-size limit (as some systems report a full quota) is an ordinary write failure.
TEST(Limits, FileSizeLimitIsAWriteFailure) {
  TempDir dir;
  prepareLimitedRuns(dir);
  const std::vector<LimitedRun> runs = limitedRuns(3, "", 3, "", 3, "");
  const std::string reason = std::make_error_code(std::errc::file_too_large).message();
  const char* const firstOutput[] = {"big.lgo", "big.vr0", "out.bmp", "out.bmp"};
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const LimitedRun& run = runs[k];
    SCOPED_TRACE(run.args.back());
    const ProgramResult r = runWithLimit("-f 8", run.program, run.args, dir.path());
    EXPECT_EQ(r.status, run.failure) << r.out << r.err;
    EXPECT_EQ(r.err,
              "Error writing output file " + std::string(firstOutput[k]) + ": " + reason + "\n");
    expectOutputsAllOrNothing(dir, run, false);
  }
}

// Address-space limits from too little to start the C library up to enough for each run: every
// run either succeeds or ends in its out-of-memory status and message, with every output as it
// was; none is aborted by an uncaught exception.
TEST(Limits, RunningOutOfMemoryIsReportedAndChangesNothing) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers map far more than the programs need";
  TempDir dir;
  prepareLimitedRuns(dir);
  const std::vector<LimitedRun> runs =
      limitedRuns(1001 & 0xFF, "Error: Ran out of memory!\n" + kTarnwickFailure, 5,
                  "Error: Ran out of memory!\n", 5, "Error: Ran out of memory!\n");
  constexpr int kCoarseStepKiB = 256;
  constexpr int kGoodInARow = 4;
  for (const LimitedRun& run : runs) {
    SCOPED_TRACE(run.args.back());
    const auto runAt = [&](int limit) {
      return runWithLimit("-v " + std::to_string(limit), run.program, run.args, dir.path());
    };
    // Below some limit the dynamic loader cannot map the C library (status 127) or the stack
    // (a crash) and the program never starts; from there on it must never crash.
    const auto starts = [](const ProgramResult& r) {
      return r.status != 127 && r.status != 128 + SIGSEGV;
    };
    int limit = 1024;
    while (limit < run.addressSpaceKiB && !starts(runAt(limit + kCoarseStepKiB))) {
      limit += kCoarseStepKiB;
    }
    int outOfMemory = 0;
    int goodInARow = 0;
    bool started = false;
    for (; goodInARow < kGoodInARow && limit <= run.addressSpaceKiB; limit += run.stepKiB) {
      SCOPED_TRACE(limit);
      const ProgramResult r = runAt(limit);
      started = started || starts(r);
      if (!started) continue;
      goodInARow = r.status == 0 ? goodInARow + 1 : 0;
      if (r.status != 0) {
        ++outOfMemory;
        EXPECT_EQ(r.status, run.failure) << r.out << r.err;
        const std::string& text = run.program == std::string(TARNWICK_BINARY) ? r.out : r.err;
        ASSERT_GE(text.size(), run.message.size()) << text;
        EXPECT_EQ(text.substr(text.size() - run.message.size()), run.message);
      }
      expectOutputsAllOrNothing(dir, run, r.status == 0);
    }
    EXPECT_EQ(goodInARow, kGoodInARow);
    EXPECT_GT(outOfMemory, 0);
  }
}

}  // namespace
