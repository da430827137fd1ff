#include "preview/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "bitmap/reference_palette.h"
#include "byte_order.h"
#include "formats/boot_logo_writer.h"
#include "formats/makelogo_dump.h"
#include "logo/logo_planes.h"
#include "tarnwick_version.h"
#include "testing/bmp_fixture.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void setPixel(LogoPlanes& planes, int x, int y, unsigned colour) {
  const std::size_t word =
      static_cast<std::size_t>(y) * kWordsPerLine + static_cast<std::size_t>(x / 16);
  const auto bit = static_cast<std::uint16_t>(1u << (15 - x % 16));
  for (std::size_t n = 0; n < 4; ++n) {
    std::uint16_t& target = planes.planes[n][word];
    target = ((colour >> n) & 1) != 0 ? static_cast<std::uint16_t>(target | bit)
                                      : static_cast<std::uint16_t>(target & ~bit);
  }
}

// The colour index of screen pixel (x, y) in the picture file.
unsigned pictureColour(const Bytes& bmp, int x, int y) {
  const std::size_t row = static_cast<std::size_t>(479 - y);  // bottom row first
  const std::uint8_t packed = bmp.at(118 + row * 320 + static_cast<std::size_t>(x / 2));
  return x % 2 == 0 ? packed >> 4 : packed & 0xF;
}

TEST(RenderPreviewTest, HeadersAndPalette) {
  const auto planes = std::make_unique<LogoPlanes>();
  const Bytes bmp = renderPreview(*planes);
  ASSERT_EQ(bmp.size(), 14u + 40 + 64 + 320 * 480);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(loadU32(bmp, 2), bmp.size());
  EXPECT_EQ(loadU32(bmp, 6), 0u);
  EXPECT_EQ(loadU32(bmp, 10), 118u);
  EXPECT_EQ(loadU32(bmp, 14), 40u);
  EXPECT_EQ(loadU32(bmp, 18), 640u);
  EXPECT_EQ(loadU32(bmp, 22), 480u);
  EXPECT_EQ(loadU16(bmp, 26), 1u);
  EXPECT_EQ(loadU16(bmp, 28), 4u);
  EXPECT_EQ(loadU32(bmp, 30), 0u);
  EXPECT_EQ(loadU32(bmp, 34), 320u * 480);
  EXPECT_EQ(loadU32(bmp, 46), 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t at = 54 + 4 * i;
    EXPECT_EQ(bmp[at], ReferencePalette[i].blue) << i;
    EXPECT_EQ(bmp[at + 1], ReferencePalette[i].green) << i;
    EXPECT_EQ(bmp[at + 2], ReferencePalette[i].red) << i;
    EXPECT_EQ(bmp[at + 3], 0) << i;
  }
}

// Corners and neighbouring columns show the bit order, the plane order and the row order.
TEST(RenderPreviewTest, PixelsLandWhereTheScreenHasThem) {
  auto planes = std::make_unique<LogoPlanes>();
  const struct {
    int x, y;
    unsigned colour;
  } pixels[] = {{0, 0, 9},   {1, 0, 6},    {7, 0, 1},     {8, 0, 8},      {15, 0, 15},   {16, 0, 2},
                {639, 0, 4}, {0, 479, 12}, {639, 479, 3}, {320, 240, 13}, {321, 399, 14}};
  for (const auto& p : pixels) setPixel(*planes, p.x, p.y, p.colour);
  const Bytes bmp = renderPreview(*planes);
  for (const auto& p : pixels) {
    EXPECT_EQ(pictureColour(bmp, p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  EXPECT_EQ(pictureColour(bmp, 2, 0), 0u);
  EXPECT_EQ(pictureColour(bmp, 638, 479), 0u);
}

// The converter's own reader sees the picture as the screen, every colour mapped onto itself.
TEST(RenderPreviewTest, ConverterReadsItBackPixelForPixel) {
  auto planes = std::make_unique<LogoPlanes>();
  for (int y = 0; y < kScreenLines; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      setPixel(*planes, x, y, static_cast<unsigned>(x / 3 + y) % 16);
  }
  const Bytes bmp = renderPreview(*planes);
  ByteStream stream(bmp.data(), bmp.size());
  const BitmapImage image(stream);
  ASSERT_EQ(image.status(), status::kOk);
  ASSERT_EQ(image.width(), 640u);
  ASSERT_EQ(image.height(), 480u);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(image.colourMap()[i], i);
  for (int y = 0; y < kScreenLines; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(image.pixels()[static_cast<std::size_t>(y * 640 + x)], (x / 3 + y) % 16)
          << x << "," << y;
    }
  }
}

// In-process runs of the program, with every file in a temporary directory.
class RunPreviewTest : public testing::Test {
 protected:
  struct Outcome {
    int status;
    std::string out;
    std::string err;
  };

  Outcome run(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"tarnwick-preview"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = runPreview(static_cast<int>(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
  }

  static std::unique_ptr<LogoPlanes> samplePlanes() {
    auto planes = std::make_unique<LogoPlanes>();
    planes->height = kLogoLines;
    fillBackground(*planes, 9);
    for (int k = 0; k < 400; ++k) setPixel(*planes, k + 100, k, static_cast<unsigned>(k % 16));
    return planes;
  }

  void writeLogo(const std::string& name) {
    ASSERT_TRUE(writeFile(dir.file(name), encodeBootLogo(*planes)));
  }

  void writeDumps(const std::string& base) {
    for (std::size_t n = 0; n < 4; ++n) {
      ASSERT_TRUE(writeFile(dir.file(base + ".vr" + std::to_string(n)),
                            formatMakelogoDump(planes->planes[n])));
    }
  }

  TempDir dir;
  std::unique_ptr<LogoPlanes> planes = samplePlanes();
};

TEST_F(RunPreviewTest, UsageOnRequest) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-h"}, {"--help"}, {"--help", "x.lgo"}, {"x.lgo", "-h"}}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, exit_status::kOk);
    EXPECT_EQ(r.out, previewUsageText());
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(std::string(previewUsageText()).rfind("Usage: tarnwick-preview INPUT [OUTPUT]\n", 0),
            0u);
}

TEST_F(RunPreviewTest, VersionOnRequest) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--version", "missing.lgo"}}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, exit_status::kOk);
    EXPECT_EQ(r.out, std::string("tarnwick-preview ") + kTarnwickVersion + "\n");
    EXPECT_EQ(r.err, "");
  }
  // Help wins over the version.
  EXPECT_EQ(run({"--version", "--help"}).out, previewUsageText());
}

TEST_F(RunPreviewTest, UsageErrors) {
  writeLogo("logo.lgo");
  // Neither is a boot logo by its content, nor a file any larger than the largest one can be.
  ASSERT_TRUE(writeFile(dir.file("logo.bmp"), renderPreview(*planes)));
  ASSERT_TRUE(writeFile(dir.file("logo"), Bytes(40, 0)));
  ASSERT_TRUE(writeFile(dir.file("huge"), Bytes(kMaxInputBytes + 1, 0)));
  const std::vector<std::string> before = dir.entries();
  const std::string logo = dir.file("logo.lgo");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{dir.file("logo.bmp")},
       dir.file("logo.bmp") + " is neither a .lgo file nor a .vr0 to .vr3 dump"},
      {{dir.file("logo")}, dir.file("logo") + " is neither a .lgo file nor a .vr0 to .vr3 dump"},
      {{dir.file("huge")}, dir.file("huge") + " is neither a .lgo file nor a .vr0 to .vr3 dump"},
      {{logo, dir.file("out.bmp"), "extra"}, "too many arguments"},
      {{"-x", logo}, "unknown option -x"},
      {{logo, "--verbose"}, "unknown option --verbose"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, exit_status::kUsageError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: " + c.message + "; tarnwick-preview --help tells the usage.\n");
    EXPECT_EQ(dir.entries(), before);
  }
}

// A bare name in the root is no file anyone means: it is an option of tarnwick's shape.
TEST_F(RunPreviewTest, BareNamesInTheRootAreRefused) {
  writeLogo("logo.lgo");
  const Outcome r = run({dir.file("logo.lgo"), "/X"});
  EXPECT_EQ(r.status, exit_status::kUsageError);
  EXPECT_EQ(r.err,
            "Error: the output /X would be a file directly in / without an extension, which "
            "tarnwick reads as an option; give a longer path, such as /./X, if it is meant; "
            "tarnwick-preview --help tells the usage.\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.lgo"});
}

// A file with a logo's directory is read as a logo whatever its name, so that its defect is told
// as for a .lgo.
TEST_F(RunPreviewTest, ALogoByItsShapeHasItsDefectToldUnderAnyName) {
  const Bytes logo = encodeBootLogo(*planes);
  Bytes longer = logo;
  longer.push_back(0);
  const struct {
    const char* what;
    Bytes file;
    std::string defect;
  } cases[] = {
      {"a byte short", Bytes(logo.begin(), logo.end() - 1), ": plane 3, byte offset 28: data of "},
      {"a byte extra", longer, ": byte offset " + std::to_string(logo.size()) + ": 1 byte follows"},
      {"directory only", Bytes(logo.begin(), logo.begin() + 32), ": plane 0, byte offset 4: "},
  };
  for (const auto& c : cases) {
    for (const char* name : {"OS2LOGO", "damaged.lgo", "logo.bin"}) {
      SCOPED_TRACE(std::string(c.what) + " " + name);
      ASSERT_TRUE(writeFile(dir.file(name), c.file));
      const Outcome r = run({dir.file(name), dir.file("out.bmp")});
      EXPECT_EQ(r.status, exit_status::kDefective);
      EXPECT_EQ(r.err.rfind("Error in " + dir.file(name) + c.defect, 0), 0u) << r.err;
    }
  }
}

// tarnwick's options are refused wherever they stand, before anything is read or written.
TEST_F(RunPreviewTest, ConverterOptionsAreRefused) {
  writeLogo("logo.lgo");
  const std::string logo = dir.file("logo.lgo");
  const struct {
    std::vector<std::string> args;
    std::string option;
  } cases[] = {
      {{logo, "/B1"}, "/B1"},
      {{"/f", logo}, "/f"},
      {{logo, dir.file("out.bmp"), "/VB"}, "/VB"},
      {{"missing.lgo", "/m"}, "/m"},
      {{logo, "/B1000"}, "/B1000"},
      {{logo, "/FF"}, "/FF"},
      {{logo, "/H1"}, "/H1"},
      {{logo, "-B1"}, "-B1"},
      {{logo, "-F"}, "-F"},
      {{"-M", logo}, "-M"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, exit_status::kUsageError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: " + c.option +
                         " is an option of tarnwick; tarnwick-preview takes no such options, it "
                         "shows a logo as it was made.\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.lgo"});
  }
}

TEST_F(RunPreviewTest, LogoAndDumpsGiveTheSamePicture) {
  writeLogo("logo.lgo");
  writeDumps("logo");
  const Bytes expected = renderPreview(*planes);
  Outcome r = run({dir.file("logo.lgo"), dir.file("a.bmp")});
  EXPECT_EQ(r.status, exit_status::kOk);
  EXPECT_EQ(r.out, "Wrote " + dir.file("a.bmp") + ".\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(dir.file("a.bmp")), expected);
  for (const char* dump : {"logo.vr0", "logo.vr1", "logo.vr2", "logo.vr3"}) {
    r = run({dir.file(dump), dir.file("b.bmp")});
    EXPECT_EQ(r.status, exit_status::kOk) << dump;
    EXPECT_EQ(r.err, "") << dump;
    EXPECT_EQ(readFile(dir.file("b.bmp")), expected) << dump;
  }
}

TEST_F(RunPreviewTest, ReplacesAnEarlierPicture) {
  writeLogo("logo.lgo");
  ASSERT_TRUE(writeFile(dir.file("a.bmp"), Bytes(10, 'x')));
  EXPECT_EQ(run({dir.file("logo.lgo"), dir.file("a.bmp")}).status, exit_status::kOk);
  EXPECT_EQ(readFile(dir.file("a.bmp")), renderPreview(*planes));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.bmp", "logo.lgo"}));
}

TEST_F(RunPreviewTest, PictureThatCannotBeWritten) {
  writeLogo("logo.lgo");
  std::filesystem::create_directory(dir.file("a.bmp"));
  const Outcome r = run({dir.file("logo.lgo"), dir.file("a.bmp")});
  EXPECT_EQ(r.status, exit_status::kWriteFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error writing output file " + dir.file("a.bmp") + ": " +
                       std::make_error_code(std::errc::is_a_directory).message() + "\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.bmp", "logo.lgo"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("a.bmp")));
}

// Each kind of defect: its one line, its status, and no picture (nor any temporary) left behind.
TEST_F(RunPreviewTest, DefectiveInputs) {
  using Files = std::vector<std::pair<std::string, Bytes>>;
  const Bytes logo = encodeBootLogo(*planes);
  std::array<Bytes, 4> dumps;
  for (std::size_t n = 0; n < 4; ++n) dumps[n] = formatMakelogoDump(planes->planes[n]);
  // The dump set with dump n replaced, or left out when `replacement` is null.
  auto dumpsWith = [&](std::size_t n, const Bytes* replacement) {
    Files files;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::string name = "x.vr" + std::to_string(k);
      if (k != n) {
        files.emplace_back(name, dumps[k]);
      } else if (replacement != nullptr) {
        files.emplace_back(name, *replacement);
      }
    }
    return files;
  };
  auto logoWith = [&](std::size_t at, std::uint8_t value) {
    Bytes file = logo;
    file[at] = value;
    return Files{{"x.lgo", file}};
  };
  Bytes lineFeedsOnly;
  for (std::uint8_t c : dumps[1]) {
    if (c != '\r') lineFeedsOnly.push_back(c);
  }
  Bytes outOfOrder = dumps[0];
  outOfOrder[kDumpLineLength * 4 + 9] = '1';  // line 5 claims address 000a0041
  const Bytes noEndOfFile(dumps[3].begin(), dumps[3].end() - 1);
  const std::string noSuchFile =
      std::make_error_code(std::errc::no_such_file_or_directory).message();
  const std::size_t plane1 = loadU32(logo, 8);
  const std::uint32_t plane2 = loadU32(logo, 16);
  const struct {
    std::string name;
    Files files;
    std::string input;
    int status;
    std::string message;  // '@' stands for the directory
  } cases[] = {
      {"missing logo",
       {},
       "x.lgo",
       exit_status::kUnreadable,
       "Error opening @x.lgo: " + noSuchFile},
      {"directory not chaining", logoWith(16, static_cast<std::uint8_t>(plane2 + 1)), "x.lgo",
       exit_status::kDefective,
       "Error in @x.lgo: plane 2, byte offset 16: data offset " + std::to_string(plane2 + 1) +
           " should be " + std::to_string(plane2) +
           " (the previous plane's offset plus its length)"},
      {"logo cut short",
       {{"x.lgo", Bytes(logo.begin(), logo.begin() + 40)}},
       "x.lgo",
       exit_status::kDefective,
       "Error in @x.lgo: plane 0, byte offset 4: data of " + std::to_string(loadU32(logo, 4)) +
           " bytes from offset 32 runs past the end of the file of 40 bytes"},
      {"copy before the plane's start", logoWith(plane1, 0x02), "x.lgo", exit_status::kDefective,
       "Error in @x.lgo: plane 1, byte offset " + std::to_string(plane1) + ": copy from " +
           std::to_string(16 * logo[plane1 + 1]) +
           " bytes back reaches before the start of the plane (0 bytes decoded)"},
      {"oversized logo",
       {{"x.lgo", Bytes(kMaxInputBytes + 1, 0)}},
       "x.lgo",
       exit_status::kDefective,
       "Error in @x.lgo: byte offset 1048576: the file is larger than any boot logo or plane "
       "dump"},
      {"dump with LF line ends", dumpsWith(1, &lineFeedsOnly), "x.vr2", exit_status::kDefective,
       "Error in @x.vr1: plane 1, line 1, column 52: the line ends in a line feed without a "
       "carriage return"},
      {"dump line out of order", dumpsWith(0, &outOfOrder), "x.vr3", exit_status::kDefective,
       "Error in @x.vr0: plane 0, line 5, column 3: address 000a0041 out of order, expected "
       "000a0040"},
      {"dump without 0x1A", dumpsWith(3, &noEndOfFile), "x.vr0", exit_status::kDefective,
       "Error in @x.vr3: plane 3, byte offset 127200: the end-of-file byte 0x1A is missing after "
       "line 2400"},
      {"missing dump", dumpsWith(2, nullptr), "x.vr1", exit_status::kUnreadable,
       "Error opening @x.vr2: " + noSuchFile},
  };
  for (const auto& c : cases) {
    TempDir here;
    for (const auto& file : c.files) ASSERT_TRUE(writeFile(here.file(file.first), file.second));
    const std::vector<std::string> before = here.entries();
    const Outcome r = run({here.file(c.input), here.file("out.bmp")});
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    std::string message = c.message;
    message.replace(message.find('@'), 1, here.path() + "/");
    EXPECT_EQ(r.err, message + "\n") << c.name;
    EXPECT_EQ(here.entries(), before) << c.name;
  }
}

TEST_F(RunPreviewTest, InputThatIsADirectory) {
  std::filesystem::create_directory(dir.file("x.lgo"));
  const Outcome r = run({dir.file("x.lgo"), dir.file("out.bmp")});
  EXPECT_EQ(r.status, exit_status::kUnreadable);
  EXPECT_EQ(r.err.rfind("Error ", 0), 0u);
  EXPECT_NE(r.err.find(dir.file("x.lgo") + ": "), std::string::npos);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.lgo"});
}

// The real program, run as a user would.
class PreviewProgramTest : public RunPreviewTest {
 protected:
  ProgramResult runBinary(const std::vector<std::string>& args) {
    return runProgram(TARNWICK_PREVIEW_BINARY, args, dir.path());
  }
};

TEST_F(PreviewProgramTest, UsageAndStatuses) {
  ProgramResult r = runBinary({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, previewUsageText());
  EXPECT_TRUE(dir.entries().empty());

  r = runBinary({"nosuch.lgo"});
  EXPECT_EQ(r.status, exit_status::kUnreadable);
  EXPECT_EQ(r.err, "Error opening nosuch.lgo: " +
                       std::make_error_code(std::errc::no_such_file_or_directory).message() + "\n");
  EXPECT_TRUE(dir.entries().empty());

  ASSERT_TRUE(writeFile(dir.file("logo.png"), {0x89, 'P', 'N', 'G'}));
  r = runBinary({"logo.png"});
  EXPECT_EQ(r.status, exit_status::kUsageError);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.png"});
}

TEST_F(PreviewProgramTest, DefaultNameLandsInTheCurrentDirectory) {
  std::filesystem::create_directory(dir.file("in"));
  ASSERT_TRUE(writeFile(dir.file("in/logo.LGO"), encodeBootLogo(*planes)));
  const ProgramResult r = runBinary({"in/logo.LGO"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Wrote logo-preview.bmp.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(readFile(dir.file("logo-preview.bmp")), renderPreview(*planes));
}

// The logo as it lies on the boot drive, under the name the system gives it, or a copy kept.
TEST_F(PreviewProgramTest, ALogoIsKnownByItsContentUnderAnyName) {
  for (const char* name : {"OS2LOGO", "OS2LOGO.OLD"}) {
    TempDir here;
    ASSERT_TRUE(writeFile(here.file(name), encodeBootLogo(*planes)));
    const ProgramResult r = runProgram(TARNWICK_PREVIEW_BINARY, {name}, here.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Wrote OS2LOGO-preview.bmp.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(here.file("OS2LOGO-preview.bmp")), renderPreview(*planes)) << name;
  }

  // Known as a logo, it is checked as one.
  Bytes logo = encodeBootLogo(*planes);
  logo[loadU32(logo, 24)] = 0x02;  // plane 3 starts with a copy from before its start
  ASSERT_TRUE(writeFile(dir.file("OS2LOGO"), logo));
  ProgramResult r = runBinary({"OS2LOGO", "out.bmp"});
  EXPECT_EQ(r.status, exit_status::kDefective);
  EXPECT_EQ(r.err.rfind("Error in OS2LOGO: plane 3, byte offset ", 0), 0u) << r.err;

  // Replacing it would lose the very logo the picture shows.
  r = runBinary({"OS2LOGO", "./OS2LOGO"});
  EXPECT_EQ(r.status, exit_status::kUsageError);
  EXPECT_EQ(readFile(dir.file("OS2LOGO")), logo);

  r = runBinary({"NOLOGO"});
  EXPECT_EQ(r.status, exit_status::kUnreadable);
  EXPECT_EQ(r.err, "Error opening NOLOGO: " +
                       std::make_error_code(std::errc::no_such_file_or_directory).message() + "\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"OS2LOGO"});
}

TEST_F(PreviewProgramTest, DefectLeavesNoPicture) {
  Bytes logo = encodeBootLogo(*planes);
  logo.push_back(0);
  ASSERT_TRUE(writeFile(dir.file("logo.lgo"), logo));
  const ProgramResult r = runBinary({"logo.lgo"});
  EXPECT_EQ(r.status, exit_status::kDefective);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error in logo.lgo: byte offset " + std::to_string(logo.size() - 1) +
                       ": 1 byte follows plane 3's data, where the file should end\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.lgo"});
}

// An output that is the same file as an input, by whatever name, is refused before anything is
// read or written.
TEST_F(RunPreviewTest, OutputThatIsAnInputIsRefused) {
  writeLogo("logo.lgo");
  writeDumps("logo");
  namespace fs = std::filesystem;
  fs::create_symlink("logo.lgo", dir.file("symbolic.bmp"));
  fs::create_hard_link(dir.file("logo.vr3"), dir.file("hard.bmp"));
  const std::vector<std::string> before = dir.entries();
  const struct {
    std::string input;
    std::string output;
    std::string same;  // the input the output is
  } cases[] = {
      {"logo.lgo", "logo.lgo", "logo.lgo"},     {"logo.lgo", "./logo.lgo", "logo.lgo"},
      {"logo.lgo", "symbolic.bmp", "logo.lgo"}, {"logo.vr0", "hard.bmp", "logo.vr3"},
      {"logo.vr0", "logo.vr2", "logo.vr2"},     {"logo.vr1", "logo.vr1", "logo.vr1"},
  };
  std::map<std::string, Bytes> contents;
  for (const std::string& name : before) contents[name] = readFile(dir.file(name));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string output = dir.path() + "/" + c.output;
    const Outcome r = run({dir.file(c.input), output});
    EXPECT_EQ(r.status, exit_status::kUsageError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: " + output + " is the same file as the input " + dir.file(c.same) +
                         "; tarnwick-preview --help tells the usage.\n");
    EXPECT_EQ(dir.entries(), before);
    for (const auto& [name, bytes] : contents) EXPECT_EQ(readFile(dir.file(name)), bytes) << name;
  }
}

// "-" is standard output: the picture alone, with no other line there and no file made.
TEST_F(PreviewProgramTest, DashWritesThePictureToStandardOutput) {
  writeLogo("logo.lgo");
  ProgramResult r = runBinary({"logo.lgo", "-"});
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Bytes(r.out.begin(), r.out.end()) == renderPreview(*planes));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.lgo"});

  r = runProgram("/bin/sh", {"-c", "\"$0\" logo.lgo - >/dev/full", TARNWICK_PREVIEW_BINARY},
                 dir.path());
  EXPECT_EQ(r.status, exit_status::kWriteFailed);
  EXPECT_EQ(r.err, "Error writing standard output: " +
                       std::make_error_code(std::errc::no_space_on_device).message() + "\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.lgo"});
}

// A picture named by a symbolic link replaces the link's target; the link stays.
TEST_F(RunPreviewTest, OutputLinkIsFollowed) {
  writeLogo("logo.lgo");
  ASSERT_TRUE(writeFile(dir.file("old.bmp"), {'o', 'l', 'd'}));
  std::filesystem::create_symlink("old.bmp", dir.file("link.bmp"));
  const Outcome r = run({dir.file("logo.lgo"), dir.file("link.bmp")});
  EXPECT_EQ(r.status, exit_status::kOk) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bmp")));
  EXPECT_EQ(readFile(dir.file("old.bmp")), renderPreview(*planes));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.bmp", "logo.lgo", "old.bmp"}));
}

}  // namespace
