// Kills the program with SIGKILL at random moments while it plays and saves,
// then checks what a player would find on the next start: every saved file
// whole and loadable, nothing put aside as unreadable, no temp file left.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "board/records.h"
#include "shell/app.h"
#include "platform/core/storage.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Opens PLAY SOLO on the saved board, then plays game after game: traces,
// lets the clock run out and declines the extension. Every step saves.
std::string playScript(int games) {
  std::string s = "advance 3000\ntap 240 45\nadvance 4000\n";
  for (int i = 0; i < games; ++i)
    s += "drag 46 95 128 95 210 95\nadvance 2000\ndrag 46 95 46 150 128 150\n"
         "advance 125000\ntap 240 260\nadvance 5000\n";
  return s + "quit\n";
}

// Files in the documents folder: the temp files of saves, and the rest.
struct Listing {
  std::vector<std::string> temps, files;
};
Listing listDocs(const fs::path& docs) {
  Listing l;
  for (const auto& e : fs::directory_iterator(docs)) {
    const std::string name = e.path().filename().string();
    (rt::Storage::isTempName(name) ? l.temps : l.files).push_back(name);
  }
  return l;
}

// Every file the game saved loads as whole JSON of the right shape.
void expectWholeFiles(const fs::path& docs, const std::string& when) {
  // Read as the game reads them, without opening a Storage: that would sweep the temps.
  for (const auto& name : listDocs(docs).files) {
    if (name == "tazzerin.lock") continue;  // the folder's lock, not a record
    EXPECT_EQ(name.find(".corrupt"), std::string::npos) << when << ": a file was kept aside: " << name;
    std::string error;
    nlohmann::json v = rt::parseJson(tztest::readText((docs / name).string()), &error);
    ASSERT_FALSE(v.is_discarded()) << when << ": " << name << ": " << error;
    EXPECT_TRUE(v.is_object()) << when << ": " << name;
    if (name == "tileSet.json") {
      EXPECT_TRUE(tz::validBoard(v.value("CLTT", nlohmann::json()), v.value("CCB", nlohmann::json())))
          << when << ": " << v.dump();
    }
  }
}

constexpr int kRounds = 30;

TEST(ProgramKill, SavedFilesSurviveSigkillAtAnyMoment) {
#ifndef TZ_PROGRAM_PATH
  GTEST_SKIP() << "the tazzerin target is not part of this build";
#else
  const std::string program = TZ_PROGRAM_PATH;
  if (!fs::exists(program)) GTEST_SKIP() << "build the tazzerin target to run this test";
  const fs::path scripts = fs::path(__FILE__).parent_path() / "scripts";
  const fs::path root = tztest::freshTempDir("tz_kill_");
  const fs::path docs = root / "docs";
  fs::create_directories(docs);
  fs::copy_file(scripts / "resume_word.data.json", docs / "data.json");
  fs::copy_file(scripts / "resume_word.tileSet.json", docs / "tileSet.json");
  std::ofstream(root / "play.txt") << playScript(40);
  std::ofstream(root / "quit.txt") << "quit\n";

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delayMs(10, 600);
  const std::vector<std::string> args = {"--headless", "--documents", docs.string(), "--script",
                                         (root / "play.txt").string()};
  int killed = 0, tempsLeft = 0;
  for (int round = 1; round <= kRounds; ++round) {
    const std::string out = (root / "out.txt").string(), err = (root / "err.txt").string();
    pid_t pid = tztest::startProgram(program, args, "", out, err);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ::kill(pid, SIGKILL);
    tztest::ProgramResult r = tztest::waitProgram(pid, 10000);
    ASSERT_TRUE(r.finished);
    if (r.signal == SIGKILL) {
      ++killed;
    } else {
      EXPECT_EQ(r.exitCode, 0) << tztest::readText(err);  // it had finished first
    }
    if (!listDocs(docs).temps.empty()) ++tempsLeft;
    expectWholeFiles(docs, "after round " + std::to_string(round));
    if (HasFatalFailure()) break;
  }
  EXPECT_GT(killed, 0) << "no round was cut short";

  // The next start sweeps what the kills left and plays on the saved record.
  tztest::ProgramResult r = tztest::runProgram(
      program, {"--headless", "--documents", docs.string(), "--script", (root / "quit.txt").string()},
      root.string(), 20000);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(listDocs(docs).temps.empty());
  expectWholeFiles(docs, "after a clean start");
  EXPECT_TRUE(fs::exists(docs / "data.json"));
  std::cout << "[ kills    ] " << killed << " of " << kRounds << " rounds cut short, " << tempsLeft
            << " left a temp file\n";
  std::error_code ec;
  fs::remove_all(root, ec);
#endif
}

}  // namespace
