// Runs the built program on bad paths and bad saved files: each must end
// with a clear message (or carry on), never abort, hang or crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/core/storage.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own temp folder with the paths it needs: a folder, a documents folder, a
// settings file holding an empty object, a script that quits at once and a FIFO.
class ProgramPathsTest : public ::testing::Test {
 protected:
  // A skip in here keeps the test body from running, but TearDown still runs, then with root_
  // empty.
  void SetUp() override {
#ifndef TZ_PROGRAM_PATH
    GTEST_SKIP() << "the tazzerin target is not part of this build";
#else
    program_ = TZ_PROGRAM_PATH;
    if (!fs::exists(program_)) GTEST_SKIP() << "build the tazzerin target to run this test";
#endif
    root_ = tztest::freshTempDir("tz_paths_");
    fs::create_directories(root_ / "folder");
    fs::create_directories(root_ / "docs");
    std::ofstream(root_ / "file.json") << "{}";
    std::ofstream(root_ / "quit.txt") << "quit\n";
    // Nothing writes to the FIFO, so a program that opened it for a plain read would wait forever;
    // the time limit of the runs turns that into a failure.
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  }
  void TearDown() override {
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Only joins the names and creates nothing, which is why at("gone") and at("none.json") can
  // serve as missing paths.
  std::string at(const char* rel) const { return (root_ / rel).string(); }

  std::string program_;
  fs::path root_;
};

TEST_F(ProgramPathsTest, PathsThatCannotBeUsedExitWithStatusTwoAndSayWhy) {
  // The field says holds a part of the message, looked for anywhere in the error output, so some
  // cases name the full path and reason and others just the start.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"settings folder", {"--settings", at("folder"), "--script", at("quit.txt")},
       "cannot read settings '" + at("folder") + "': it is a folder, not a file"},
      {"settings FIFO", {"--settings", at("fifo"), "--script", at("quit.txt")},
       "cannot read settings '" + at("fifo") + "': not a regular file"},
      {"missing settings", {"--settings", at("none.json"), "--script", at("quit.txt")},
       "cannot read settings"},
      {"script folder", {"--script", at("folder")},
       "cannot read script '" + at("folder") + "': it is a folder, not a file"},
      {"script FIFO", {"--script", at("fifo")}, "cannot read script"},
      {"documents is a file", {"--documents", at("file.json"), "--script", at("quit.txt")},
       "cannot use documents folder '" + at("file.json") + "': it is not a folder"},
      {"documents under a file", {"--documents", at("file.json/docs"), "--script", at("quit.txt")},
       "cannot use documents folder"},
      {"missing resources", {"--resources", at("gone"), "--script", at("quit.txt")},
       "resource folder '" + at("gone") + "' not found"},
      {"hub file a folder", {"--hub-file", at("folder"), "--script", at("quit.txt")},
       "cannot use hub file '" + at("folder") + "': it is a folder, not a file"},
      {"hub file a FIFO", {"--hub-file", at("fifo"), "--script", at("quit.txt")},
       "cannot use hub file '" + at("fifo") + "': not a regular file"},
      {"hub file a device", {"--hub-file", "/dev/null", "--script", at("quit.txt")},
       "cannot use hub file '/dev/null': not a regular file"},
      {"hub file in a missing folder", {"--hub-file", at("gone/m.json"), "--script", at("quit.txt")},
       "cannot use hub file"},
      {"hub program, hub file a folder", {"--hub", "--hub-port", "1", "--hub-file", at("folder")},
       "it is a folder, not a file"},
      {"alias not UTF-8", {"--player-alias", "Ann\xff", "--script", at("quit.txt")}, "UTF-8"},
  };
  for (const auto& c : cases) {
    // A usable documents folder comes first, so a case is refused for its own path only. The two
    // documents cases give the option again and override it.
    std::vector<std::string> args = {"--headless", "--documents", at("docs")};
    args.insert(args.end(), c.args.begin(), c.args.end());  // later values win
    tztest::ProgramResult r = tztest::runProgram(program_, args, root_.string(), 10000);
    EXPECT_TRUE(r.finished) << c.what << ": still running after 10 s";
    // A crash ends the run by a signal, not with status 2, so the signal is printed to tell a
    // crash from a wrong status.
    EXPECT_EQ(r.exitCode, 2) << c.what << " (signal " << r.signal << "): " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
  }
  // Nothing was set aside: the folder and the FIFO are where they were.
  EXPECT_TRUE(fs::is_directory(at("folder")));
  EXPECT_FALSE(fs::exists(at("folder") + ".bad"));
  EXPECT_TRUE(fs::is_fifo(at("fifo")));
  // The good paths start and quit.
  tztest::ProgramResult ok = tztest::runProgram(
      program_, {"--headless", "--documents", at("docs"), "--settings", at("file.json"), "--script", at("quit.txt")},
      root_.string(), 10000);
  // An empty object is enough as a settings file, and the docs folder still works after all the
  // refused starts.
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

// Help, version and a bad option answer before anything starts: no
// documents folder is made or locked, no script is opened.
TEST_F(ProgramPathsTest, AnswersBeforeStartTouchNoFolder) {
  // An empty out or err means that stream is not checked, as with the error output of --version.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string out, err;
  } cases[] = {
      {"version", {"--version"}, 0, std::string("tazzerin ") + TZ_VERSION + "\n", ""},
      {"help", {"--help"}, 0, "Usage: tazzerin [options]", ""},
      {"unknown option", {"--no-such-flag"}, 2, "", "Try 'tazzerin --help'."},
  };
  for (const auto& c : cases) {
    const std::string docs = at("unmade");
    // Both paths would give a started program away: it would make the docs folder or complain
    // about the script, and the last two checks of the loop look for that.
    std::vector<std::string> args = {"--documents", docs, "--script", at("missing.txt")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    tztest::ProgramResult r = tztest::runProgram(program_, args, root_.string(), 10000);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
    // Standard output is read from program.out in the folder of the run, while the error output
    // comes back in the result.
    const std::string out = tztest::readText(at("program.out"));
    if (!c.out.empty()) {
      EXPECT_NE(out.find(c.out), std::string::npos) << c.what << ": " << out;
    }
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    }
    // An unknown option ends with status 2, just as an unreadable script does, so the status alone
    // would not show which of them was met first.
    EXPECT_EQ(r.err.find("cannot read script"), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(fs::exists(docs)) << c.what;
  }
}

// A valid record holding a value nested 100,000 deep: 200 KB.
std::string deepJson() {
  // The brackets balance, so only the depth can be a reason to refuse the text: 100,000 opening
  // and 100,000 closing ones plus 10 other characters make 200,010 bytes. Code that calls itself
  // once per level could run out of stack on it.
  return "{\"CLTT\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
}

TEST_F(ProgramPathsTest, DeeplyNestedSavedFilesDoNotCrashStartOrPlay) {
  const fs::path scripts = fs::path(TZ_TEST_SCRIPTS);
  // Start, open PLAY SOLO (reads the solo board and the downloaded one), leave.
  std::ofstream(root_ / "play.txt") << "advance 3000\ntap 240 45\nadvance 4000\nquit\n";
  for (const char* name : {"data.json", "tileSet.json", "newSet.json"}) {
    SCOPED_TRACE(name);
    // A folder per name keeps what one run saved or put aside out of the next.
    const fs::path docs = root_ / (std::string("docs_") + name);
    fs::create_directories(docs);
    fs::copy_file(scripts / "resume_word.data.json", docs / "data.json");
    fs::copy_file(scripts / "resume_word.tileSet.json", docs / "tileSet.json");
    // Overwrites the good copy of data.json or tileSet.json made just above; newSet.json has no
    // copy and is created here.
    std::ofstream(docs / name, std::ios::trunc) << deepJson();

    tztest::ProgramResult r = tztest::runProgram(
        program_, {"--headless", "--documents", docs.string(), "--script", at("play.txt")},
        root_.string(), 20000);
    // A stack overflow would show here as a signal in place of exit code 0.
    EXPECT_EQ(r.exitCode, 0) << "signal " << r.signal << ": " << r.err;
    // The copy put aside is checked for data.json alone; for the two boards a normal exit is all
    // that is asked.
    if (std::string(name) == "data.json") {
      // Kept aside like any unreadable record, and a new record saved.
      EXPECT_EQ(tztest::readText((docs / "data.json.corrupt").string()), deepJson());
      // Opened only after the program has ended, so the folder is no longer in use. What now
      // stands under the old name must load, unlike the deep text moved away.
      rt::Storage st(docs.string(), "");
      EXPECT_TRUE(st.load("data.json").ok());
    }
  }
}

}  // namespace
