// Bad saved files, settings and answers that the shell reads: each is
// refused or read as its default, and no good record is lost on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "main/main.h"
#include "shell/qex_init.h"
#include "support/app_fixture.h"
#include "support/local_server.h"
#include "support/temp_dir.h"
#include "game/word_input.h"
#include "shell/app.h"

namespace {

using nlohmann::json;
using tz::StoreBuild;
using tztest::flagsFor;

// A value nested `depth` deep: [[[...0...]]].
std::string nested(int depth) {
  // Depth counts the arrays around the innermost 0, so nested(2) gives "[[0]]". The text is joined
  // from two runs of brackets rather than built as a json value, which keeps a depth of 100000
  // cheap to make.
  return std::string(size_t(depth), '[') + "0" + std::string(size_t(depth), ']');
}

// Gives the bytes as they lie on disk, for checks that a file was moved or left without being
// rewritten. A file that cannot be opened reads as "", so a missing file shows up as a text
// mismatch, not as an exception.
std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class BadRecordTest : public tztest::AppFixture {};

// Numbers the record cannot hold read as the key's default, never as a
// wrapped or undefined value.
TEST_F(BadRecordTest, NumbersOutOfRangeReadAsTheDefault) {
  // The rows sit on both sides of each limit. 9223372036854775808 is 2^63, one above the largest
  // signed 64-bit value, and 18446744073709551615 would wrap to -1. A fraction such as 12.5 is
  // refused, while 250.0 and 1e15 are whole and are taken. GLD -5 shows that a minus sign alone is
  // no reason to refuse. In PO one huge entry drops the whole list, but a short or null tail is
  // filled with zeros; an unreadable BPT row brings back the default list of 11.
  struct Case {
    const char* record;
    std::function<bool(const tz::PlayerRecord&)> reads;
  } cases[] = {
      {R"({"SP": 1e19})", [](const auto& r) { return r.SP == 0; }},
      {R"({"SP": -1e300})", [](const auto& r) { return r.SP == 0; }},
      {R"({"CN": 9223372036854775808})", [](const auto& r) { return r.CN == 0; }},
      {R"({"CN": 18446744073709551615})", [](const auto& r) { return r.CN == 0; }},
      {R"({"CN": 9.3e18})", [](const auto& r) { return r.CN == 0; }},
      {R"({"CN": 1e300})", [](const auto& r) { return r.CN == 0; }},
      {R"({"CN": -9223372036854775807})", [](const auto& r) { return r.CN == 0; }},
      {R"({"CN": 12.5})", [](const auto& r) { return r.CN == 0; }},
      {R"({"CN": 1e15})", [](const auto& r) { return r.CN == 1000000000000000; }},
      {R"({"CN": 250.0})", [](const auto& r) { return r.CN == 250; }},
      {R"({"GLD": -5})", [](const auto& r) { return r.GLD == -5; }},
      {R"({"NTS": 9})", [](const auto& r) { return r.NTS == 0; }},
      {R"({"GF2": -1})", [](const auto& r) { return r.GF2 == -1; }},
      {R"({"PO": [1e300, 1, 2]})", [](const auto& r) { return r.PO == tz::PowerupCounts{}; }},
      {R"({"PO": [3, null]})", [](const auto& r) { return r.PO == tz::PowerupCounts{3, 0, 0}; }},
      {R"({"BPT": [[9.3e18, 1]]})", [](const auto& r) { return r.BPT.size() == 11; }},
      {R"({"BPT": [[900, 3]]})",
       [](const auto& r) { return r.BPT == tz::BestPayouts{{900, 3}}; }},
  };
  for (const auto& c : cases) {
    // A new record for each row, so a key read from one row cannot make the next row pass.
    tz::PlayerRecord r;
    // The parser itself accepts these numbers, holding 2^63 as an unsigned integer and 1e300 as a
    // double, so the range checks under test are those of fromJson.
    r.fromJson(json::parse(c.record));
    EXPECT_TRUE(c.reads(r)) << c.record;
  }
}

// Runs the same range rule through a whole start. GLD 40 beside the two bad keys proves that the
// rest of the record is still used, and the digits in the file are compared as text because no
// signed 64-bit number could hold them.
TEST_F(BadRecordTest, StartReadsAHugeCountAsZeroAndKeepsTheFileValue) {
  writeDoc("data.json", R"({"CN": 9223372036854775808, "SP": 1e19, "GLD": 40})");
  makeApp(flagsFor(StoreBuild::Google));
  start();
  EXPECT_EQ(app->data.CN, 0);
  EXPECT_EQ(app->data.SP, 0);
  EXPECT_EQ(app->data.GLD, 40);
  // The repair pass leaves the present key as it was.
  EXPECT_EQ(readDoc("data.json")["CN"].dump(), "9223372036854775808");
}

// Nesting beyond 64 makes the record unreadable: kept aside, never re-saved.
TEST_F(BadRecordTest, DeepNestingIsKeptAside) {
  // The record's own braces count as one level: a value 63 deep makes 64 in all and is kept, 64
  // makes 65 and is refused. The 100000 row checks that extreme depth ends in the same refusal and
  // not in an exhausted stack.
  struct Case {
    int depth;  // of the extra key's value inside the record
    bool kept;
  } cases[] = {{63, true}, {64, false}, {100000, false}};
  for (const auto& c : cases) {
    // Ends the previous row's app and clears its folder before anything is written; otherwise a
    // data.json.corrupt from one row could answer for the next.
    TearDown();
    dir.clear();
    const std::string text = R"({"GLD": 7, "deep": )" + nested(c.depth) + "}";
    writeDoc("data.json", text);
    makeApp(flagsFor(StoreBuild::Google));
    start();
    json d = readDoc("data.json");
    // Holds for refused rows too, since a fresh record takes the place of the one set aside. It
    // has to be an assert: indexing a json value that is not an object by key can throw.
    ASSERT_TRUE(d.is_object()) << c.depth;
    // The 7 can come from the file alone; a fresh record has 0 here, so this tells a record that
    // was read from one that was replaced.
    EXPECT_EQ(d["GLD"], c.kept ? 7 : 0) << c.depth;
    EXPECT_EQ(d.contains("deep"), c.kept) << c.depth;
    EXPECT_EQ(docExists("data.json.corrupt"), !c.kept) << c.depth;
    if (!c.kept) {
      EXPECT_EQ(fileText(std::filesystem::path(dir) / "data.json.corrupt"), text);
    }
  }
}

// An unreadable record must not cost the player the board in play; a board
// that cannot be read is kept aside before the first-run one is written.
TEST_F(BadRecordTest, UnreadableRecordKeepsASoundBoard) {
  // Starts from the first-run record and changes three keys, because an unchanged one could not be
  // told from a reset. noBoard then differs from the sound record in CCB alone, so that key must
  // be what gets it refused.
  json sound = tz::QEX_init::soloTilesRecord();
  sound["CLTT"] = json(std::vector<int>(20, 7));
  sound["CGS"] = true;
  sound["CPO"] = 4321;
  json noBoard = sound;
  noBoard["CCB"] = json(std::vector<int>(20, 9));  // no such gem
  // The two flags are not opposites: with no tileSet.json at all there is nothing to keep and
  // nothing to set aside, yet the first-run board must still be written.
  struct Case {
    const char* name;
    std::string tileSet;  // "" for none
    bool keptAsIs, setAside;
  } cases[] = {
      {"sound", sound.dump(), true, false},
      {"badGems", noBoard.dump(), false, true},
      {"notJson", "{\"CLTT\": [1,", false, true},
      {"tooDeep", R"({"CLTT": )" + nested(100) + "}", false, true},
      {"none", "", false, false},
  };
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    writeDoc("data.json", "not a record");
    if (!c.tileSet.empty()) writeDoc("tileSet.json", c.tileSet);
    makeApp(flagsFor(StoreBuild::Google));
    start();
    // The saves are flushed before the file is read, so an overwrite of a sound board that was
    // still waiting would be seen here.
    flushSaves();
    const std::string now = fileText(std::filesystem::path(dir) / "tileSet.json");
    if (c.keptAsIs) {
      EXPECT_EQ(now, c.tileSet) << c.name;
    } else {
      // A reset board is compared as parsed json, since key order and spacing do not matter for
      // it; a kept one is compared as text above.
      EXPECT_EQ(json::parse(now), tz::QEX_init::soloTilesRecord()) << c.name;
    }
    EXPECT_EQ(docExists("tileSet.json.corrupt"), c.setAside) << c.name;
    if (c.setAside) {
      EXPECT_EQ(fileText(std::filesystem::path(dir) / "tileSet.json.corrupt"), c.tileSet) << c.name;
    }
    EXPECT_TRUE(docExists("data.json.corrupt")) << c.name;
  }
}

// 0xff and 0xfe never occur in UTF-8, and 0xc3 opens a two-byte character that is cut off here.
// The json library's dump throws on such text by default, so a save without its own handling would
// fail and lose GLD as well.
TEST_F(BadRecordTest, TextThatIsNotUtf8CannotStopASave) {
  makeApp(flagsFor(StoreBuild::Google));
  start();
  app->data.DT = "tok\xff\xfe";
  app->data.extra["note"] = "\xc3";  // an unknown key holding broken text
  app->data.GLD = 12;
  ASSERT_TRUE(app->saveData());
  json d = readDoc("data.json");
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(d["GLD"], 12);
  // Checks the sound start of the text alone, leaving open what the broken bytes are turned into.
  EXPECT_EQ(d["DT"].get<std::string>().substr(0, 3), "tok");
}

// ---------------------------------------------------------------- push tokens

class BadTokenTest : public tztest::AppFixture {};

// A token that is taken causes one request, a refused one none. The byte rows each break UTF-8 in
// another way: c0 af is a two-byte form of a one-byte character, and ed a0 80 encodes half of a
// surrogate pair. The "nul" token is built with its length, 4, because a plain literal would end
// at the zero and arrive as "to".
TEST_F(BadTokenTest, TokensThatAreNotPlainTextAreRefused) {
  struct Case {
    const char* name;
    std::string token;
    bool taken;
  } cases[] = {
      {"plain", "a1b2c3d4", true},
      {"utf8", "tok-\xc3\xa9", true},
      {"badByte", "tok\xff", false},
      {"cutShort", "tok\xc3", false},
      {"overlong", "\xc0\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"newline", "tok\nen", false},
      {"nul", std::string("to\0k", 4), false},
      {"tooLong", std::string(600, 'a'), false},
  };
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    tz::Settings s;
    // The address has to be set, as an empty one sends nothing whatever the token is. The test
    // counts requests and needs no reply.
    s.dataURL = "http://127.0.0.1:" + std::to_string(tztest::closedPort()) + "/svc/";
    makeApp(flagsFor(StoreBuild::Google), s);
    start();
    // Taken after start(), so requests made while starting are not counted as the token's.
    const size_t before = rt->http().sent().size();
    rt->push().injectToken(c.token);
    advance(1);
    EXPECT_EQ(rt->http().sent().size() - before, c.taken ? 1u : 0u) << c.name;
    // Whatever came, the record still saves.
    app->data.GLD = 5;
    EXPECT_TRUE(app->saveData()) << c.name;
    EXPECT_EQ(readDoc("data.json")["GLD"], 5) << c.name;
  }
}

// Without an address a good token is neither sent nor stored: DT keeps its "-". The longer wait,
// 600 against 1 in the test above, would also catch a send that was put off.
TEST_F(BadTokenTest, NoWebServiceAddressSendsNothing) {
  tz::Settings s;
  s.dataURL = "";
  makeApp(flagsFor(StoreBuild::Google), s);
  start();
  const size_t before = rt->http().sent().size();
  rt->push().injectToken("a1b2c3d4");
  advance(600);
  EXPECT_EQ(rt->http().sent().size(), before);
  EXPECT_EQ(app->data.DT, "-");
}

// ---------------------------------------------------------------- answers

class BadAnswerTest : public tztest::AppFixture {};

// A bad field must not spoil its neighbour: in "numericId" the id becomes "" while the alias "Ann"
// is still taken, and the sign-in itself succeeds.
TEST_F(BadAnswerTest, MistypedPlayerFieldsCountAsMissing) {
  struct Case {
    const char* name;
    json player;
    const char* id;
    const char* alias;
  } cases[] = {
      {"numericId", {{"playerID", 42}, {"alias", "Ann"}}, "", "Ann"},
      {"nullAlias", {{"playerID", "G-1"}, {"alias", nullptr}}, "G-1", ""},
      {"objectAlias", {{"playerID", "G-2"}, {"alias", {{"x", 1}}}}, "G-2", ""},
  };
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    makeApp(flagsFor(StoreBuild::Google));
    // The answer is set between makeApp and start, because start does the sign-in that reads it.
    rt->gameNetwork().localPlayer = c.player;
    start();
    EXPECT_TRUE(app->GNInit) << c.name;
    EXPECT_EQ(app->myMatch.userID, c.id) << c.name;
    EXPECT_EQ(app->myMatch.userAlias, c.alias) << c.name;
    EXPECT_TRUE(rt->errors().empty()) << c.name;
  }
}

// The json library's own value() throws both for a key of the wrong type and for a value that is
// not an object; textField has to give "" in each of these cases.
TEST(TextField, ReadsOnlyText) {
  const json obj = {{"s", "x"}, {"n", 1}, {"z", nullptr}, {"a", json::array()}};
  EXPECT_EQ(tz::textField(obj, "s"), "x");
  for (const char* k : {"n", "z", "a", "missing"}) EXPECT_EQ(tz::textField(obj, k), "") << k;
  EXPECT_EQ(tz::textField(json::array({1}), "s"), "");
}

// ---------------------------------------------------------------- settings

class SettingsLoadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Each call overwrites the same settings.json, so a returned path holds the text of the latest
  // call. The stream is a temporary that closes at the end of its statement, which puts the text
  // on disk before load opens it.
  std::string write(const std::string& text) {
    std::filesystem::create_directories(dir);
    const auto p = dir / "settings.json";
    std::ofstream(p) << text;
    return p.string();
  }
  std::filesystem::path dir = tztest::freshTempDir("tz_bad_settings_");
  // Filled by a lambda called on the spot, as echo must be switched off before the first test line
  // uses the log.
  rt::Log log = [] {
    rt::Log l;
    l.echo = false;
    return l;
  }();
};

// Values are compared with a default-built Settings, so the test stays right when a default
// changes. 70000 is above the highest port, 65535. In sisterAppStoreIds one entry that is not text
// makes the whole list fall back, not just that entry.
TEST_F(SettingsLoadTest, WrongTypesKeepTheDefaultWithALogLine) {
  const tz::Settings d;
  struct Case {
    const char* text;
    std::function<bool(const tz::Settings&)> holds;
  } cases[] = {
      {R"({"probePort": "80"})", [&](const auto& s) { return s.probePort == d.probePort; }},
      {R"({"probePort": 1e300})", [&](const auto& s) { return s.probePort == d.probePort; }},
      {R"({"probePort": 70000})", [&](const auto& s) { return s.probePort == d.probePort; }},
      {R"({"probePort": 8080.5})", [&](const auto& s) { return s.probePort == d.probePort; }},
      {R"({"dataURL": 5})", [&](const auto& s) { return s.dataURL == d.dataURL; }},
      {R"({"sisterAppStoreIds": ["1", 2]})",
       [&](const auto& s) { return s.sisterAppStoreIds == d.sisterAppStoreIds; }},
      {R"({"advertAppIds": {"apple": null}})",
       [&](const auto& s) { return s.advertAppIds == d.advertAppIds; }},
  };
  for (const auto& c : cases) {
    // Without this, "default kept" from an earlier row would satisfy the check for a row that
    // logged nothing.
    log.clear();
    tz::Settings s = tz::Settings::load(write(c.text), &log);
    EXPECT_TRUE(c.holds(s)) << c.text;
    EXPECT_TRUE(log.contains("default kept")) << c.text;
  }
  tz::Settings good = tz::Settings::load(write(R"({"probePort": 8080, "dataURL": "http://h/x"})"), &log);
  EXPECT_EQ(good.probePort, 8080);
  // The address was given without its last slash; load adds it.
  EXPECT_EQ(good.dataURL, "http://h/x/");
}

TEST_F(SettingsLoadTest, FilesThatAreNotSettingsGiveTheDefaults) {
  const tz::Settings d;
  std::filesystem::create_directories(dir / "aFolder");
  ASSERT_EQ(::mkfifo((dir / "aFifo").c_str(), 0600), 0);  // would block a reader for ever
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"folder", (dir / "aFolder").string()},
      {"fifo", (dir / "aFifo").string()},
      {"missing", (dir / "none.json").string()},
      {"deep", write(R"({"dataURL": "http://x/", "z": )" + nested(100000) + "}")},
  };
  for (const auto& c : cases) {
    tz::Settings s = tz::Settings::load(c.path, &log);
    EXPECT_EQ(s.dataURL, d.dataURL) << c.name;
    EXPECT_EQ(s.probePort, d.probePort) << c.name;
  }
}

// ---------------------------------------------------------------- boosts

TEST(BoostWords, EveryBoostHasItsFileWord) {
  struct Case {
    tz::Boost boost;
    const char* word;
  } cases[] = {{tz::Boost::None, "-"},
               {tz::Boost::Double, "double"},
               {tz::Boost::Pair, "two"},
               {tz::Boost::Wild, "wild"}};
  // Both directions are checked, so a word that is written to a file reads back as the boost it
  // came from.
  for (const auto& c : cases) {
    EXPECT_EQ(tz::boostWord(c.boost), c.word);
    EXPECT_EQ(tz::boostFromWord(c.word), c.boost) << c.word;
  }
  // Unknown words fall back to None. The match minds case, and "pair" fails because the word for
  // Boost::Pair is "two".
  for (const char* w : {"", "DOUBLE", "pair", "top"}) EXPECT_EQ(tz::boostFromWord(w), tz::Boost::None) << w;
}

}  // namespace
