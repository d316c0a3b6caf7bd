// Kills the program with SIGKILL at random moments while it plays and saves,
// then checks what a player would find on the next start: every saved file
// whole and loadable, nothing put aside as unreadable, no temp file left.
// The moments are events, not times: half the rounds kill it as soon as a
// chosen step of its script has been played (the program prints each), the
// other half the moment its writer creates the n-th temp file of a save,
// that is in the middle of a write.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "shell/records.h"
#include "shell/app.h"
#include "platform/core/storage.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Opens PLAY SOLO on the saved board, then plays game after game: traces,
// lets the clock run out and declines the extension. Every step saves, and
// each is followed by "step N" on the output.
constexpr int kStepsPerGame = 6;
std::string playScript(int games) {
  std::string s = "echo step 0\nadvance 3000\ntap 240 45\nadvance 4000\necho step 1\n";
  const char* steps[kStepsPerGame] = {"drag 46 95 128 95 210 95", "advance 2000",
                                      "drag 46 95 46 150 128 150", "advance 125000",
                                      "tap 240 260", "advance 5000"};
  int n = 1;
  for (int i = 0; i < games; ++i)
    for (const char* step : steps) s += std::string(step) + "\necho step " + std::to_string(++n) + "\n";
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
    // The folder's lock and a cut commit's journal (the next start settles it) are no records.
    if (name == "tazzerin.lock" || name == rt::Storage::kJournalName) continue;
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

// Waits until the writer has created its n-th temp file in the watched
// folder (true), or the program's output ends first (false).
bool untilNthTempFile(int watch, int out, int n) {
  alignas(inotify_event) char buf[8192];
  char sink[4096];
  for (;;) {
    pollfd fds[2] = {{watch, POLLIN, 0}, {out, POLLIN, 0}};
    if (::poll(fds, 2, 20000) <= 0) return false;  // only a hung program gets here
    if (fds[0].revents & POLLIN) {
      ssize_t len = ::read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < len;) {
        auto* e = reinterpret_cast<inotify_event*>(buf + at);
        if (e->len > 0 && rt::Storage::isTempName(e->name) && --n == 0) return true;
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (::read(out, sink, sizeof sink) <= 0) return false;  // the program ended
    }
  }
}

constexpr int kRounds = 24;

TEST(ProgramKill, SavedFilesSurviveSigkillAtAnyMoment) {
#ifndef TZ_PROGRAM_PATH
  GTEST_SKIP() << "the tazzerin target is not part of this build";
#else
  const std::string program = TZ_PROGRAM_PATH;
  if (!fs::exists(program)) GTEST_SKIP() << "build the tazzerin target to run this test";
  const fs::path scripts = fs::path(TZ_TEST_SCRIPTS);
  const fs::path root = tztest::freshTempDir("tz_kill_");
  const fs::path docs = root / "docs";
  fs::create_directories(docs);
  fs::copy_file(scripts / "resume_word.data.json", docs / "data.json");
  fs::copy_file(scripts / "resume_word.tileSet.json", docs / "tileSet.json");
  constexpr int kGames = 2;
  std::ofstream(root / "play.txt") << playScript(kGames);
  std::ofstream(root / "quit.txt") << "quit\n";

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Step 0 comes right after the start-up's own saves.
  std::uniform_int_distribution<int> killAt(0, 1 + kGames * kStepsPerGame), nthTemp(1, 3);
  const std::vector<std::string> args = {"--headless", "--documents", docs.string(), "--script",
                                         (root / "play.txt").string()};
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, docs.c_str(), IN_CREATE), 0);
  int killed = 0, tempsLeft = 0, midWrite = 0;
  for (int round = 1; round <= kRounds; ++round) {
    const std::string err = (root / "err.txt").string();
    // Events of earlier rounds are not this round's.
    for (char drop[4096]; ::poll(std::array<pollfd, 1>{{{watch, POLLIN, 0}}}.data(), 1, 0) > 0;)
      if (::read(watch, drop, sizeof drop) <= 0) break;
    int out = -1;
    pid_t pid = tztest::startProgramPiped(program, args, err, out);
    ASSERT_GT(pid, 0);
    if (round % 2 == 0) {
      const int step = killAt(rng);
      const bool reached = tztest::readUntilLine(out, "step " + std::to_string(step));
      ::kill(pid, SIGKILL);
      EXPECT_TRUE(reached) << "the program ended before step " << step << ": " << tztest::readText(err);
    } else {
      const int n = nthTemp(rng);
      const bool reached = untilNthTempFile(watch, out, n);
      ::kill(pid, SIGKILL);
      EXPECT_TRUE(reached) << "the program ended before its save " << n << ": " << tztest::readText(err);
      midWrite += reached;
    }
    ::close(out);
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
  ::close(watch);
  EXPECT_GT(killed, 0) << "no round was cut short";

  // The next start sweeps what the kills left and plays on the saved record.
  tztest::ProgramResult r = tztest::runProgram(
      program, {"--headless", "--documents", docs.string(), "--script", (root / "quit.txt").string()},
      root.string(), 20000);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(listDocs(docs).temps.empty());
  expectWholeFiles(docs, "after a clean start");
  EXPECT_TRUE(fs::exists(docs / "data.json"));
  std::cout << "[ kills    ] " << killed << " of " << kRounds << " rounds cut short, " << midWrite
            << " as a save began, " << tempsLeft << " left a temp file\n";
  std::error_code ec;
  fs::remove_all(root, ec);
#endif
}

}  // namespace
