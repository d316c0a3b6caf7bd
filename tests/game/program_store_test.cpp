// The program as a player starts it on a desktop without internet and
// without a settings file: the connection check passes without asking, so the
// gem store sells through the purchase sheet; with the check pointed at a
// port where nothing answers, the same tap gets the not-connected box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/local_server.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// STORE on the menu, the 5,000 gems pack, the sheet's Buy (when one is
// expected), then the texts on screen.
std::string buyScript(bool sheet) {
  return std::string("advance 3000\ntap 240 164\nadvance 1500\ntap 139 108\nadvance 2500\n") +
         (sheet ? "store sheet buy\nadvance 3000\n" : "") + "texts\nquit\n";
}

struct Outcome {
  tztest::ProgramResult run;
  std::string texts;
  nlohmann::json data;
};

Outcome buyAPack(const fs::path& root, bool sheet, const std::vector<std::string>& extra) {
  const fs::path docs = root / "docs";
  fs::remove_all(docs);
  fs::create_directories(docs);
  fs::copy_file(fs::path(TZ_TEST_SCRIPTS) / "resume_word.data.json", docs / "data.json");
  std::ofstream(root / "buy.txt") << buyScript(sheet);
  std::vector<std::string> args = {"--headless", "--store", "google", "--documents", docs.string(),
                                   "--script", (root / "buy.txt").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  Outcome o;
  o.run = tztest::runProgram(TZ_PROGRAM_PATH, args, root.string(), 30000);
  o.texts = tztest::readText((root / "program.out").string());
  o.data = nlohmann::json::parse(tztest::readText((docs / "data.json").string()), nullptr, false);
  return o;
}

TEST(ProgramStore, BuysOfflineWithNoSettingsAndRefusesWhenTheCheckFails) {
#ifndef TZ_PROGRAM_PATH
  GTEST_SKIP() << "the tazzerin target is not part of this build";
#else
  if (!fs::exists(TZ_PROGRAM_PATH)) GTEST_SKIP() << "build the tazzerin target to run this test";
  const fs::path root = tztest::freshTempDir("tz_program_store_");

  // No settings: the check passes without asking.
  Outcome bought = buyAPack(root, true, {});
  EXPECT_EQ(bought.run.exitCode, 0) << bought.run.err;
  EXPECT_EQ(bought.data.value("GLD", 0), 5000) << bought.texts;
  EXPECT_EQ(bought.texts.find("not connected"), std::string::npos) << bought.texts;

  // The settings point the check at a port where nothing listens.
  std::ofstream(root / "offline.json") << R"({"probeHost": "127.0.0.1", "probePort": )"
                                        << tztest::closedPort() << "}";
  Outcome refused = buyAPack(root, false, {"--settings", (root / "offline.json").string()});
  EXPECT_EQ(refused.run.exitCode, 0) << refused.run.err;
  EXPECT_EQ(refused.data.value("GLD", 0), 0);
  EXPECT_NE(refused.texts.find("It appears that you are\\nnot connected to the"), std::string::npos)
      << refused.texts;
  EXPECT_EQ(refused.texts.find("Buy"), std::string::npos) << "no purchase sheet: " << refused.texts;
  std::error_code ec;
  fs::remove_all(root, ec);
#endif
}

}  // namespace
