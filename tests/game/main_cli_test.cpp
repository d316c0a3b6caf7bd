#include "main/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

TEST(CliTest, AcceptsEveryOption) {
  auto r = rt::parseOptions({"--documents", "/tmp/d", "--resources=/tmp/r", "--seed", "42",
                             "--store", "kindle", "--edition=deluxe", "--no-purchases", "--mute",
                             "--settings", "s.json", "--headless", "--script", "-",
                             "--no-adverts", "--debug-log"});
  ASSERT_TRUE(r.ok) << r.error;
  const auto& o = r.options;
  EXPECT_EQ(o.documentsDir, "/tmp/d");
  EXPECT_EQ(o.resourceDir, "/tmp/r");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.store, tz::StoreBuild::Kindle);
  EXPECT_EQ(o.edition, tz::Edition::Deluxe);
  EXPECT_TRUE(o.noPurchases);
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.settingsFile, "s.json");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "-");
  EXPECT_TRUE(o.noAdverts);
  EXPECT_TRUE(o.debugLog);
  EXPECT_FALSE(o.help);
}

TEST(CliTest, DefaultsWhenNothingIsGiven) {
  auto r = rt::parseOptions({});
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.options.seed.has_value());
  EXPECT_FALSE(r.options.store.has_value());
  EXPECT_FALSE(r.options.script.has_value());
  EXPECT_FALSE(r.options.headless);
  EXPECT_TRUE(r.options.documentsDir.empty());
  EXPECT_FALSE(r.options.noAdverts);
  EXPECT_FALSE(r.options.debugLog);
}

TEST(CliTest, HelpAndVersion) {
  EXPECT_TRUE(rt::parseOptions({"--help"}).options.help);
  EXPECT_TRUE(rt::parseOptions({"-h"}).options.help);
  EXPECT_TRUE(rt::parseOptions({"--version"}).options.version);
  std::string u = rt::usageText("tazzerin");
  for (const char* flag : {"--help", "--version", "--documents", "--resources", "--seed", "--store",
                           "--edition", "--no-purchases", "--mute", "--settings", "--headless",
                           "--script", "--no-adverts", "--debug-log"})
    EXPECT_NE(u.find(flag), std::string::npos) << flag;
}

TEST(CliTest, RejectsBadArgumentsWithAClearMessage) {
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"extra"}, "unknown option 'extra'"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "12abc"}, "not a whole number"},
      {{"--seed", "-1"}, "not a whole number"},
      {{"--seed", "99999999999999999999999"}, "not a whole number"},
      {{"--store", "steam"}, "not one of apple, google, kindle"},
      {{"--edition", "gold"}, "not one of standard, pro, deluxe"},
      {{"--documents"}, "--documents needs a value"},
      {{"--script="}, "non-empty"},
      {{"--mute=yes"}, "takes no value"},
      {{"--no-adverts=1"}, "--no-adverts takes no value"},
      {{"--store", "apple", "--edition"}, "--edition needs a value"},
  };
  for (const auto& [args, message] : cases) {
    auto r = rt::parseOptions(args);
    EXPECT_FALSE(r.ok) << args[0];
    EXPECT_NE(r.error.find(message), std::string::npos) << args[0] << " -> " << r.error;
  }
}

TEST(CliTest, LaterValuesWin) {
  auto r = rt::parseOptions({"--store", "apple", "--store", "google"});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.options.store, tz::StoreBuild::Google);
}

}  // namespace

namespace {

class CliPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tztest::freshTempDir("tz_cli_");
    fs::create_directories(root_ / "folder");
    std::ofstream(root_ / "file.json") << "{}";
    ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string at(const char* rel) const { return (root_ / rel).string(); }
  fs::path root_;
};

TEST_F(CliPathTest, OnlyARegularFileIsAnInputFile) {
  struct Case {
    std::string path;
    const char* says;  // nullptr: accepted
  } cases[] = {
      {at("file.json"), nullptr},
      {at("folder"), "it is a folder, not a file"},
      {at("fifo"), "not a regular file"},
      {"/dev/null", "not a regular file"},
      {at("missing.json"), "No such file or directory"},
      {at("file.json/x"), "Not a directory"},
  };
  for (const auto& c : cases) {
    const std::string why = rt::inputFileProblem("settings", c.path);
    if (!c.says) {
      EXPECT_EQ(why, "") << c.path;
    } else {
      EXPECT_EQ(why, "cannot read settings '" + c.path + "': " + c.says);
    }
  }
}

TEST_F(CliPathTest, FoldersMustBeUsable) {
  EXPECT_EQ(rt::resourceDirProblem(at("folder")), "");
  EXPECT_EQ(rt::resourceDirProblem(at("file.json")), "resource folder '" + at("file.json") + "' not found");
  EXPECT_NE(rt::resourceDirProblem(at("gone")), "");

  EXPECT_EQ(rt::documentsDirProblem(at("new/docs")), "");  // made when missing
  EXPECT_TRUE(fs::is_directory(root_ / "new" / "docs"));
  EXPECT_EQ(rt::documentsDirProblem(at("file.json")),
            "cannot use documents folder '" + at("file.json") + "': it is not a folder");
  EXPECT_NE(rt::documentsDirProblem(at("file.json/docs")), "");
}

TEST_F(CliPathTest, ProgramPathsAreCheckedInTheOrderTheyAreUsed) {
  rt::ProgramOptions o;
  EXPECT_EQ(rt::programPathProblem(o, at("folder"), at("docs")), "");
  o.script = "-";  // standard input
  EXPECT_EQ(rt::programPathProblem(o, at("folder"), at("docs")), "");
  o.script = at("folder");
  EXPECT_NE(rt::programPathProblem(o, at("folder"), at("docs")).find("cannot read script"), std::string::npos);
  o.settingsFile = at("fifo");
  EXPECT_NE(rt::programPathProblem(o, at("folder"), at("docs")).find("cannot read settings"), std::string::npos);
  EXPECT_NE(rt::programPathProblem(o, at("folder"), at("file.json")).find("documents folder"), std::string::npos);
  EXPECT_NE(rt::programPathProblem(o, at("gone"), at("file.json")).find("resource folder"), std::string::npos);
}

TEST(CliTest, NamesTheLocalPlayerAndTheHub) {
  auto r = rt::parseOptions({"--player-id", "ann.lee-1", "--player-alias=Ann Lee", "--hub-port", "47000",
                             "--hub-file", "/tmp/h.json"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.playerId, "ann.lee-1");
  EXPECT_EQ(r.options.playerAlias, "Ann Lee");
  EXPECT_EQ(r.options.hubPort, 47000);
  EXPECT_EQ(r.options.hubFile, "/tmp/h.json");
  EXPECT_TRUE(rt::parseOptions({"--player-alias", "Zo\xc3\xab \xe2\x98\x85"}).ok) << "UTF-8 names are fine";
  EXPECT_TRUE(rt::parseOptions({"--hub"}).options.hub);
  const Args bad[] = {{"--player-id", "ann lee"},       {"--player-id", "a\"b"},   {"--player-id", ""},
                      {"--player-id", std::string(65, 'a')}, {"--player-alias", "A\nB"}, {"--hub-port", "0"},
                      {"--hub-port", "70000"},          {"--hub-port", "12x"},     {"--player-id"},
                      {"--player-alias", "Ann\xff"},  {"--player-alias", "\xc3("}, {"--player-alias", "\xed\xa0\x80"},
                      {"--hub=yes"}};
  for (const auto& a : bad) EXPECT_FALSE(rt::parseOptions(a).ok) << a[0] << " " << (a.size() > 1 ? a[1] : "");
}

}  // namespace
