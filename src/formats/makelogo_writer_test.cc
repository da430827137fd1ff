/*
 * Writes marked planes into a temporary directory and compares the files with what
 * formatMakelogoDump gives for each plane. The fixture holds the directory and the planes;
 * expectDumps reads the four files back. The failure test also checks the error text and that the
 * directory is left as it was.
 */
#include "formats/makelogo_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "formats/makelogo_dump.h"
#include "logo/logo_planes.h"
#include "testing/bmp_fixture.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each plane marked differently, so that a file holding the wrong plane shows.
std::unique_ptr<LogoPlanes> markedPlanes() {
  auto planes = std::make_unique<LogoPlanes>();
  planes->height = kLogoLines;
  // Plane n has a single nonzero word, at index n: 0x0100 in plane 0, up to 0x0800 in plane 3.
  for (std::size_t n = 0; n < 4; ++n)
    planes->planes[n][n] = static_cast<std::uint16_t>(0x0100 << n);
  return planes;
}

class WriteMakelogoDumpsTest : public testing::Test {
 protected:
  void expectDumps(const std::string& base) {
    for (std::size_t n = 0; n < 4; ++n) {
      const std::string name = dir.file(base + ".vr" + std::to_string(n));
      EXPECT_EQ(readFile(name), formatMakelogoDump(planes->planes[n])) << name;
    }
  }

  TempDir dir;
  std::unique_ptr<LogoPlanes> planes = markedPlanes();
};

TEST_F(WriteMakelogoDumpsTest, WritesOneFilePerPlane) {
  ASSERT_TRUE(writeFile(dir.file("x.vr1"), {1, 2, 3}));  // an earlier dump is replaced
  testing::internal::CaptureStderr();
  EXPECT_EQ(writeMakelogoDumps(*planes, dir.file("x").c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"x.vr0", "x.vr1", "x.vr2", "x.vr3"}));
  expectDumps("x");
}

TEST_F(WriteMakelogoDumpsTest, LongestBaseNameWorks) {
  // With ".vr0" the name has 254 characters, just under the 255 that common file systems allow for
  // one name.
  const std::string base(250, 'm');
  EXPECT_EQ(writeMakelogoDumps(*planes, dir.file(base).c_str()), 1);
  EXPECT_EQ(dir.entries().size(), 4u);
  expectDumps(base);
}

// All or none: a directory bearing the third name stops the run before any file is replaced.
TEST_F(WriteMakelogoDumpsTest, DirectoryInTheWayWritesNone) {
  const Bytes earlier = {'o', 'l', 'd'};
  ASSERT_TRUE(writeFile(dir.file("x.vr0"), earlier));
  std::filesystem::create_directory(dir.file("x.vr2"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(writeMakelogoDumps(*planes, dir.file("x").c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing output file " + dir.file("x.vr2") + ": " +
                std::make_error_code(std::errc::is_a_directory).message() + "\n");
  // x.vr0 and x.vr1 come before the blocked name, yet x.vr1 must not appear and x.vr0 must keep
  // its old bytes.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"x.vr0", "x.vr2"}));
  EXPECT_EQ(readFile(dir.file("x.vr0")), earlier);
}

}  // namespace
