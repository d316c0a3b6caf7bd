// One program at a time on a documents folder: a second one says so and
// exits 2; the lock goes with the program that held it, however it ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "main/main.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class DocumentsLockTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = tztest::freshTempDir("tz_lock_"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_F(DocumentsLockTest, ASecondHolderIsRefusedUntilTheFirstLets) {
  const std::string docs = (root_ / "docs" / "inner").string();  // made when missing
  std::string why;
  auto first = tz::DocumentsLock::take(docs, why);
  ASSERT_TRUE(first) << why;
  EXPECT_TRUE(fs::exists(fs::path(docs) / "tazzerin.lock"));
  auto second = tz::DocumentsLock::take(docs, why);
  EXPECT_FALSE(second);
  EXPECT_EQ(why, "another tazzerin is using the documents folder '" + docs + "'");
  // Another folder is another lock.
  std::string other;
  EXPECT_TRUE(tz::DocumentsLock::take((root_ / "elsewhere").string(), other)) << other;
  first.reset();
  EXPECT_TRUE(tz::DocumentsLock::take(docs, why)) << why;
}

// A program killed while it held the lock leaves its lock file, which then
// stops nobody.
TEST_F(DocumentsLockTest, AKilledHolderLeavesNoLock) {
  const std::string docs = root_.string();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string why;
    auto held = tz::DocumentsLock::take(docs, why);
    char c = held ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(c, 'y');
  std::string why;
  EXPECT_FALSE(tz::DocumentsLock::take(docs, why));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(fs::exists(root_ / "tazzerin.lock"));
  EXPECT_TRUE(tz::DocumentsLock::take(docs, why)) << why;
}

// The program itself: with the folder in use it stops before it reads or
// writes anything there, with status 2 and the reason.
TEST_F(DocumentsLockTest, TheProgramOnAFolderInUseExitsTwo) {
#ifndef TZ_PROGRAM_PATH
  GTEST_SKIP() << "the tazzerin target is not part of this build";
#else
  const std::string program = TZ_PROGRAM_PATH;
  if (!fs::exists(program)) GTEST_SKIP() << "build the tazzerin target to run this test";
  const fs::path docs = root_ / "docs";
  fs::create_directories(docs);
  std::ofstream(root_ / "quit.txt") << "quit\n";
  const std::vector<std::string> args = {"--documents", docs.string(), "--script", (root_ / "quit.txt").string()};
  std::string why;
  auto held = tz::DocumentsLock::take(docs.string(), why);
  ASSERT_TRUE(held) << why;
  auto r = tztest::runProgram(program, args, root_.string());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("another tazzerin is using the documents folder '" + docs.string() + "'"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(docs / "data.json"));
  held.reset();
  r = tztest::runProgram(program, args, root_.string());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(docs / "data.json"));
  // That program let go at its exit: the folder is free again.
  EXPECT_TRUE(tz::DocumentsLock::take(docs.string(), why)) << why;
#endif
}

}  // namespace
