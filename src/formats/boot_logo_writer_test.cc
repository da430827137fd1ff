/*
 * Tests the boot logo writer in two parts. The encoding is checked in memory by following the
 * directory to each plane and decoding it with the test decoder, so the reader is not needed here.
 * Writing is checked in a temporary directory, by the return value, the text on standard error and
 * the list of files left behind.
 */
#include "formats/boot_logo_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "byte_order.h"
#include "logo/logo_planes.h"
#include "testing/bmp_fixture.h"
#include "testing/logo_bytes.h"
#include "testing/plane_decoder.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

// Planes whose encodings differ in length, so that a mixed-up offset shows.
std::unique_ptr<LogoPlanes> samplePlanes() {
  auto planes = std::make_unique<LogoPlanes>();
  planes->height = kLogoLines;
  for (std::size_t n = 0; n < 4; ++n) {
    // Plane n gets a value every 7 * (n + 1) words, so every 7, 14, 21 and 28 words, with longer
    // stretches of zero from plane to plane.
    for (std::size_t w = 0; w < kPlaneWords; w += 7 * (n + 1)) {
      planes->planes[n][w] = static_cast<std::uint16_t>(0x1234 * (w + n + 1));
    }
  }
  return planes;
}

TEST(EncodeBootLogoTest, DirectoryPointsAtEachDecodablePlane) {
  const auto planes = samplePlanes();
  const Bytes file = encodeBootLogo(*planes);
  ASSERT_GE(file.size(), 32u);
  std::uint32_t expectedOffset = 32;
  for (std::size_t n = 0; n < 4; ++n) {
    const std::uint32_t offset = loadU32(file, 8 * n);
    const std::uint32_t length = loadU32(file, 8 * n + 4);
    EXPECT_EQ(offset, expectedOffset) << "plane " << n;
    // Stops the test before the decoder is pointed at bytes outside the file.
    ASSERT_LE(static_cast<std::size_t>(offset) + length, file.size()) << "plane " << n;
    const DecodedPlane decoded = decodePlane(file.data() + offset, length);
    EXPECT_EQ(decoded.error, "") << "plane " << n;
    // The decoder must use up the stated length exactly, which catches a length that takes in too
    // much.
    EXPECT_EQ(decoded.consumed, length) << "plane " << n;
    EXPECT_EQ(decoded.bytes, displayBytes(planes->planes[n])) << "plane " << n;
    expectedOffset = offset + length;
  }
  // Behind plane 3 nothing may follow, so the last end equals the file's size.
  EXPECT_EQ(file.size(), expectedOffset);
}

TEST(EncodeBootLogoTest, BlankLogoIsFourMinimalPlanes) {
  const auto planes = std::make_unique<LogoPlanes>();
  const Bytes file = encodeBootLogo(*planes);
  // Each plane is 151 runs of three bytes plus the two-byte end marker, 455 in all, which makes a
  // file of 1852 bytes.
  EXPECT_EQ(file.size(), 32u + 4 * 455);
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(loadU32(file, 8 * n), 32 + 455 * n);
    EXPECT_EQ(loadU32(file, 8 * n + 4), 455u);
  }
}

class WriteBootLogoTest : public testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test, so the listing shows only what that test
  // created.
  TempDir dir;
  std::unique_ptr<LogoPlanes> planes = samplePlanes();
};

TEST_F(WriteBootLogoTest, WritesTheFileAndNothingElse) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(writeBootLogo(*planes, dir.file("logo").c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The listing also shows that no temporary file stays behind.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.lgo"});
  EXPECT_EQ(readFile(dir.file("logo.lgo")), encodeBootLogo(*planes));
}

TEST_F(WriteBootLogoTest, ReplacesAnEarlierFile) {
  ASSERT_TRUE(writeFile(dir.file("logo.lgo"), Bytes(100000, 0x77)));
  EXPECT_EQ(writeBootLogo(*planes, dir.file("logo").c_str()), 1);
  // Compares length as well as content, so a tail left over from the old file would show.
  EXPECT_EQ(readFile(dir.file("logo.lgo")), encodeBootLogo(*planes));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.lgo"});
}

// The longest base name the command line lets through: the file name reaches 254 characters,
// so a temporary named after it with a suffix would not fit.
TEST_F(WriteBootLogoTest, LongestBaseNameWorks) {
  const std::string base(250, 'n');
  EXPECT_EQ(writeBootLogo(*planes, dir.file(base).c_str()), 1);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{base + ".lgo"});
  EXPECT_EQ(readFile(dir.file(base + ".lgo")), encodeBootLogo(*planes));
}

TEST_F(WriteBootLogoTest, DirectoryInTheWayIsAFailure) {
  // A directory under the output's own name cannot be replaced by a file. It must survive, still
  // empty, with nothing new beside it.
  std::filesystem::create_directory(dir.file("logo.lgo"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(writeBootLogo(*planes, dir.file("logo").c_str()), 0);
  // The reason is taken from the standard library's message for the error, so the test does not
  // depend on its wording.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing output file " + dir.file("logo.lgo") + ": " +
                std::make_error_code(std::errc::is_a_directory).message() + "\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.lgo"});
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("logo.lgo")));
}

TEST_F(WriteBootLogoTest, MissingDirectoryIsAFailure) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(writeBootLogo(*planes, dir.file("absent/logo").c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing output file " + dir.file("absent/logo.lgo") + ": " +
                std::make_error_code(std::errc::no_such_file_or_directory).message() + "\n");
  // The missing directory must not be created on the way.
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
