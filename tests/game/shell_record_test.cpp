/*
 * Checks how the player record and the board file are created, repaired, set aside and saved. Most
 * tests put a chosen data.json in place, or none for a first run, before building and starting the
 * app, then compare the files on disk with the values in app->data. The rule behind most cases is
 * that what the player's file holds is not lost: missing keys are filled in, while unknown or
 * mistyped ones stay in the file even though the game reads a default.
 */
#include <gtest/gtest.h>

#include "shell/qex_init.h"
#include "support/app_fixture.h"

namespace {

using tz::Edition;
using tz::StoreBuild;
using tztest::flagsFor;

class PlayerRecordTest : public tztest::AppFixture {};

TEST_F(PlayerRecordTest, FirstStartWritesTheDefaultsAndTheFirstBoard) {
  makeApp(flagsFor(StoreBuild::Google));
  start();
  nlohmann::json d = readDoc("data.json");
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(d.size(), 45u);
  for (const auto& k : tz::playerRecordKeys()) {
    ASSERT_TRUE(d.contains(k.key)) << k.key;
    // start() adjusts SP, as a later test shows with 0.5 becoming 0, so the written value need not
    // equal the table's default.
    if (std::string(k.key) != "SP") {
      EXPECT_EQ(d[k.key], k.value) << k.key;
    }
  }
  // The loop above compares the file with the app's own key table, so a wrong default in that
  // table would pass it; these literals pin some values independently.
  EXPECT_EQ(d["DT"], "-");
  EXPECT_EQ(d["T25"], 53000);
  EXPECT_EQ(d["BPT"].size(), 11u);
  EXPECT_EQ(d["BPT"][10], nlohmann::json::array({0, 0}));
  EXPECT_EQ(d["GCA"].size(), 33u);
  EXPECT_EQ(d["GCA"]["SP1000"], false);
  EXPECT_EQ(d["GCA"]["SK5_GN"], false);
  EXPECT_EQ(d["GLD"], 0);
  EXPECT_EQ(d["GF1"], false);

  nlohmann::json t = readDoc("tileSet.json");
  ASSERT_TRUE(t.is_object());
  EXPECT_EQ(t.size(), 12u);
  EXPECT_EQ(t["MMT"], 120);
  EXPECT_EQ(t["MT"], 0);
  EXPECT_EQ(t["CMSG"], " ");
  EXPECT_EQ(t["CLTT"], nlohmann::json(std::vector<int>(20, 1)));
  EXPECT_EQ(t["CCB"], nlohmann::json(std::vector<int>(20, 2)));
  EXPECT_EQ(t["CLTTN"], t["CLTT"]);
  EXPECT_EQ(t["CCBN"], t["CCB"]);
  EXPECT_EQ(t["CWT"], nlohmann::json::array());
  EXPECT_EQ(t["CGS"], false);
  EXPECT_EQ(t["MPO"], 0);
}

TEST_F(PlayerRecordTest, AppleProFirstRunGetsGemsOnlyOnTheFirstRun) {
  makeApp(flagsFor(StoreBuild::Apple, Edition::Pro));
  start();
  EXPECT_EQ(readDoc("data.json")["GLD"], 1000);
  EXPECT_EQ(readDoc("data.json")["GF1"], true);
  // Another build of the same edition elsewhere starts without them.
  TearDown();
  dir.clear();
  makeApp(flagsFor(StoreBuild::Google, Edition::Pro));
  start();
  EXPECT_EQ(readDoc("data.json")["GLD"], 0);
}

TEST_F(PlayerRecordTest, RepairPutsBackMissingKeysAndKeepsPresentOnes) {
  writeDoc("data.json", R"({"CN": "lots", "SP": 12, "PO": [4], "BPT": [[900, 3]],
                           "GLD": 77, "myOwnKey": {"x": 1}, "MFX": false})");
  makeApp(flagsFor(StoreBuild::Google));
  start();
  nlohmann::json d = readDoc("data.json");
  // Seven keys were given, six of them known. Repair adds the other 39 of the 45 known keys, and
  // myOwnKey makes it 46.
  EXPECT_EQ(d.size(), 46u);
  EXPECT_EQ(d["myOwnKey"], nlohmann::json({{"x", 1}}));     // unknown key kept
  EXPECT_EQ(d["CN"], "lots");                                // present, wrong type: kept
  EXPECT_EQ(d["PO"], nlohmann::json::array({4, 0, 0}));     // entries 2, 3 added
  EXPECT_EQ(d["POM"], nlohmann::json::array({0, 0, 0}));
  EXPECT_EQ(d["BPT"], nlohmann::json::array({{900, 3}}));   // rows not examined
  EXPECT_EQ(d["GLD"], 77);
  EXPECT_EQ(d["GCA"].size(), 33u);
  EXPECT_EQ(d["DT"], "-");
  // The game reads the mistyped key as its default, never crashing.
  EXPECT_EQ(app->data.CN, 0);
  EXPECT_EQ(app->data.SP, 12);
  EXPECT_FALSE(app->data.MFX);
  // A present record does not bring back the first-run board.
  EXPECT_FALSE(docExists("tileSet.json"));
}

TEST_F(PlayerRecordTest, PartialAchievementRecordIsCompleted) {
  writeDoc("data.json", R"({"GCA": {"ST3": true, "L20_GN": true}})");
  makeApp(flagsFor(StoreBuild::Apple));
  start();
  nlohmann::json gca = readDoc("data.json")["GCA"];
  // Repair also works inside GCA: the two flags given stay true and the other 31 are added as
  // false.
  EXPECT_EQ(gca.size(), 33u);
  EXPECT_EQ(gca["ST3"], true);
  EXPECT_EQ(gca["L20_GN"], true);
  EXPECT_EQ(gca["ST4"], false);
  EXPECT_TRUE(app->data.GCA.ST3);
  EXPECT_FALSE(app->data.GCA.ST4);
}

TEST_F(PlayerRecordTest, AchievementFlagsTheRecordCannotReadSurvive) {
  writeDoc("data.json", R"({"GCA": {"ST3": "yes", "L20": true, "NEWFLAG": true}})");
  makeApp(flagsFor(StoreBuild::Google));
  start();
  EXPECT_FALSE(app->data.GCA.ST3);
  EXPECT_TRUE(app->data.GCA.L20);
  nlohmann::json gca = readDoc("data.json")["GCA"];
  // The 33 known flags plus NEWFLAG. ST3 is counted once, since its unreadable "yes" stays under
  // the same key.
  EXPECT_EQ(gca.size(), 34u);
  EXPECT_EQ(gca["ST3"], "yes");
  EXPECT_EQ(gca["NEWFLAG"], true);
  // Once earned, the flag is written as a flag.
  app->data.GCA.ST3 = true;
  ASSERT_TRUE(app->saveData());
  EXPECT_EQ(readDoc("data.json")["GCA"]["ST3"], true);
  EXPECT_EQ(readDoc("data.json")["GCA"]["NEWFLAG"], true);
}

TEST_F(PlayerRecordTest, TypedReadsFallBackToTheDefaultAndSavesKeepTheFileValue) {
  makeApp(flagsFor(StoreBuild::Google));
  tz::PlayerRecord& r = app->data;
  // nlohmann::json turns this list of string-led pairs into an object. Types are matched strictly:
  // the number 0 is no boolean, so SFX stays true, and true is no number, so T25 stays 53000. SP
  // takes 0.5 because it is a real number.
  r.fromJson({{"CN", "12"}, {"SFX", 0}, {"DT", 5}, {"SP", 0.5}, {"PO", "x"}, {"T25", true}});
  EXPECT_EQ(r.CN, 0);
  EXPECT_TRUE(r.SFX);
  EXPECT_EQ(r.DT, "-");
  EXPECT_DOUBLE_EQ(r.SP, 0.5);
  EXPECT_EQ(r.T25, 53000);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(r.PO, (tz::PowerupCounts{0, 0, 0}));
  // Unchanged, an unreadable value is saved back as it came; once the game
  // writes the field, the field is saved.
  nlohmann::json saved = r.toJson();
  EXPECT_EQ(saved["CN"], "12");
  EXPECT_EQ(saved["PO"], "x");
  EXPECT_EQ(saved["T25"], true);
  // Changing one entry is enough for the whole array to replace the unreadable "x" on the next
  // save.
  r.PO[0] = 2;
  r.CN = 40;
  saved = r.toJson();
  EXPECT_EQ(saved["PO"], nlohmann::json::array({2, 0, 0}));
  EXPECT_EQ(saved["CN"], 40);
  EXPECT_EQ(r.raw()["PO"], nlohmann::json::array({2, 0, 0}));
}

// One unusable data.json. The name becomes part of the test's name, so GoogleTest allows only
// letters, digits and underscores in it.
struct Broken {
  const char* name;
  const char* text;
};

class UnreadableRecordTest : public tztest::AppFixture,
                             public ::testing::WithParamInterface<Broken> {};

// Text that does not parse and valid JSON that is not an object are treated alike. The bad file
// ends up as data.json.corrupt, the one already there as data.json.corrupt.1, and a fresh record
// of 45 keys is written. The old board does not survive in place either, since a first run brings
// its own.
TEST_P(UnreadableRecordTest, IsKeptAsideAndTheFirstRunTaken) {
  const Broken b = GetParam();
  writeDoc("data.json", b.text);
  writeDoc("data.json.corrupt", "an older one");
  writeDoc("tileSet.json", R"({"MT": 99})");
  makeApp(flagsFor(StoreBuild::Google));
  start();
  // The unreadable record is kept, and so is the older one.
  flushSaves();
  std::ifstream kept(std::filesystem::path(dir) / "data.json.corrupt");
  // The empty braces make a default-constructed iterator, which marks the end of the stream. The
  // file is read raw because its text need not be JSON.
  std::string keptText((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(keptText, b.text);
  std::ifstream older(std::filesystem::path(dir) / "data.json.corrupt.1");
  std::string olderText((std::istreambuf_iterator<char>(older)), {});
  EXPECT_EQ(olderText, "an older one");
  EXPECT_EQ(readDoc("data.json").size(), 45u);
  EXPECT_EQ(readDoc("tileSet.json")["MMT"], 120);  // first-run board
  EXPECT_EQ(readDoc("tileSet.json.corrupt"), nlohmann::json({{"MT", 99}}));  // no board: aside
  EXPECT_TRUE(rt->log().contains("data.json.corrupt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableRecordTest,
                         ::testing::Values(Broken{"notJson", "this is not json"},
                                           Broken{"truncated", R"({"CN": 5, "GLD": )"},
                                           Broken{"array", "[1, 2, 3]"},
                                           Broken{"number", "42"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PlayerRecordTest, StartAdjustsGamesPlayedAndAdRemoval) {
  writeDoc("data.json", R"({"SP": 0.5, "ADP": 1})");
  makeApp(flagsFor(StoreBuild::Google));
  start();
  EXPECT_EQ(readDoc("data.json")["SP"], 0);
  EXPECT_FALSE(app->isAdsOn);

  // The reverse direction: above, ADP 1 in the record turns adverts off; here a build without
  // adverts writes ADP 1 into a new record.
  tz::BuildFlags noAds = flagsFor(StoreBuild::Kindle);
  noAds.hasAdverts = false;
  TearDown();
  dir.clear();
  makeApp(noAds);
  start();
  EXPECT_EQ(readDoc("data.json")["ADP"], 1);
  EXPECT_FALSE(app->isAdsOn);
}

TEST_F(PlayerRecordTest, ThemeMusicFollowsTheRecord) {
  struct Case {
    const char* record;  // nullptr: first run
    bool plays;
  } cases[] = {{nullptr, true}, {R"({"MFX": true})", true}, {R"({"MFX": false})", false},
               {R"({"SP": 3})", false}};  // no MFX yet: none this launch
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    if (c.record) writeDoc("data.json", c.record);
    makeApp(flagsFor(StoreBuild::Google));
    start();
    bool looped = false;
    // Looks for the theme on channel 1 with loops at -1, which tells it apart from a sound played
    // a set number of times.
    for (const auto& p : rt->audio().played())
      if (p.path.find("oggTheme.ogg") != std::string::npos && p.channel == 1 && p.loops == -1)
        looped = true;
    EXPECT_EQ(looped, c.plays) << (c.record ? c.record : "first run");
    // The file is expected to hold false only where the case's text contains "false", so a new
    // case with another false value would upset this check. For {"SP": 3} the file ends up with
    // MFX true although no theme played: the default is filled in, but this launch does not act on
    // it.
    EXPECT_EQ(readDoc("data.json")["MFX"], c.record && std::string(c.record).find("false") !=
                                                          std::string::npos
                                               ? false
                                               : true);
  }
}

}  // namespace
