/*
 * Exercises the directory split, the exclusive open and the all-or-none write, the last two on
 * real files in a TempDir made by each test. The write tests compare the directory listing as well
 * as file contents, because a temporary left behind would show only in the listing.
 */
#include "writers/output_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testing/bmp_fixture.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "writers/platform_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DirectoryPrefixTest, KeepsTextUpToTheLastSlash) {
  // The prefix ends just after the last slash, so "a/b/c.vr0" gives "a/b/"; a backslash counts as
  // part of the name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"logo.lgo", ""},      {"out/logo.lgo", "out/"}, {"/logo.lgo", "/"},
      {"a/b/c.vr0", "a/b/"}, {"back\\slash.lgo", ""},  {".lgo", ""},
  };
  for (const auto& [name, prefix] : cases) EXPECT_EQ(directoryPrefix(name), prefix) << name;
}

TEST(OpenNewFileTest, WritesBytesUnchangedAndRefusesAnExistingName) {
  TempDir dir;
  const std::string name = dir.file("new.tmp");
  std::FILE* file = openNewFile(name.c_str());
  ASSERT_NE(file, nullptr);
  // Text mode on Windows would turn '\n' into "\r\n" and could take 0x1A for the end of the file,
  // so these bytes show that the open is binary.
  const Bytes bytes = {'a', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(openNewFile(name.c_str()), nullptr);
  EXPECT_EQ(readFile(name), bytes);
}

TEST(WriteOutputFilesTest, WritesEveryFileExactly) {
  TempDir dir;
  // Covers bytes that text mode would alter, an empty file that must still be created, and 70000
  // bytes.
  const std::vector<OutputFile> files = {{dir.file("a"), {0x0D, 0x0A, 0x1A, 0x00}},
                                         {dir.file("b"), {}},
                                         {dir.file("c"), Bytes(70000, 3)}};
  EXPECT_TRUE(writeOutputFiles(files));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "b", "c"}));
  for (const OutputFile& f : files) EXPECT_EQ(readFile(f.name), f.bytes) << f.name;
}

// The first file's temporary is complete when the second cannot be created; it must go too.
TEST(WriteOutputFilesTest, LaterFailureRemovesEarlierTemporaries) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("a"), {1, 2, 3}));
  testing::internal::CaptureStderr();
  // The directory "absent" does not exist, so no temporary can be created there for the second
  // file.
  EXPECT_FALSE(writeOutputFiles({{dir.file("a"), {9}}, {dir.file("absent/b"), {9}}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing output file " + dir.file("absent/b") + ": " +
                std::make_error_code(std::errc::no_such_file_or_directory).message() + "\n");
  // "a" keeps its old bytes 1, 2, 3 rather than 9, so no rename may happen before all temporaries
  // are complete.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a"});
  EXPECT_EQ(readFile(dir.file("a")), (Bytes{1, 2, 3}));
}

TEST(WriteOutputFilesTest, TemporariesOfOthersAreLeftAlone) {
  TempDir dir;
  // Names a run of ours could pick; none of them may be disturbed.
  for (int k = 0; k < 20; ++k) {
    ASSERT_TRUE(writeFile(dir.file(".tarnwick-" + std::to_string(k) + ".tmp"), {7}));
  }
  EXPECT_TRUE(writeOutputFiles({{dir.file("a"), {1}}}));
  // The 20 planted files plus "a" make 21; a higher count would mean the run left a temporary of
  // its own.
  EXPECT_EQ(dir.entries().size(), 21u);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(readFile(dir.file(".tarnwick-" + std::to_string(k) + ".tmp")), Bytes{7});
  }
}

}  // namespace
