#include "platform/output_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file_fault_injection.h"
#include "platform/file_handle.h"
#include "platform/platform_files.h"
#include "testing/bmp_fixture.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

TEST(DirectoryPrefixTest, KeepsTextUpToTheLastSlash) {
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
  const Bytes bytes = {'a', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(openNewFile(name.c_str()), nullptr);
  EXPECT_EQ(readFile(name), bytes);
}

TEST(WriteOutputFilesTest, WritesEveryFileExactly) {
  TempDir dir;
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
  EXPECT_FALSE(writeOutputFiles({{dir.file("a"), {9}}, {dir.file("absent/b"), {9}}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing output file " + dir.file("absent/b") + ": " +
                std::make_error_code(std::errc::no_such_file_or_directory).message() + "\n");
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
  EXPECT_EQ(dir.entries().size(), 21u);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(readFile(dir.file(".tarnwick-" + std::to_string(k) + ".tmp")), Bytes{7});
  }
}

// Four outputs, three of which have older files, as a /M run meets them.
class OutputSet {
 public:
  OutputSet() {
    for (const auto& [name, bytes] : old_) EXPECT_TRUE(writeFile(dir_.file(name), bytes));
  }

  std::vector<OutputFile> files() const {
    std::vector<OutputFile> files;
    for (std::size_t n = 0; n < 4; ++n) {
      files.push_back({dir_.file(name(n)), Bytes(3000 + n, static_cast<std::uint8_t>('a' + n))});
    }
    return files;
  }

  // The directory holds exactly the old set or exactly the new one, and nothing else.
  void expectOnlyOldOrNew(bool newSet) const {
    if (newSet) {
      EXPECT_EQ(dir_.entries(), (std::vector<std::string>{name(0), name(1), name(2), name(3)}));
      for (const OutputFile& file : files()) EXPECT_EQ(readFile(file.name), file.bytes);
      return;
    }
    std::vector<std::string> names;
    for (const auto& entry : old_) names.push_back(entry.first);
    EXPECT_EQ(dir_.entries(), names);
    for (const auto& [name, bytes] : old_) EXPECT_EQ(readFile(dir_.file(name)), bytes) << name;
  }

  std::string file(const std::string& name) const { return dir_.file(name); }
  const std::string& directory() const { return dir_.path(); }

  // The new set when its last file is in place, else the old one.
  bool newSetInPlace() const { return readFile(dir_.file(name(3))) == files()[3].bytes; }

 private:
  static std::string name(std::size_t n) { return "w.vr" + std::to_string(n); }

  TempDir dir_;
  const std::map<std::string, Bytes> old_ = {
      {"w.vr0", {'o', '0'}}, {"w.vr1", {'o', '1', '\n'}}, {"w.vr3", {}}};
};

const char* stepName(FileStep step) {
  switch (step) {
    case FileStep::kCreate:
      return "create";
    case FileStep::kWrite:
      return "write";
    case FileStep::kClose:
      return "close";
    case FileStep::kRename:
      return "rename";
    case FileStep::kLink:
      return "link";
    case FileStep::kUnnamed:
      return "unnamed";
    case FileStep::kSync:
      return "sync";
    case FileStep::kRemove:
      return "remove";
  }
  return "?";
}

// A failed removal leaves the file: nothing to check there.
constexpr FileStep kSteps[] = {FileStep::kCreate, FileStep::kUnnamed, FileStep::kWrite,
                               FileStep::kClose,  FileStep::kRename,  FileStep::kLink,
                               FileStep::kSync};
constexpr FileStep kEverySteps[] = {FileStep::kCreate, FileStep::kUnnamed, FileStep::kWrite,
                                    FileStep::kClose,  FileStep::kRename,  FileStep::kLink,
                                    FileStep::kSync,   FileStep::kRemove};

// The ways the system may have it: where links are refused (on Windows always), old files are
// moved aside instead; where files without a name are not to be had (on FAT, on Windows), the
// temporaries are named from the start.
enum class System { kLinux, kNoLinks, kNoUnnamedFiles };

std::string systemName(System system) {
  return system == System::kLinux     ? ""
         : system == System::kNoLinks ? ", links refused"
                                      : ", no unnamed files";
}

std::vector<FileFault> on(System system, const FileFault& fault) {
  switch (system) {
    case System::kLinux:
      break;
    case System::kNoLinks:
      return {fault, {FileStep::kLink, 1, EPERM, 0, true}};
    case System::kNoUnnamedFiles:
      return {fault, {FileStep::kUnnamed, 1, EOPNOTSUPP, 0, true}};
  }
  return {fault};
}

constexpr System kSystems[] = {System::kLinux, System::kNoLinks, System::kNoUnnamedFiles};

// Commits the set in a child process with `faults` armed, so that a signal ends only the child;
// `status` is its wait status. The child exits with 0 when the commit went through before the
// faulted step came, which ends the search for a later step to fault.
bool commitInChild(const OutputSet& set, const std::vector<FileFault>& faults, int& status) {
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stderr);
    injectFileFaults(faults);
    const bool written = writeOutputFiles(set.files());
    _exit(fileFaultPending() && written ? 0 : 1);
  }
  return child > 0 && waitpid(child, &status, 0) == child;
}

// Each step of the commit fails in turn: the run fails with the old set untouched, except that a
// link refused only makes the old file move aside instead, and leaves nothing else behind.
TEST(WriteOutputFilesTest, AFailureAtAnyStepLeavesTheOldSetOrTheWholeNewOne) {
  const std::string reason = std::make_error_code(std::errc::io_error).message();
  for (const System system : kSystems) {
    for (const FileStep step : kSteps) {
      // Refused unnamed files are the system's way, not a failure.
      if (step == FileStep::kUnnamed && system == System::kNoUnnamedFiles) continue;
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(stepName(step)) + " " + std::to_string(nth) + systemName(system));
        const OutputSet set;
        injectFileFaults(on(system, {step, nth, EIO}));
        testing::internal::CaptureStderr();
        const bool written = writeOutputFiles(set.files());
        const std::string err = testing::internal::GetCapturedStderr();
        const bool reached = !fileFaultPending();
        injectFileFaults({});
        if (!reached) {
          EXPECT_GT(nth, 1);
          EXPECT_TRUE(written);
          set.expectOnlyOldOrNew(true);
          break;
        }
        // A link refused only makes the old file move aside, and a directory that cannot be
        // synced keeps its entries where the system puts them.
        if (step != FileStep::kLink && step != FileStep::kSync) {
          EXPECT_FALSE(written);
        }
        if (!written) {
          EXPECT_EQ(err.rfind("Error writing output file ", 0), 0u) << err;
          EXPECT_NE(err.find(".vr"), std::string::npos) << err;
          EXPECT_EQ(err.substr(err.size() - reason.size() - 1), reason + "\n") << err;
        }
        set.expectOnlyOldOrNew(written);
      }
    }
  }
}

// A signal at each step of the commit, held back until the step is over: the process ends by the
// signal with the old set restored, or with the whole new set when the commit was complete.
TEST(WriteOutputFilesTest, ASignalAtAnyStepUndoesTheCommit) {
  for (const System system : kSystems) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      for (const FileStep step : kEverySteps) {
        for (int nth = 1;; ++nth) {
          SCOPED_TRACE(std::string(stepName(step)) + " " + std::to_string(nth) + ", signal " +
                       std::to_string(signal) + systemName(system));
          const OutputSet set;
          int status = 0;
          ASSERT_TRUE(commitInChild(set, on(system, {step, nth, 0, signal}), status));
          if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            set.expectOnlyOldOrNew(true);
            break;
          }
          ASSERT_TRUE(WIFSIGNALED(status));
          EXPECT_EQ(WTERMSIG(status), signal);
          set.expectOnlyOldOrNew(set.newSetInPlace());
        }
        if (HasFailure()) return;
      }
    }
  }
}

// SIGKILL cannot be caught: the run dies outright at each step of the commit in turn, and the
// next run in the directory, whichever it is, finishes the commit or undoes it before anything
// else, and leaves nothing else behind: not a temporary, not a backup, not the journal or lock.
TEST(WriteOutputFilesTest, AKilledRunIsPutInOrderByTheNextRun) {
  enum class Next { kWriting, kReading };
  for (const System system : kSystems) {
    for (const FileStep step : kEverySteps) {
      for (int nth = 1;; ++nth) {
        bool completed = false;
        for (const Next next : {Next::kWriting, Next::kReading}) {
          SCOPED_TRACE(std::string(stepName(step)) + " " + std::to_string(nth) +
                       systemName(system) + (next == Next::kWriting ? ", writing" : ", reading"));
          const OutputSet set;
          int status = 0;
          ASSERT_TRUE(commitInChild(set, on(system, {step, nth, 0, SIGKILL}), status));
          if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            set.expectOnlyOldOrNew(true);
            completed = true;
            break;
          }
          ASSERT_TRUE(WIFSIGNALED(status));
          EXPECT_EQ(WTERMSIG(status), SIGKILL);
          testing::internal::CaptureStderr();
          if (next == Next::kWriting) {
            EXPECT_TRUE(writeOutputFiles({{set.file("other"), {1}}}));
            fs::remove(set.file("other"));
          } else {
            const SettledDirectory settled(set.file("w.vr2"));
          }
          EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
          set.expectOnlyOldOrNew(set.newSetInPlace());
        }
        if (completed) break;
        if (HasFailure()) return;
      }
    }
  }
}

// The journal keeps names with a blank, a '%' or a line break in them as they are: a run killed
// part way through putting such files in place is finished by the next run, whatever the step.
TEST(WriteOutputFilesTest, AKilledRunOfOddNamesIsPutInOrder) {
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE("rename " + std::to_string(nth));
    TempDir dir;
    const std::vector<OutputFile> files = {{dir.file("a b%20.vr0"), {1, 2}},
                                           {dir.file("c\nd%.vr1"), {3}}};
    const pid_t child = fork();
    if (child == 0) {
      std::freopen("/dev/null", "w", stderr);
      injectFileFaults({{FileStep::kRename, nth, 0, SIGKILL}});
      const bool written = writeOutputFiles(files);
      _exit(fileFaultPending() && written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status);
    if (killed) {
      EXPECT_TRUE(writeOutputFiles({{dir.file("other"), {9}}}));
    }
    std::vector<std::string> names = dir.entries();
    names.erase(std::remove(names.begin(), names.end(), "other"), names.end());
    if (names.empty()) continue;  // undone before any file was in place
    EXPECT_EQ(names, (std::vector<std::string>{"a b%20.vr0", "c\nd%.vr1"}));
    for (const OutputFile& file : files) EXPECT_EQ(readFile(file.name), file.bytes);
    if (!killed || HasFailure()) break;
  }
}

// Each program is such a next run: the converter and the preparation writing there, the preview
// reading the dumps; all three before anything else.
TEST(WriteOutputFilesTest, EveryProgramPutsAKilledRunInOrder) {
  const std::string killedAt[] = {"before the renames", "between the renames"};
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> made;  // the files the run itself makes there
  };
  const Case cases[] = {
      {TARNWICK_BINARY, {"pic.bmp", "/M"}, {"pic.vr0", "pic.vr1", "pic.vr2", "pic.vr3"}},
      {TARNWICK_PREPARE_BINARY, {"pic.bmp", "other.lgo"}, {"other.lgo"}},
      {TARNWICK_PREVIEW_BINARY, {"w.vr0", "-"}, {}},
  };
  for (const int renames : {0, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.program + ", killed " + killedAt[renames / 2]);
      const OutputSet set;
      int status = 0;
      // The first temporary named, or the second one in place.
      const FileStep step = renames == 0 ? FileStep::kLink : FileStep::kRename;
      ASSERT_TRUE(commitInChild(set, {{step, renames == 0 ? 1 : renames, 0, SIGKILL}}, status));
      ASSERT_TRUE(WIFSIGNALED(status));
      ASSERT_TRUE(fs::exists(set.file(".tarnwick.journal")));
      ASSERT_TRUE(writeFile(set.file("pic.bmp"), makeBmp({})));
      const ProgramResult r = runProgram(c.program, c.args, set.directory());
      for (const std::string& made : c.made) fs::remove(set.file(made));
      fs::remove(set.file("pic.bmp"));
      set.expectOnlyOldOrNew(renames != 0);
      // The preview goes on to refuse the set: the old one lacks w.vr2, the new one is no
      // picture.
      EXPECT_EQ(r.status, !c.made.empty() ? 0 : renames == 0 ? 2 : 4) << r.err;
    }
  }
}

// Until the next run, a reader that cannot put the files in order says that they may be mixed.
TEST(SettledDirectoryTest, AJournalLeftWhereItCannotBeSettledIsReported) {
  const OutputSet set;
  int status = 0;
  ASSERT_TRUE(commitInChild(set, {{FileStep::kRename, 2, 0, SIGKILL}}, status));
  ASSERT_TRUE(WIFSIGNALED(status));
  // A journal naming a file that cannot be put in place: a directory has taken the name.
  const std::string journal = set.file(".tarnwick.journal");
  ASSERT_TRUE(fs::exists(journal));
  fs::remove(set.file("w.vr3"));
  fs::create_directory(set.file("w.vr3"));
  fs::create_directory(set.file("w.vr3/inside"));
  testing::internal::CaptureStderr();
  { const SettledDirectory settled(set.file("w.vr0")); }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: a run writing files beside " + set.file("w.vr0") +
                " was interrupted, and what it left cannot be put in order from here (see " +
                journal + "): they may not all be from one run\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writeOutputFiles({{set.file("other"), {1}}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing output file " + set.file("other") +
                ": the files of an interrupted earlier run, listed in " + journal +
                ", cannot be put back or in place\n");
  EXPECT_TRUE(fs::exists(journal));
  fs::remove_all(set.file("w.vr3"));
  { const SettledDirectory settled(set.file("w.vr0")); }
  set.expectOnlyOldOrNew(true);
}

// A link another user made in a sticky directory anyone may write is followed only where the
// system would follow it. Needs root, to give a link away.
TEST(WriteOutputFilesTest, LinksOthersPlantedInSharedDirectoriesAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* what;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in /tmp's kind of directory", 01777, 0, kOther, false},
      {"our own link there", 01777, 0, 0, true},
      {"the directory owner's link there", 01777, kOther, kOther, true},
      {"another user's link where only its owner may write", 01755, 0, kOther, true},
      {"another user's link in a directory that is not sticky", 0777, 0, kOther, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string shared = dir.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chown(shared.c_str(), c.directoryOwner, 0), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
    ASSERT_TRUE(writeFile(dir.file("victim"), {1, 2}));
    const std::string link = shared + "/out.lgo";
    fs::create_symlink(dir.file("victim"), link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, 0), 0);
    // Our own link to the planted one: every link on the way counts.
    const std::string chain = shared + "/chain.lgo";
    fs::create_symlink("out.lgo", chain);
    for (const std::string& name : {link, chain}) {
      testing::internal::CaptureStderr();
      const bool written = writeOutputFiles({{name, {9}}});
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(written, c.followed) << name;
      EXPECT_EQ(readFile(dir.file("victim")), c.followed ? Bytes{9} : (Bytes{1, 2})) << name;
      if (!c.followed) {
        EXPECT_EQ(err, "Error writing output file " + name +
                           ": another user's symbolic link in a shared directory (such as /tmp) "
                           "is not followed\n");
      }
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(shared)) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"chain.lgo", "out.lgo"}));
  }
}

// As a user meets it: each program, run as root in a /tmp of its own, finds its output name
// taken by another user's link to a file of root's.
TEST(WriteOutputFilesTest, NoProgramFollowsAPlantedLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's link";
  TempDir dir;
  const std::string shared = dir.file("tmp");
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string victim = dir.file("victim");
  ASSERT_TRUE(writeFile(victim, {'v'}));
  ASSERT_TRUE(writeFile(shared + "/pic.bmp", makeBmp({})));
  ASSERT_TRUE(writeFile(shared + "/logo.bmp", makeBmp({})));
  ASSERT_EQ(runProgram(TARNWICK_BINARY, {"logo.bmp"}, shared).status, 0);
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string output;
  };
  const Case cases[] = {
      {TARNWICK_BINARY, {"pic.bmp"}, "pic.lgo"},
      {TARNWICK_PREVIEW_BINARY, {"logo.lgo"}, "logo-preview.bmp"},
      {TARNWICK_PREPARE_BINARY, {"pic.bmp"}, "pic-prepared.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string link = shared + "/" + c.output;
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 0), 0);
    const ProgramResult r = runProgram(c.program, c.args, shared);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "Error writing output file " + c.output +
                  ": another user's symbolic link in a shared directory (such as /tmp) is not "
                  "followed\n");
    EXPECT_EQ(readFile(victim), Bytes{'v'});
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  }
}

TEST(WriteOutputFilesTest, LinksAreFollowedAndPermissionBitsKept) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("real"), {1}));
  fs::permissions(dir.file("real"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(dir.file("sub"));
  fs::create_symlink("real", dir.file("link"));
  fs::create_symlink("link", dir.file("chain"));
  // A link to a file that does not exist yet creates it, as opening the name would.
  fs::create_symlink("sub/made", dir.file("dangling"));
  ASSERT_TRUE(writeOutputFiles(
      {{dir.file("chain"), {2, 2}}, {dir.file("dangling"), {3}}, {dir.file("plain"), {4}}}));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.file("chain"))));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.file("link"))));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.file("dangling"))));
  EXPECT_EQ(readFile(dir.file("real")), (Bytes{2, 2}));
  EXPECT_EQ(readFile(dir.file("sub/made")), Bytes{3});
  EXPECT_EQ(fs::status(dir.file("real")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // A new file gets what the user's file creation mask allows, as any other new file.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir.file("plain")).permissions()), 0666 & ~mask);
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"chain", "dangling", "link", "plain", "real", "sub"}));
  fs::create_symlink("loop", dir.file("loop"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writeOutputFiles({{dir.file("loop"), {5}}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing output file " + dir.file("loop") + ": " +
                std::make_error_code(std::errc::too_many_symbolic_link_levels).message() + "\n");
}

// A device or a FIFO cannot be replaced; it is written as a plain write would, and stays.
TEST(WriteOutputFilesTest, DevicesAndFifosAreWrittenDirectly) {
  TempDir dir;
  fs::create_symlink("/dev/null", dir.file("null.lgo"));
  ASSERT_EQ(mkfifo(dir.file("pipe.lgo").c_str(), 0600), 0);
  const Bytes bytes(100000, 7);
  Bytes received;
  std::thread reader([&] { received = readFile(dir.file("pipe.lgo")); });
  EXPECT_TRUE(writeOutputFiles(
      {{dir.file("null.lgo"), {1}}, {dir.file("pipe.lgo"), bytes}, {dir.file("plain"), {2}}}));
  reader.join();
  EXPECT_EQ(received, bytes);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir.file("pipe.lgo"))));
  EXPECT_TRUE(fs::is_character_file(fs::status("/dev/null")));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"null.lgo", "pipe.lgo", "plain"}));

  testing::internal::CaptureStderr();
  EXPECT_FALSE(writeOutputFiles({{dir.file("plain"), {3}}, {"/dev/full", {1}}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing output file /dev/full: " +
                std::make_error_code(std::errc::no_space_on_device).message() + "\n");
  EXPECT_EQ(readFile(dir.file("plain")), Bytes{2});
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"null.lgo", "pipe.lgo", "plain"}));
}

TEST(WriteToStandardOutputTest, AFailedWriteIsReported) {
  injectFileFaults({{FileStep::kWrite, 1, ENOSPC}});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writeToStandardOutput({1, 2, 3}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error writing standard output: " +
                std::make_error_code(std::errc::no_space_on_device).message() + "\n");
  EXPECT_FALSE(fileFaultPending());
}

}  // namespace
