// The companion programs with their standard input and output, as a shell gives them: an input
// stream that is the output file, and outputs that are pipes reached by a name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bmp_fixture.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kPrepare = TARNWICK_PREPARE_BINARY;
const std::string kPreview = TARNWICK_PREVIEW_BINARY;

ProgramResult runShell(const std::string& command, const std::string& dir) {
  return runProgram("/bin/sh", {"-c", command, kPrepare, kPreview}, dir);
}

// Standard input is checked as a named input is: by the file it is open on.
TEST(StandardStreamsTest, AnInputStreamThatIsTheOutputIsRefused) {
  TempDir dir;
  const Bytes picture = makeBmp({});
  ASSERT_TRUE(writeFile(dir.file("pic.bmp"), picture));
  ASSERT_TRUE(writeFile(dir.file("other.bmp"), picture));
  struct Case {
    std::string command;  // $0 is tarnwick-prepare
    std::string output;   // "" when the run is refused
  };
  const Case cases[] = {
      {"\"$0\" - pic.bmp < pic.bmp", ""},
      {"\"$0\" /dev/stdin pic.bmp < pic.bmp", ""},
      {"\"$0\" - ./pic.bmp < pic.bmp", ""},
      {"ln -s pic.bmp link.bmp; \"$0\" - link.bmp < pic.bmp; s=$?; rm link.bmp; exit $s", ""},
      {"\"$0\" - new.bmp < pic.bmp", "new.bmp"},
      {"cat pic.bmp | \"$0\" - other.bmp", "other.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ProgramResult r = runShell(c.command, dir.path());
    EXPECT_EQ(readFile(dir.file("pic.bmp")), picture);
    if (c.output.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(".bmp is the input itself"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(readFile(dir.file(c.output)), picture);
    }
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"new.bmp", "other.bmp", "pic.bmp"}));
}

// A pipe, however it is named, gets the kind of output its name asks for (no extension: the
// logo), written straight into it and nothing else with it.
TEST(StandardStreamsTest, AnOutputThatIsAPipeIsWrittenDirectly) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("pic.bmp"), makeBmp({})));
  ASSERT_EQ(runShell("\"$0\" pic.bmp pic.lgo && \"$0\" pic.bmp pic.out.bmp && \"$1\" pic.lgo "
                     "view.bmp",
                     dir.path())
                .status,
            0);
  const Bytes logo = readFile(dir.file("pic.lgo"));
  const Bytes picture = readFile(dir.file("pic.out.bmp"));
  const Bytes view = readFile(dir.file("view.bmp"));
  struct Case {
    std::string command;  // $0 is tarnwick-prepare, $1 tarnwick-preview
    const Bytes& bytes;
  };
  const Case cases[] = {
      {"\"$0\" pic.bmp /dev/stdout | cat", logo},
      {"\"$0\" pic.bmp /dev/fd/1 | cat", logo},
      {"\"$0\" pic.bmp /proc/self/fd/1 | cat", logo},
      {"\"$0\" pic.bmp 3>&1 >/dev/null /dev/fd/3 | cat", logo},
      {"\"$1\" pic.lgo /dev/stdout | cat", view},
      {"\"$0\" pic.bmp - | cat", picture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const ProgramResult r = runShell(c.command, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), c.bytes);
  }
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"pic.bmp", "pic.lgo", "pic.out.bmp", "view.bmp"}));
}

}  // namespace
