// Runs the built converter as a user would and checks what it prints, where, and its status.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/options.h"
#include "testing/bmp_fixture.h"
#include "testing/logo_bytes.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

const std::string kBanner =
    "\nTARNWICK - v1.0 - Preprocess bitmap into boot logo.\n"
    "(C) Copyright The Tarnwick Authors 1995.  All rights reserved.\n\n";
const std::string kExiting = "Exiting with errors.\n";
const std::string kReading = "Reading source file...\n";
const std::string kGood = "Read good data from source.\nWriting output files...\n";

ProgramResult run(const TempDir& dir, const std::vector<std::string>& args) {
  return runProgram(TARNWICK_BINARY, args, dir.path());
}

TEST(Tarnwick, NoArgumentsPrintsTheUsage) {
  TempDir dir;
  const ProgramResult r = run(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + usageText());
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Tarnwick, UsageTextReadsAsDocumented) {
  EXPECT_EQ(std::string(usageText()),
            "\tUsage: tarnwick infile[.bmp] [options]\n\n"
            "\tTarnwick takes a bitmap (up to 640x480x256) and creates an OS/2 Warp\n"
            "\tBoot Logo from it.  It will either create the logo file directly,or\n"
            "\toptionally create the four files used as input to the Makelogo program\n"
            "\tfrom the Developer's Connection CD.\n\n"
            "\tOptions:\n"
            "\t   /Bx\tFill background with color <x>.\n"
            "\t   /M\tCreate MAKELOGO input files.\n"
            "\t   /F\tForce to full-screen (480 lines).  Not compatible with /M.\n"
            "\t   /Hc\tHorizontal alignment.  <c> is <L>eft, <C>enter, or <R>ight.\n"
            "\t   /Vc\tVertical alignment.  <c> is <T>op, <C>enter, or <B>ottom.\n"
            "\n\n\tNOTE:\tImproper options are skipped.  Improper option settings\n"
            "\t\trevert to default for the option.  The defaults are\n"
            "\t\tBlack background, Boot Logo File output, with 400 lines,\n"
            "\t\tcentered horizontally and vertically.\n");
}

TEST(Tarnwick, CommandLineErrors) {
  const struct {
    std::vector<std::string> args;
    std::string message;
    int status;  // as the host keeps it: the low eight bits
  } cases[] = {
      {{"logo", "/M", "/F"}, "/M and /F cannot be used together.\n", 2001 & 0xFF},
      {{"logo", "-f", "-m"}, "/M and /F cannot be used together.\n", 2001 & 0xFF},
      {{std::string(251, 'n')}, "Error: File name is too long.\n", 2002 & 0xFF},
      {{std::string(300, 'n'), "/M", "/F"}, "Error: File name is too long.\n", 2002 & 0xFF},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const ProgramResult r = run(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, kBanner + c.message + kExiting);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dir.entries().empty());
  }
}

TEST(Tarnwick, MissingSourceEndsWithStatus2) {
  TempDir dir;
  // Only the bare name exists; the program looks for logo.bmp.
  ASSERT_TRUE(writeFile(dir.file("logo"), makeBmp(BmpSpec{})));
  for (const char* name : {"missing", "logo", "missing.BMP"}) {
    const ProgramResult r = run(dir, {name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, kBanner + kExiting);
    EXPECT_EQ(r.err, "Error opening source file: No such file or directory\n");
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo"});
}

BmpSpec picture(std::int32_t width, std::int32_t height, std::uint16_t bits = 8) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitsPerPixel = bits;
  return spec;
}

TEST(Tarnwick, GoodPictureIsConverted) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("pic.BMP"), makeBmp(picture(3, 2))));
  const ProgramResult r = run(dir, {"pic.BMP"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kReading + kGood + "Done.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"pic.BMP", "pic.lgo"}));
}

TEST(Tarnwick, RejectedPicturesNameTheirReason) {
  BmpSpec notBitmap = picture(2, 2);
  BmpSpec planes = picture(2, 2);
  planes.planes = 2;
  BmpSpec compressed = picture(2, 2);
  compressed.compression = 1;
  BmpSpec recording = picture(2, 2);
  recording.headerSize = 64;
  recording.recording = 1;
  const struct {
    std::vector<std::uint8_t> file;
    StatusCode status;
    const char* message;
  } cases[] = {
      {[&] {
         std::vector<std::uint8_t> bytes = makeBmp(notBitmap);
         bytes[0] = 'M';
         bytes[1] = 'B';
         return bytes;
       }(),
       1002, "File is not a valid bitmap file."},
      {makeBmp(picture(0, 5)), 1003, "Illegal information in the image."},
      {makeBmp(recording), 1003, "Illegal information in the image."},
      {makeBmp(planes), 1004, "Can only handle one bit plane."},
      {makeBmp(picture(2, 2, 24)), 1005, "Cannot handle more than 256 colors in the bitmaps."},
      {makeBmp(compressed), 1006, "Cannot handle compressed data."},
      {makeBmp(picture(641, 1)), 1007, "Cannot handle images greater than 640x480 resolution."},
      {makeBmp(picture(2, -2)), 1007, "Cannot handle images greater than 640x480 resolution."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("bad.bmp"), c.file));
    const ProgramResult r = run(dir, {"bad"});
    EXPECT_EQ(r.status, c.status & 0xFF) << c.message;
    EXPECT_EQ(r.out, kBanner + kReading + "Error: " + c.message + "\n" + kExiting);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bad.bmp"});
  }
}

TEST(Tarnwick, TruncatedPictureReportsAReadError) {
  const std::vector<std::uint8_t> whole = makeBmp(picture(5, 3));
  // Within the file header any first two bytes give a read error, not a rejection; then inside
  // the info header, the palette, and the last pixel of the last row.
  const struct {
    std::size_t length;
    bool notBm;
  } cases[] = {{0, false},  {2, true},   {13, true},
               {20, false}, {60, false}, {whole.size() - 4, false}};
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(c.length));
    if (c.notBm) cut[0] = 'X';
    ASSERT_TRUE(writeFile(dir.file("cut.bmp"), cut));
    const ProgramResult r = run(dir, {"cut.bmp"});
    EXPECT_EQ(r.status, 255) << c.length;
    EXPECT_EQ(r.out, kBanner + kReading + "Error reading file rc=-1\n" + kExiting);
    // perror adds its own colon to the prefix.
    EXPECT_EQ(r.err.rfind("Errno:: ", 0), 0U) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"cut.bmp"});
  }
}

TEST(Tarnwick, UnwritableOutputFailsAndLeavesNothing) {
  for (const bool makelogo : {false, true}) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("logo.bmp"), makeBmp(picture(4, 4))));
    // A directory in the way fails for every user, root included.
    const std::string blocked = makelogo ? "logo.vr2" : "logo.lgo";
    ASSERT_TRUE(std::filesystem::create_directory(dir.file(blocked)));
    if (makelogo) {
      ASSERT_TRUE(writeFile(dir.file("logo.vr0"), {'o', 'l', 'd'}));
    }
    const ProgramResult r = run(
        dir, makelogo ? std::vector<std::string>{"logo", "/M"} : std::vector<std::string>{"logo"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, kBanner + kReading + kGood + kExiting);
    EXPECT_EQ(r.err, "Error writing output file " + blocked + ": Is a directory\n");
    const std::vector<std::string> expected =
        makelogo ? std::vector<std::string>{"logo.bmp", "logo.vr0", "logo.vr2"}
                 : std::vector<std::string>{"logo.bmp", "logo.lgo"};
    EXPECT_EQ(dir.entries(), expected);
    if (makelogo) {
      EXPECT_EQ(readFile(dir.file("logo.vr0")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
  }
}

// Expected files worked out by hand: a single pixel on a black 400-line screen.
std::vector<std::uint8_t> repeat(int count, std::uint8_t value) {
  std::vector<std::uint8_t> packets;
  for (; count > 0; count -= 255) {
    packets.insert(packets.end(),
                   {0x00, static_cast<std::uint8_t>(count > 255 ? 255 : count), value});
  }
  return packets;
}

// 2400 lines of zero groups, except `group` of the line holding byte `k`, then 0x1A.
std::string dumpWithOneGroup(std::size_t k, const char* group) {
  std::string text;
  char line[64];
  for (unsigned a = 0; a < 38400; a += 16) {
    std::snprintf(line, sizeof line, "%%%%%08x ", 0xA0000 + a);
    text += line;
    for (unsigned m = 0; m < 8; ++m) {
      text += " ";
      text += (k / 16 == a / 16 && (k % 16) / 2 == m) ? group : "0000";
    }
    text += "\r\n";
  }
  return text + "\x1a";
}

TEST(Tarnwick, CentredWhitePixelGivesTheExpectedLogo) {
  TempDir dir;
  BmpSpec spec = picture(1, 1, 4);
  spec.indices = {15};
  ASSERT_TRUE(writeFile(dir.file("dot.bmp"), makeBmp(spec)));
  ASSERT_EQ(run(dir, {"dot"}).status, 0);
  // Column 319, line 199: byte 199 * 80 + 39 = 15959, lowest bit, in every plane.
  // 15959 zeros: 62 full runs and one of 149; the 1 waits as a literal until the zeros behind it
  // run to 4; 22440 zeros are exactly 88 full runs.
  const std::vector<std::uint8_t> plane =
      join({repeat(15959, 0), {0x04, 0x01}, repeat(22440, 0), {0x00, 0x00}});
  ASSERT_EQ(plane.size(), 457U);
  const std::array<Bytes, 4> planes = {plane, plane, plane, plane};
  EXPECT_EQ(readFile(dir.file("dot.lgo")), logoFile(planes));

  ASSERT_EQ(run(dir, {"dot", "/M"}).status, 0);
  const std::string dump = dumpWithOneGroup(15959, "0100");
  for (const char* name : {"dot.vr0", "dot.vr1", "dot.vr2", "dot.vr3"}) {
    const std::vector<std::uint8_t> bytes = readFile(dir.file(name));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), dump) << name;
  }
}

TEST(Tarnwick, TopLeftBluePixelGivesTheExpectedLogo) {
  TempDir dir;
  BmpSpec spec = picture(1, 1, 1);
  spec.indices = {1};
  ASSERT_TRUE(writeFile(dir.file("dot.bmp"), makeBmp(spec)));
  ASSERT_TRUE(writeFile(dir.file("dot.lgo"), {'o', 'l', 'd'}));
  ASSERT_EQ(run(dir, {"dot", "/HL", "/vt"}).status, 0);
  const std::vector<std::uint8_t> blank = join({repeat(38400, 0), {0x00, 0x00}});
  ASSERT_EQ(blank.size(), 455U);
  const std::array<Bytes, 4> planes = {join({{0x04, 0x80}, repeat(38399, 0), {0x00, 0x00}}), blank,
                                       blank, blank};
  EXPECT_EQ(readFile(dir.file("dot.lgo")), logoFile(planes));

  ASSERT_EQ(run(dir, {"dot", "/M", "/HL", "/vt"}).status, 0);
  const std::vector<std::uint8_t> vr0 = readFile(dir.file("dot.vr0"));
  EXPECT_EQ(std::string(vr0.begin(), vr0.end()), dumpWithOneGroup(0, "0080"));
  const std::vector<std::uint8_t> vr3 = readFile(dir.file("dot.vr3"));
  EXPECT_EQ(std::string(vr3.begin(), vr3.end()), dumpWithOneGroup(0, "0000"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"dot.bmp", "dot.lgo", "dot.vr0", "dot.vr1",
                                                     "dot.vr2", "dot.vr3"}));
}

}  // namespace
