// Runs the built converter as a user would and checks what it prints, where, and its status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "convert/options.h"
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
  ASSERT_TRUE(writeFile(dir.file("logo"), makeBmp(BmpRecipe{})));
  for (const char* name : {"missing", "logo", "missing.BMP"}) {
    const ProgramResult r = run(dir, {name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, kBanner + kExiting);
    EXPECT_EQ(r.err, "Error opening source file: No such file or directory\n");
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo"});
}

BmpRecipe picture(std::int32_t width, std::int32_t height, std::uint16_t bits = 8) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bitsPerPixel = bits;
  return recipe;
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
  BmpRecipe notBitmap = picture(2, 2);
  BmpRecipe planes = picture(2, 2);
  planes.planes = 2;
  BmpRecipe compressed = picture(2, 2);
  compressed.compression = 1;
  BmpRecipe recording = picture(2, 2);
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
    // perror's colon after the prefix; the system has no reason for a file that simply ends.
    EXPECT_EQ(r.err, "Errno:: Unexpected end of file\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"cut.bmp"});
  }
}

// Opening a directory succeeds; reading it does not, and the system says why.
TEST(Tarnwick, DirectoryAsThePictureIsAReadError) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("pics.bmp")));
  const ProgramResult r = run(dir, {"pics"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kBanner + kReading + "Error reading file rc=-1\n" + kExiting);
  EXPECT_EQ(r.err, "Errno:: " + std::make_error_code(std::errc::is_a_directory).message() + "\n");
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
  BmpRecipe recipe = picture(1, 1, 4);
  recipe.indices = {15};
  ASSERT_TRUE(writeFile(dir.file("dot.bmp"), makeBmp(recipe)));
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
  BmpRecipe recipe = picture(1, 1, 1);
  recipe.indices = {1};
  ASSERT_TRUE(writeFile(dir.file("dot.bmp"), makeBmp(recipe)));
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

// Runs of the same program started together on different pictures, all writing logo.vr0 to
// logo.vr3: the pictures are named p1\logo.bmp and so on, whose base name is logo. Picture k is a
// white line k pixels long, the same in every plane, so a set from one run has four equal dumps.
TEST(Tarnwick, ConcurrentDumpRunsLeaveOneRunsWholeSet) {
  constexpr int kRuns = 8;
  constexpr int kRounds = 4;
  TempDir dir;
  std::vector<std::string> pictures;
  for (int k = 1; k <= kRuns; ++k) {
    BmpRecipe recipe = picture(k, 1, 4);
    recipe.indices.assign(static_cast<std::size_t>(k), 15);
    pictures.push_back("p" + std::to_string(k) + "\\logo.bmp");
    ASSERT_TRUE(writeFile(dir.file(pictures.back()), makeBmp(recipe)));
  }
  std::vector<std::string> expected = pictures;
  for (const char* dump : {"logo.vr0", "logo.vr1", "logo.vr2", "logo.vr3"}) {
    expected.push_back(dump);
  }
  std::sort(expected.begin(), expected.end());
  // Each run's status on a line of its own: "k status".
  const std::string script =
      "for k in $(seq 1 " + std::to_string(kRuns) +
      "); do (\"$0\" \"p$k\\\\logo.bmp\" /M /HL /VT >/dev/null 2>&1; echo \"$k $?\") & done; wait";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const ProgramResult r = runProgram("/bin/sh", {"-c", script, TARNWICK_BINARY}, dir.path());
    std::string statuses = r.out;
    int succeeded = 0;
    for (std::size_t at = 0; (at = statuses.find(" 0\n", at)) != std::string::npos; ++at) {
      ++succeeded;
    }
    EXPECT_EQ(succeeded, kRuns) << r.out << r.err;
    EXPECT_EQ(dir.entries(), expected);
    const std::vector<std::uint8_t> vr0 = readFile(dir.file("logo.vr0"));
    for (const char* dump : {"logo.vr1", "logo.vr2", "logo.vr3"}) {
      EXPECT_TRUE(readFile(dir.file(dump)) == vr0) << dump << " is from another run than logo.vr0";
    }
  }
}

// Starts `program` in `dir` with its output thrown away; the caller waits for it.
pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& dir) {
  const pid_t child = fork();
  if (child != 0) return child;
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (chdir(dir.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout) ||
      !std::freopen("/dev/null", "w", stderr)) {
    _exit(127);
  }
  execv(program.c_str(), argv.data());
  _exit(127);
}

// How many files in `dir` process `pid` holds open that have no name there, as far as /proc
// tells: 0 without it.
std::size_t filesWithoutNames(pid_t pid, const std::string& dir) {
  std::size_t count = 0;
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(dir + "/", 0) == 0 && target.size() > 10 &&
        target.compare(target.size() - 10, 10, " (deleted)") == 0) {
      ++count;
    }
  }
  return count;
}

// A FIFO among the dumps holds the run on its open, after the other three temporaries are
// written, until a signal ends it: the temporaries go, the older dumps stay as they were, and the
// process ends by the signal.
TEST(Tarnwick, SignalMidWriteLeavesNoTemporaries) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("logo.bmp"), makeBmp(picture(4, 4))));
    for (const char* old : {"logo.vr0", "logo.vr1", "logo.vr3"}) {
      ASSERT_TRUE(writeFile(dir.file(old), {'o', 'l', 'd'}));
    }
    ASSERT_EQ(mkfifo(dir.file("logo.vr2").c_str(), 0600), 0);
    const std::vector<std::string> before = dir.entries();
    const pid_t child = startProgram(TARNWICK_BINARY, {"logo", "/M"}, dir.path());
    ASSERT_GT(child, 0);
    // Waits for the three temporaries, named or (on Linux) not yet: the run is then blocked
    // opening the FIFO.
    const auto temporaries = [&] {
      return dir.entries().size() - before.size() + filesWithoutNames(child, dir.path());
    };
    for (int wait = 0; wait < 1000 && temporaries() < 3; ++wait) usleep(5000);
    EXPECT_EQ(temporaries(), 3u);
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(dir.entries(), before);
    for (const char* old : {"logo.vr0", "logo.vr1", "logo.vr3"}) {
      EXPECT_EQ(readFile(dir.file(old)), (std::vector<std::uint8_t>{'o', 'l', 'd'})) << old;
    }
  }
}

// Outputs this user may not replace. Root may write any file, so as root the runs are made as
// the user nobody, in a directory anyone may write.
TEST(Tarnwick, OutputsThatMayNotBeReplacedAreLeftAlone) {
  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> olds;
    std::string refused;
    std::errc reason;
    bool sticky;  // another user's file in a sticky directory: writable, but not replaceable
  } kCases[] = {
      {"read-only logo", {"logo"}, {"logo.lgo"}, "logo.lgo", std::errc::permission_denied, false},
      {"read-only dump among old ones",
       {"logo", "/M"},
       {"logo.vr0", "logo.vr1", "logo.vr2", "logo.vr3"},
       "logo.vr2",
       std::errc::permission_denied,
       false},
      {"another user's dump in a sticky directory",
       {"logo", "/M"},
       {"logo.vr0", "logo.vr1", "logo.vr3"},
       "logo.vr3",
       std::errc::operation_not_permitted,
       true},
  };
  if (root) {
    // A build inside a private directory (root's home, say) is out of nobody's reach.
    const ProgramResult probe =
        runProgram("/usr/bin/setpriv",
                   {"--reuid=65534", "--regid=65534", "--clear-groups", TARNWICK_BINARY}, ".");
    if (probe.status != 0) GTEST_SKIP() << "the user nobody cannot run " << TARNWICK_BINARY;
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.sticky && !root) continue;  // making another user's file takes root
    TempDir dir;
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), c.sticky ? fs::perms::all | fs::perms::sticky_bit : fs::perms::all);
    ASSERT_TRUE(writeFile(dir.file("logo.bmp"), makeBmp(picture(4, 4))));
    for (const std::string& name : c.olds) {
      ASSERT_TRUE(writeFile(dir.file(name), old));
      const bool refused = name == c.refused;
      fs::permissions(dir.file(name),
                      refused && !c.sticky
                          ? fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read
                          : fs::perms::all);
      // In the sticky directory the others belong to the user who runs the program.
      if (c.sticky && !refused) {
        ASSERT_EQ(chown(dir.file(name).c_str(), nobody, nobody), 0);
      }
    }
    std::vector<std::string> args = c.args;
    std::string program = TARNWICK_BINARY;
    if (root) {
      args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
      program = "/usr/bin/setpriv";
    }
    const ProgramResult r = runProgram(program, args, dir.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Error writing output file " + c.refused + ": " +
                         std::make_error_code(c.reason).message() + "\n");
    std::vector<std::string> expected = c.olds;
    expected.push_back("logo.bmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
    for (const std::string& name : c.olds) EXPECT_EQ(readFile(dir.file(name)), old) << name;
  }
}

}  // namespace
