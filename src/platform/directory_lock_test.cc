#include "platform/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/output_files.h"
#include "testing/bmp_fixture.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr uid_t kOther = 65534;

std::string sharedDirectory(const TempDir& dir) {
  const std::string shared = dir.file("tmp");
  EXPECT_EQ(mkdir(shared.c_str(), 0700), 0);
  EXPECT_EQ(chmod(shared.c_str(), 01777), 0);
  return shared + "/";
}

TEST(DirectoryLockTest, EachUserHasALockOfTheirOwnInASharedDirectory) {
  TempDir dir;
  EXPECT_EQ(lockFileName(dir.path() + "/"), dir.path() + "/.tarnwick.lock");
  EXPECT_EQ(lockFileName(""), ".tarnwick.lock");
  const std::string shared = sharedDirectory(dir);
  EXPECT_EQ(lockFileName(shared), shared + ".tarnwick-" + std::to_string(geteuid()) + ".lock");
}

// Whatever another user has left under the lock's name is not used, and the message names it.
TEST(DirectoryLockTest, ALockPlantedInASharedDirectoryIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  struct Case {
    const char* what;
    std::string name;     // in the shared directory; "" for our own lock's name
    const char* kind;     // "file", "directory" or "link"
    const char* refusal;  // "" when the write goes ahead
  };
  const Case cases[] = {
      {"another user's lock by the shared name", ".tarnwick.lock", "file", ""},
      {"a directory by our name", "", "directory", " is a directory"},
      {"a link by our name", "", "link", " is a symbolic link, which is not followed"},
      {"another user's file by our name", "", "file", " belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string shared = sharedDirectory(dir);
    const std::string lock = c.name[0] != '\0' ? shared + c.name : lockFileName(shared);
    if (std::string(c.kind) == "directory") {
      ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
    } else if (std::string(c.kind) == "link") {
      ASSERT_TRUE(writeFile(dir.file("elsewhere"), {1}));
      fs::create_symlink(dir.file("elsewhere"), lock);
    } else {
      ASSERT_TRUE(writeFile(lock, {}));
      ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
    }
    ASSERT_EQ(lchown(lock.c_str(), kOther, kOther), 0);
    testing::internal::CaptureStderr();
    const bool written = writeOutputFiles({{shared + "d.vr0", {1}}, {shared + "d.vr1", {2}}});
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.refusal[0] == '\0') {
      EXPECT_TRUE(written);
      EXPECT_EQ(err, "");
      EXPECT_EQ(readFile(shared + "d.vr1"), Bytes{2});
    } else {
      EXPECT_FALSE(written);
      EXPECT_EQ(err, "Error writing output file " + shared + "d.vr0: the lock file " + lock +
                         c.refusal + "\n");
      EXPECT_FALSE(fs::exists(shared + "d.vr0"));
    }
    EXPECT_TRUE(fs::exists(fs::symlink_status(lock)));
  }
}

// A journal says which files to rename and remove; one planted under this user's name in a
// shared directory is not obeyed, nor followed as a link.
TEST(DirectoryLockTest, AJournalPlantedInASharedDirectoryIsNotObeyed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  TempDir dir;
  const std::string shared = sharedDirectory(dir);
  ASSERT_TRUE(writeFile(dir.file("victim"), {1}));
  ASSERT_TRUE(writeFile(dir.file("target"), {2}));
  const std::string lock = lockFileName(shared);
  const std::string journal = lock.substr(0, lock.size() - 5) + ".journal";
  const std::string text = "tarnwick-journal 1\ntemporary P" + dir.file("victim") + " P" +
                           dir.file("target") + "\nready\n";
  ASSERT_TRUE(writeFile(dir.file("planted"), Bytes(text.begin(), text.end())));
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "another user's file");
    if (link) {
      fs::create_symlink(dir.file("planted"), journal);
    } else {
      fs::copy_file(dir.file("planted"), journal);
    }
    ASSERT_EQ(lchown(journal.c_str(), kOther, kOther), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeOutputFiles({{shared + "out.lgo", {3}}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error writing output file " + shared + "out.lgo: the journal " + journal + " is " +
                  (link ? "a symbolic link" : "another user's") + "\n");
    EXPECT_EQ(readFile(dir.file("victim")), Bytes{1});
    EXPECT_EQ(readFile(dir.file("target")), Bytes{2});
    EXPECT_FALSE(fs::exists(shared + "out.lgo"));
    fs::remove(journal);
  }
}

// A run that waits for another's lock says so, naming the lock, and goes ahead once it is free.
TEST(DirectoryLockTest, WaitingForTheLockIsToldAfterASecond) {
  TempDir dir;
  const std::string lockName = lockFileName(dir.path() + "/");
  DirectoryLock held;
  ASSERT_EQ(held.acquire(lockName), "");
  const std::string err = dir.file("err");
  const pid_t child = fork();
  if (child == 0) {
    std::freopen(err.c_str(), "w", stderr);
    _exit(writeOutputFiles({{dir.file("out.lgo"), {7}}}) ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  const std::string told = "Waiting for the lock file " + lockName + ", which another run holds\n";
  for (int k = 0; k < 1000 && readFile(err).size() < told.size(); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(fs::exists(dir.file("out.lgo")));
  held.release();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Bytes said = readFile(err);
  EXPECT_EQ(std::string(said.begin(), said.end()), told);
  EXPECT_EQ(readFile(dir.file("out.lgo")), Bytes{7});
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"err", "out.lgo"}));
}

// A run interrupted while it waits leaves the holder's lock alone, and nothing of its own.
TEST(DirectoryLockTest, AnInterruptWhileWaitingLeavesOnlyTheHoldersLock) {
  TempDir dir;
  int held[2];
  int done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  // The holder is a process of its own, as another run would be.
  const pid_t holder = fork();
  if (holder == 0) {
    close(done[1]);
    DirectoryLock lock;
    const bool locked = lock.acquire(lockFileName(dir.path() + "/")).empty();
    char byte = locked ? 1 : 0;
    if (write(held[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 0) _exit(1);
    lock.release();
    _exit(locked ? 0 : 1);
  }
  ASSERT_GT(holder, 0);
  close(done[0]);
  char byte = 0;
  ASSERT_EQ(read(held[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  const pid_t writer = fork();
  if (writer == 0) {
    std::freopen("/dev/null", "w", stderr);
    _exit(writeOutputFiles({{dir.file("a.vr0"), {1}}, {dir.file("a.vr1"), {2}}}) ? 0 : 1);
  }
  ASSERT_GT(writer, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(writer, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{".tarnwick.lock"});
  close(done[1]);
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
  close(held[0]);
  close(held[1]);
}

}  // namespace
