#include "prepare/prepare_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bitmap/bitmap_image.h"
#include "bitmap/byte_stream.h"
#include "bitmap/reference_palette.h"
#include "prepare/decode/open_picture.h"
#include "tarnwick_version.h"
#include "testing/bmp_fixture.h"
#include "testing/decoder_test_util.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

const std::string kPrepare = TARNWICK_PREPARE_BINARY;

BmpRecipe bmpRecipe(std::int32_t width, std::int32_t height, std::uint16_t bits,
                    std::uint32_t headerSize = 40) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bitsPerPixel = bits;
  recipe.headerSize = headerSize;
  return recipe;
}

// A photo-like gradient, `channels` samples a pixel.
std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height, int channels) {
  std::vector<std::uint8_t> samples;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t v[4] = {static_cast<std::uint8_t>(x * 255 / width),
                                 static_cast<std::uint8_t>(y * 255 / height),
                                 static_cast<std::uint8_t>((x + y) % 256), 255};
      samples.insert(samples.end(), v, v + channels);
    }
  }
  return samples;
}

// The converter's own reading of a prepared picture: colour indices, row 0 on top.
struct Indexed {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes indices;
};

Indexed readPrepared(const std::string& path) {
  const Bytes bytes = readFile(path);
  ByteStream stream(bytes.data(), bytes.size());
  const BitmapImage image(stream);
  EXPECT_EQ(image.status(), 0) << path;
  EXPECT_EQ(image.infoHeader().bitsPerPixel, 4);
  return {image.width(), image.height(), image.pixels()};
}

// Every colour index in a pattern that is neither flat nor regular.
Bytes indexPattern(std::uint32_t width, std::uint32_t height) {
  Bytes indices(std::size_t{width} * height);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    indices[i] = static_cast<std::uint8_t>((i / 3 + i / width * 5 + i % 7) % 16);
  }
  return indices;
}

struct UsageCase {
  std::vector<std::string> args;
  int status;
  std::string errorPart;
};

TEST(PrepareProgram, TellsItsVersion) {
  TempDir dir;
  const ProgramResult r = runProgram(kPrepare, {"--version"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("tarnwick-prepare ") + kTarnwickVersion + "\n");
}

TEST(PrepareProgram, UsageErrorsAndHelp) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("in.bmp"), makeBmp({})));
  const UsageCase cases[] = {
      {{}, 0, ""},
      {{"--help"}, 0, ""},
      {{"in.bmp", "-h"}, 0, ""},
      {{"--version"}, 0, ""},
      {{"--bogus", "in.bmp"}, 1, "unknown option --bogus"},
      {{"in.bmp", "--background", "16"}, 1, "0 to 15"},
      {{"in.bmp", "--background=x"}, 1, "0 to 15"},
      {{"in.bmp", "--background"}, 1, "needs a value"},
      {{"in.bmp", "--dither", "sideways"}, 1, "--dither"},
      {{"in.bmp", "--full=1"}, 1, "takes no value"},
      {{"in.bmp", "a.bmp", "b.bmp"}, 1, "too many"},
      {{"--full"}, 1, "no input"},
      {{"in.bmp", "in.bmp"}, 1, "is the input itself"},
      {{"in.bmp", "./in.bmp"}, 1, "is the input itself"},
      {{"missing.png"}, 2, "missing.png"},
      {{"in.bmp", "--horizontal", "X"}, 1, "L, C or R"},
      {{"in.bmp", "--vertical=l"}, 1, "T, C or B"},
      {{"in.bmp", "out.png"}, 1, "the output out.png should end in .lgo"},
      {{"in.bmp", "out.lgo.old"}, 1, ".vr0 to .vr3"},
      {{"in.bmp", "out.vr4"}, 1, "in .bmp"},
      {{"in.bmp", "out.vr0", "--full"}, 1, "--full cannot be used with the .vr0 to .vr3 dumps"},
      {{"in.bmp", "OUT.VR3", "--full"}, 1, "--full cannot"},
      // tarnwick's options, wherever they stand, and with nothing read or written.
      {{"in.bmp", "/B1"},
       1,
       "Error: /B1 is an option of tarnwick; tarnwick-prepare takes --background 1 instead.\n"},
      {{"missing.png", "out.lgo", "/b12"}, 1, "takes --background 12 instead"},
      {{"/F", "in.bmp"}, 1, "/F is an option of tarnwick; tarnwick-prepare takes --full instead"},
      {{"in.bmp", "out.lgo", "/m"},
       1,
       "takes an output name ending in .vr0 for the MAKELOGO dumps"},
      {{"in.bmp", "/hl"}, 1, "takes --horizontal L instead"},
      {{"in.bmp", "/Hz"}, 1, "takes --horizontal C instead"},
      {{"in.bmp", "/VB"}, 1, "takes --vertical B instead"},
      {{"in.bmp", "/v"}, 1, "takes --vertical C instead"},
      // Every shape tarnwick reads, with the dash too, the advice being what tarnwick reads.
      {{"in.bmp", "/FF"}, 1, "/FF is an option of tarnwick; tarnwick-prepare takes --full instead"},
      {{"in.bmp", "/F1"}, 1, "takes --full instead"},
      {{"in.bmp", "/MM"}, 1, "takes an output name ending in .vr0"},
      {{"in.bmp", "/H1"}, 1, "takes --horizontal C instead"},
      {{"in.bmp", "/Bx"}, 1, "takes --background 0 instead"},
      {{"in.bmp", "/b-1"}, 1, "takes --background 0 instead"},
      {{"in.bmp", "/B1000"}, 1, "takes --background 0 instead"},
      {{"in.bmp", "/B271"}, 1, "takes --background 15 instead"},
      {{"in.bmp", "-B1"}, 1, "-B1 is an option of tarnwick; tarnwick-prepare takes --background 1"},
      {{"in.bmp", "-F"}, 1, "takes --full instead"},
      {{"in.bmp", "out.lgo", "-M"}, 1, "takes an output name ending in .vr0"},
      // A file directly in the root without an extension is taken for one of them.
      {{"in.bmp", "/X"}, 1, "the output /X would be a file directly in / without an extension"},
      {{"in.bmp", "/OS2LOGO"}, 1, "give a longer path, such as /./OS2LOGO"},
  };
  for (const UsageCase& c : cases) {
    const ProgramResult r = runProgram(kPrepare, c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_TRUE(r.err.empty()) << r.err;
      EXPECT_FALSE(r.out.empty());
    } else {
      EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.bmp"});
  }
}

struct InputKind {
  const char* name;
  std::function<Bytes()> make;
  std::vector<std::string> options;
  std::uint32_t width, height;  // of the prepared picture
};

TEST(PrepareProgram, EveryKindOfInputBecomesAPictureTheConverterTakes) {
  const InputKind kinds[] = {
      {"small.bmp", [] { return makeBmp(bmpRecipe(20, 10, 8)); }, {}, 20, 10},
      {"topdown.bmp", [] { return makeBmp(bmpRecipe(9, -7, 1)); }, {}, 9, 7},
      {"core.bmp", [] { return makeBmp(bmpRecipe(33, 5, 4, 12)); }, {"--enlarge"}, 640, 97},
      {"large.bmp", [] { return makeBmp(bmpRecipe(1300, 500, 4)); }, {}, 640, 246},
      {"tall.bmp", [] { return makeBmp(bmpRecipe(300, 960, 8)); }, {"--full"}, 150, 480},
#ifdef TARNWICK_HAVE_PNG
      {"photo.png",
       [] {
         PngRecipe recipe;
         recipe.width = 900;
         recipe.height = 500;
         recipe.colourType = 2;
         const Bytes samples = gradient(900, 500, 3);
         recipe.samples.assign(samples.begin(), samples.end());
         return makePng(recipe);
       },
       {},
       640,
       356},
      {"grey16.png",
       [] {
         PngRecipe recipe;
         recipe.width = 50;
         recipe.height = 40;
         recipe.bitDepth = 16;
         recipe.interlaced = true;
         for (std::uint32_t i = 0; i < 50 * 40; ++i) recipe.samples.push_back(i * 30 % 65536);
         return makePng(recipe);
       },
       {"--dither", "none"},
       50,
       40},
#endif
#ifdef TARNWICK_HAVE_JPEG
      {"camera.jpg",
       [] {
         JpegRecipe recipe;
         recipe.width = 1600;
         recipe.height = 1200;
         recipe.progressive = true;
         recipe.samples = gradient(1600, 1200, 3);
         return makeJpeg(recipe);
       },
       {},
       533,
       400},
#endif
#ifdef TARNWICK_HAVE_GIF
      {"frame.gif",
       [] {
         GifRecipe recipe;
         recipe.screenWidth = recipe.width = 30;
         recipe.screenHeight = recipe.height = 20;
         recipe.globalColours = {0, 0, 0, 250, 10, 10, 10, 250, 10, 90, 90, 90};
         for (int i = 0; i < 30 * 20; ++i)
           recipe.indices.push_back(static_cast<std::uint8_t>(i % 4));
         return makeGif(recipe);
       },
       {},
       30,
       20},
#endif
  };
  for (const InputKind& kind : kinds) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file(kind.name), kind.make()));
    std::vector<std::string> args = {kind.name, "out.bmp"};
    args.insert(args.end(), kind.options.begin(), kind.options.end());
    const ProgramResult r = runProgram(kPrepare, args, dir.path());
    ASSERT_EQ(r.status, 0) << kind.name << ": " << r.err;
    const Indexed out = readPrepared(dir.file("out.bmp"));
    EXPECT_EQ(out.width, kind.width) << kind.name;
    EXPECT_EQ(out.height, kind.height) << kind.name;
    EXPECT_EQ(runProgram(TARNWICK_BINARY, {"out.bmp"}, dir.path()).status, 0) << kind.name;
  }
}

// The 16 colours in, the same 16 out at the same places, then through the converter and the
// preview onto the screen where the converter centres it.
TEST(PrepareProgram, SixteenColoursSurviveTheWholeChainToTheScreen) {
  const std::uint32_t width = 101, height = 37;
  BmpRecipe recipe = bmpRecipe(width, height, 8);
  recipe.indices = indexPattern(width, height);
  for (const char* dither : {"best", "none"}) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("logo.bmp"), makeBmp(recipe)));
    ASSERT_EQ(runProgram(kPrepare, {"logo.bmp", "--dither", dither}, dir.path()).status, 0);
    const Indexed prepared = readPrepared(dir.file("logo-prepared.bmp"));
    EXPECT_EQ(prepared.indices, recipe.indices) << dither;

    ASSERT_EQ(runProgram(TARNWICK_BINARY, {"logo-prepared", "/B12"}, dir.path()).status, 0);
    ASSERT_EQ(
        runProgram(TARNWICK_PREVIEW_BINARY, {"logo-prepared.lgo", "screen.bmp"}, dir.path()).status,
        0);
    const Indexed screen = readPrepared(dir.file("screen.bmp"));
    ASSERT_EQ(screen.width, 640u);
    const std::uint32_t left = (640 - width) / 2, top = (400 - height) / 2;
    for (std::uint32_t y = 0; y < 400; ++y) {
      for (std::uint32_t x = 0; x < 640; ++x) {
        const bool inside = x >= left && x < left + width && y >= top && y < top + height;
        const std::uint8_t want =
            inside ? recipe.indices[(y - top) * width + (x - left)] : std::uint8_t{12};
        ASSERT_EQ(screen.indices[y * 640 + x], want) << dither << " at " << x << "," << y;
      }
    }
  }
}

#ifdef TARNWICK_HAVE_PNG
// The left half fully transparent, the right half opaque white: the background colour chosen
// shows, and nothing of the hidden pixels' own colour.
TEST(PrepareProgram, TransparencyShowsTheChosenBackground) {
  const std::uint32_t width = 40, height = 10;
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.colourType = 6;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool hidden = x < width / 2;
      recipe.samples.insert(recipe.samples.end(),
                            {static_cast<std::uint16_t>(hidden ? 0 : 255), 255,
                             static_cast<std::uint16_t>(hidden ? 0 : 255),
                             static_cast<std::uint16_t>(hidden ? 0 : 255)});
    }
  }
  for (const char* background : {"0", "4", "13"}) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("in.png"), makePng(recipe)));
    ASSERT_EQ(
        runProgram(kPrepare, {"in.png", "out.bmp", "--background", background}, dir.path()).status,
        0);
    const Indexed out = readPrepared(dir.file("out.bmp"));
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const int want = x < width / 2 ? std::stoi(background) : 15;
        ASSERT_EQ(out.indices[y * width + x], want) << background << " at " << x << "," << y;
      }
    }
  }
}
#endif

#ifdef TARNWICK_HAVE_JPEG
// A phone's picture stored on its side, red on the left and blue on the right, with the
// orientation that turns it a quarter clockwise: upright, red is on top.
TEST(PrepareProgram, ThePhotosOwnOrientationIsApplied) {
  const std::uint32_t width = 64, height = 32;
  JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool red = x < width / 2;
      recipe.samples.insert(recipe.samples.end(), {static_cast<std::uint8_t>(red ? 255 : 0), 0,
                                                   static_cast<std::uint8_t>(red ? 0 : 255)});
    }
  }
  recipe.exif = makeExif(6, false);
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("phone.jpg"), makeJpeg(recipe)));
  ASSERT_EQ(runProgram(kPrepare, {"phone.jpg", "--dither", "none"}, dir.path()).status, 0);
  const Indexed out = readPrepared(dir.file("phone-prepared.bmp"));
  ASSERT_EQ(out.width, height);
  ASSERT_EQ(out.height, width);
  // Away from the seam, where the compression blurs.
  for (std::uint32_t x = 0; x < out.width; ++x) {
    EXPECT_EQ(out.indices[4 * out.width + x], 12) << x;                // red
    EXPECT_EQ(out.indices[(out.height - 5) * out.width + x], 9) << x;  // blue
  }
}
#endif

TEST(PrepareProgram, DamagedInputsWriteNothing) {
  const Bytes good = makeBmp(bmpRecipe(64, 64, 8));
  struct Case {
    const char* name;
    Bytes bytes;
    int status;
  };
  const auto cut = [](Bytes bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
  };
  std::vector<Case> cases = {
      {"empty.png", {}, 4},
      {"text.jpg", Bytes{'h', 'e', 'l', 'l', 'o'}, 4},
      {"cut.bmp", Bytes(good.begin(), good.begin() + 600), 4},
      {"header.bmp", Bytes(good.begin(), good.begin() + 20), 4},
  };
#ifdef TARNWICK_HAVE_PNG
  PngRecipe png;
  png.width = png.height = 64;
  png.colourType = 2;
  const Bytes samples = gradient(64, 64, 3);
  png.samples.assign(samples.begin(), samples.end());
  cases.push_back({"cut.png", cut(makePng(png)), 4});
#endif
#ifdef TARNWICK_HAVE_JPEG
  JpegRecipe jpeg;
  jpeg.width = jpeg.height = 64;
  jpeg.samples = gradient(64, 64, 3);
  cases.push_back({"cut.jpg", cut(makeJpeg(jpeg)), 4});
#endif
#ifdef TARNWICK_HAVE_GIF
  GifRecipe gif;
  gif.screenWidth = gif.width = gif.screenHeight = gif.height = 64;
  gif.globalColours = {0, 0, 0, 255, 255, 255};
  for (int i = 0; i < 64 * 64; ++i) gif.indices.push_back(static_cast<std::uint8_t>(i * i % 7 / 6));
  cases.push_back({"cut.gif", cut(makeGif(gif)), 4});
#endif
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file(c.name), c.bytes));
    ASSERT_TRUE(writeFile(dir.file("old.bmp"), good));
    const ProgramResult r = runProgram(kPrepare, {c.name, "old.bmp"}, dir.path());
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(readFile(dir.file("old.bmp")), good) << c.name;
    std::vector<std::string> want = {c.name, "old.bmp"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dir.entries(), want) << c.name;
  }
}

// A file named like one of tarnwick's options is given with its directory.
TEST(PrepareProgram, AFileNamedLikeAConverterOptionCanStillBeWritten) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("in.bmp"), makeBmp({})));
  const ProgramResult r = runProgram(kPrepare, {"in.bmp", "./B1"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Wrote the boot logo ./B1 (1x1 picture on 400 lines).\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"B1", "in.bmp"}));
}

// Any one of the dumps' names is taken as the set, so each of the four must spare the input.
TEST(PrepareProgram, NoDumpOfTheSetReplacesTheInput) {
  TempDir dir;
  const Bytes picture = makeBmp({});
  ASSERT_TRUE(writeFile(dir.file("logo.vr2"), picture));
  const ProgramResult r = runProgram(kPrepare, {"logo.vr2", "logo.vr0"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the output logo.vr2 is the input itself"), std::string::npos) << r.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"logo.vr2"});
  EXPECT_EQ(readFile(dir.file("logo.vr2")), picture);
}

// The logo and the dumps straight from a picture are the very files tarnwick makes of the
// prepared picture with the matching options, which is the command printed for it.
TEST(PrepareProgram, LogoAndDumpsAreWhatTarnwickMakesOfThePreparedPicture) {
  struct Case {
    std::string output;
    std::vector<std::string> options;
    std::vector<std::string> converterOptions;
    std::string wrote;  // the report's line for the output
  };
  const Case cases[] = {
      {"holiday.lgo", {}, {}, "Wrote the boot logo holiday.lgo (101x37 picture on 400 lines).\n"},
      {"OS2LOGO",
       {"--background", "1", "--horizontal", "l", "--vertical=B"},
       {"/B1", "/HL", "/VB"},
       "Wrote the boot logo OS2LOGO (101x37 picture on 400 lines).\n"},
      {"Full.LGO",
       {"--full", "--vertical", "t", "--horizontal", "R", "--background=15"},
       {"/B15", "/HR", "/VT", "/F"},
       "Wrote the boot logo Full.LGO (101x37 picture on 480 lines).\n"},
      {"big.lgo",
       {"--full", "--enlarge", "--dither", "none"},
       {"/F"},
       "Wrote the boot logo big.lgo (640x234 picture on 480 lines).\n"},
      {"plane.vr2",
       {"--background", "12", "--horizontal", "C", "--vertical", "b"},
       {"/B12", "/VB", "/M"},
       "Wrote the MAKELOGO dumps plane.vr0 to plane.vr3 (101x37 picture on 400 lines).\n"},
      {"PLANE.VR0",
       {},
       {"/M"},
       "Wrote the MAKELOGO dumps PLANE.VR0 to PLANE.VR3 (101x37 picture on 400 lines).\n"},
  };
  BmpRecipe recipe = bmpRecipe(101, 37, 8);
  recipe.indices = indexPattern(101, 37);
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("in.bmp"), makeBmp(recipe)));
    std::vector<std::string> args = {"in.bmp", c.output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProgramResult r = runProgram(kPrepare, args, dir.path());
    ASSERT_EQ(r.status, 0) << c.output << ": " << r.err;
    EXPECT_EQ(r.out, c.wrote);
    EXPECT_EQ(r.err, "");

    args[1] = "x.bmp";
    r = runProgram(kPrepare, args, dir.path());
    ASSERT_EQ(r.status, 0) << c.output << ": " << r.err;
    std::vector<std::string> converterArgs = {"x.bmp"};
    std::string command = "tarnwick x.bmp";
    for (const std::string& option : c.converterOptions) {
      converterArgs.push_back(option);
      if (option != "/M") command += " " + option;
    }
    const std::string size = c.output == "big.lgo" ? "640x234" : "101x37";
    EXPECT_EQ(r.out,
              "Wrote x.bmp (" + size + ").\nMake the boot logo of it with: " + command + "\n");
    r = runProgram(TARNWICK_BINARY, converterArgs, dir.path());
    ASSERT_EQ(r.status, 0) << c.output << ": " << r.out;

    const std::string stem = c.output.substr(0, c.output.find('.'));
    if (c.output.find(".vr") == std::string::npos && c.output.find(".VR") == std::string::npos) {
      EXPECT_EQ(readFile(dir.file(c.output)), readFile(dir.file("x.lgo"))) << c.output;
    } else {
      const std::string extension = c.output.substr(c.output.size() - 4, 3);
      for (const char n : {'0', '1', '2', '3'}) {
        const Bytes dump = readFile(dir.file(stem + extension + n));
        EXPECT_FALSE(dump.empty()) << c.output << " " << n;
        EXPECT_EQ(dump, readFile(dir.file(std::string("x.vr") + n))) << c.output << " " << n;
      }
    }
  }
}

// The command after a prepared picture's name is one the shell gives back as that name.
TEST(PrepareProgram, ThePrintedCommandQuotesAnAwkwardName) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("in.bmp"), makeBmp({})));
  const ProgramResult r = runProgram(kPrepare, {"in.bmp", "it's mine.bmp", "--full"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nMake the boot logo of it with: tarnwick 'it'\\''s mine.bmp' /F\n"),
            std::string::npos)
      << r.out;
}

TEST(PrepareProgram, AnOutputThatCannotBeWrittenIsReported) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("in.bmp"), makeBmp({})));
  const ProgramResult r = runProgram(kPrepare, {"in.bmp", "no/such/dir/out.bmp"}, dir.path());
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("out.bmp"), std::string::npos) << r.err;
}

// "-" is standard input and standard output; a pipe is read whole however the format seeks,
// and one that never ends stops at the limit.
TEST(PrepareProgram, StandardInputAndOutputAndPipes) {
  TempDir dir;
  // Bottom-up and wider than one read: the reader goes to the last rows first.
  ASSERT_TRUE(writeFile(dir.file("in.bmp"), makeBmp(bmpRecipe(700, 300, 8))));
  ASSERT_EQ(runProgram(kPrepare, {"in.bmp", "file.bmp"}, dir.path()).status, 0);
  const Bytes expected = readFile(dir.file("file.bmp"));
  // The header of a 6000 by 4000 24-bit picture, whose pixels are 72 MB on.
  Bytes header = makeBmp(bmpRecipe(1, 1, 24));
  header.resize(54);
  const std::uint8_t size[] = {0x70, 0x17, 0, 0, 0xA0, 0x0F, 0, 0};
  std::copy(std::begin(size), std::end(size), header.begin() + 18);
  ASSERT_TRUE(writeFile(dir.file("endless.head"), header));
  struct Case {
    std::string command;  // $0 is the program
    int status;
    std::string output;  // the file that holds the picture, or "" for standard output
    std::string out;
    std::string err;
  };
  const std::string wrote =
      "Wrote stdin-prepared.bmp (640x274).\n"
      "Make the boot logo of it with: tarnwick stdin-prepared.bmp\n";
  const Case cases[] = {
      {"cat in.bmp | \"$0\" -", 0, "stdin-prepared.bmp", wrote, ""},
      {"cat in.bmp | \"$0\" /dev/stdin piped.bmp", 0, "piped.bmp",
       "Wrote piped.bmp (640x274).\nMake the boot logo of it with: tarnwick piped.bmp\n", ""},
      {"\"$0\" in.bmp -", 0, "", "", ""},
      {"cat in.bmp | \"$0\" - -", 0, "", "", ""},
      {"\"$0\" - < in.bmp", 0, "stdin-prepared.bmp", wrote, ""},
      {"head -c 5000 in.bmp | \"$0\" -", 4, "", "",
       "Error in standard input: BMP: the file ends inside the pixel data\n"},
      {"\"$0\" - < /dev/zero", 4, "", "",
       "Error in standard input: not a picture this program reads (" +
           std::string(readablePictureFormats()) + ")\n"},
      {"cat endless.head /dev/zero | \"$0\" - out.bmp", 2, "", "",
       "Error: standard input: cannot read the file: longer than 56 MiB, the most read from a "
       "pipe or device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ProgramResult r = runProgram("/bin/sh", {"-c", c.command, kPrepare}, dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status == 0 && c.output.empty()) {
      EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), expected);
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    if (!c.output.empty()) {
      EXPECT_EQ(readFile(dir.file(c.output)), expected);
      std::remove(dir.file(c.output).c_str());
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"endless.head", "file.bmp", "in.bmp"}));
  }
}

}  // namespace
