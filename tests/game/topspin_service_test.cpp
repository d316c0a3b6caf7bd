/*
 * Runs the boost screen, its board downloads and the board reports against a web service stub on
 * this machine, then checks what was sent, saved, charged and shown. Two clocks are in play:
 * replies travel in real time and reach the app through waitReplies or arrived, while time-outs
 * run on the app clock that advance moves. Tests with a table of cases call TearDown and make in
 * each pass, which renews the app but not the stub, so request counts carry over from pass to
 * pass. Downloads end in one of three ways: a board dealt, a box shown, or a late reply dropped.
 */
#include <gtest/gtest.h>

#include "shell/popup.h"
#include "store/top_spin.h"
#include "support/app_fixture.h"
#include "support/web_service_stub.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;
using tztest::StubReply;

// boxShows compares whole strings, so the line breaks and double spaces in these texts count.
const char* const kServerText =
    "Cannot connect to server.  Please try this Boost another time.  If problem persists, "
    "upgrade to latest version.";
const char* const kTimedOut = "Server connection\ntimed out. Please\ntry again later.";
const char* const kNotConnected =
    "It appears that you are\nnot connected to the\nInternet at this time.\nPlease try again later.";

// Twenty tiles with values from 1 to 19, the 2 occurring twice. The report test spells this list
// and the gems out again in its expected body, so a change here must be made there too.
nlohmann::json letters() {
  return nlohmann::json::array({1, 6, 7, 2, 8, 9, 3, 10, 11, 4, 12, 13, 5, 14, 15, 2, 16, 17, 18, 19});
}
// Five values in turn, 1 to 5. The bad-reply test shows that the neighbours on both sides, 0 and
// 6, are refused.
nlohmann::json gems() {
  return nlohmann::json::array({1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5});
}

class TopSpinWebTest : public tztest::HeadlessAppFixture {
 protected:
  // Only the stub starts here. The app waits for make, because its settings need the stub's base
  // address and some tests choose other build flags.
  void SetUp() override { ASSERT_TRUE(web.start()); }
  // Held replies are let go before the app is taken down. Table tests also call this at the top of
  // a pass, the first time with no app made yet.
  void TearDown() override {
    web.release();
    HeadlessAppFixture::TearDown();
  }

  // Gives every test the same start: 1000 gems, no boost, and thresholds of 53000 and 10000. The
  // cases' amounts are chosen around these numbers.
  tz::App& make(tz::BuildFlags f = flagsFor(StoreBuild::Google)) {
    tz::Settings s;
    s.dataURL = web.base();
    newApp(7, f, s);
    // Reads the field at each probe, so a test can cut the connection halfway by setting online to
    // false.
    rt->probeOverride = [this] { return online; };
    app->data.SP = 7;
    app->data.GLD = 1000;
    app->data.NTS = 0;
    app->data.T25 = 53000;
    app->data.T100 = 10000;
    return *app;
  }

  // Replies the client got (real time), handed to the app.
  void waitReplies() {
    // Handlers run inside the runtime's guard, and runPosted then carries out what they queued.
    // Checks made before both steps could miss a reply's effects.
    ASSERT_TRUE(rt->http().waitIdle(5000, [this](const std::function<void()>& fn) { rt->guard(fn); }));
    rt->runPosted();
  }

  // Drives the client until the server has n requests (real time).
  bool arrived(size_t n) {
    // Polling and waiting take turns, at most 250 rounds of up to 20 ms in the wait, so a request
    // that never arrives fails after about five seconds instead of blocking.
    for (int i = 0; i < 250; ++i) {
      rt->http().poll([this](const std::function<void()>& fn) { rt->guard(fn); });
      if (web.waitFor(n, 20)) return true;
    }
    return false;
  }

  void openChoice() {
    app->module<tz::TopSpin>().choiceScreen([this] { ++plays; }, [this] { ++cancels; });
  }
  // PLAY with boost n, as the player taps it.
  void playWith(int n) {
    // Steps through the boosts until n is shown. The loop has no other end, so n must be one the
    // screen offers.
    tz::TopSpin& ts = app->module<tz::TopSpin>();
    while (ts.boostShown != n) ts.nextBoost();
    tap(ts.playWithBtn);
  }
  void putNewSet(const std::string& text) { writeDoc("newSet.json", text); }
  // Returns the file's exact bytes, so even a rewrite with equal content is noticed. Saves are
  // flushed first; a file that can't be opened reads as an empty string.
  std::string readRaw(const std::string& name) {
    flushSaves();
    std::ifstream in(std::filesystem::path(dir) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The label is tested for null before its text is read, so a box without one gives false.
  bool boxShows(const std::string& text) {
    return app->popup().OK.isShowing() && app->popup().OK.text && app->popup().OK.text->text() == text;
  }
  // Builds a reply in either of the two forms the app accepts: plain JSON values, or each value as
  // JSON text inside a string. A payout of 71234 becomes 71234 or "71234", and a board becomes an
  // array or a string holding that array.
  static std::string success(const nlohmann::json& payout, const nlohmann::json& l,
                             const nlohmann::json& g, bool asStrings) {
    nlohmann::json j = {{"status", "success"}};
    j["payout"] = asStrings ? nlohmann::json(payout.dump()) : payout;
    j["CLTT"] = asStrings ? nlohmann::json(l.dump()) : l;
    j["CCB"] = asStrings ? nlohmann::json(g.dump()) : g;
    return j.dump();
  }

  tztest::WebServiceStub web;
  bool online = true;
  int plays = 0, cancels = 0;
};

// ------------------------------------------------------------ board reports

TEST_F(TopSpinWebTest, ReportsGoToThePathOfTheBoostWithTheBoardAsSent) {
  // Without a boost the payout picks the path, and the upper threshold itself doesn't count as
  // beaten: 53001 goes to checkTop25.php, 53000 to checkTop100.php. With boost 1 or 2 the amount
  // doesn't matter, as 20000 and 90000 both go to updatePayout.php.
  struct Case {
    int64_t nts, payout;
    const char* path;  // "" : nothing is sent
  } cases[] = {{0, 53001, "/svc/checkTop25.php"},
               {0, 53000, "/svc/checkTop100.php"},
               {0, 10001, "/svc/checkTop100.php"},
               {1, 90000, "/svc/updatePayout.php"},
               {2, 20000, "/svc/updatePayout.php"},
               {3, 90000, ""},
               {4, 90000, ""},
               {5, 90000, ""}};
  make();
  writeTileSet({{"CLTTN", letters()}, {"CCBN", gems()}, {"CLTT", letters()}, {"CCB", gems()}});
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nts) + " " + std::to_string(c.payout));
    app->data.NTS = c.nts;
    app->module<tz::TopSpin>().checkTile(c.payout, nlohmann::json::object());
    waitReplies();
    auto reqs = web.requests();
    if (!*c.path) {
      // The total must stay as it was, since the stub still holds the requests of the earlier
      // cases.
      EXPECT_EQ(reqs.size(), sent);
      continue;
    }
    ASSERT_EQ(reqs.size(), ++sent);
    const auto& r = reqs.back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.header("Accept-Language"), "en-US");
    EXPECT_EQ(r.body, "payout=" + std::to_string(c.payout) +
                          "&CLTT=[1,6,7,2,8,9,3,10,11,4,12,13,5,14,15,2,16,17,18,19]"
                          "&CCB=[1,2,3,4,5,1,2,3,4,5,1,2,3,4,5,1,2,3,4,5]");
  }
}

TEST_F(TopSpinWebTest, AReportOfAnUnreadableOrUnsoundBoardSendsNothing) {
  // The first call finds no tile set written, the second finds broken JSON, the third a letter of
  // 27, and the last a sound board with a negative payout. The 60000 used in the first three is
  // above the upper threshold, so only the board can hold those reports back.
  make();
  app->module<tz::TopSpin>().checkTile(60000);
  writeDoc("tileSet.json", "{broken");
  app->module<tz::TopSpin>().checkTile(60000);
  nlohmann::json bad = letters();
  bad[3] = 27;
  writeTileSet({{"CLTTN", bad}, {"CCBN", gems()}});
  app->module<tz::TopSpin>().checkTile(60000);
  writeTileSet({{"CLTTN", letters()}, {"CCBN", gems()}});
  app->module<tz::TopSpin>().checkTile(-5);
  EXPECT_TRUE(rt->http().sent().empty());
}

TEST_F(TopSpinWebTest, ADebugBuildTakesTheNewThresholdsOfASuccessfulReport) {
  // A threshold may come as a number or as text, 60000 or "12000", and is taken only if it is a
  // positive whole number in range. Anything else, a status other than success, or a release build
  // leaves 53000 and 10000 standing.
  struct Case {
    bool release;
    std::string reply;
    int64_t t25, t100;
  } cases[] = {
      {false, R"({"status":"success","T25":60000,"T100":"12000"})", 60000, 12000},
      {false, R"({"status":"success","T25":0,"T100":"0"})", 53000, 10000},
      {false, R"({"status":"success","T25":"1e300","T100":60000.5})", 53000, 10000},
      {false, R"({"status":"success","T25":"abc"})", 53000, 10000},
      {false, R"({"status":"failed","T25":60000})", 53000, 10000},
      {false, "oops", 53000, 10000},
      {true, R"({"status":"success","T25":60000,"T100":12000})", 53000, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    TearDown();
    make(tz::BuildFlags::make(StoreBuild::Google, tz::Edition::Standard, true, c.release));
    app->data.NTS = 0;
    web.answer("checkTop25.php", StubReply::text(c.reply));
    // The CLTTN and CCBN pair is enough for a report to go out.
    writeTileSet({{"CLTTN", letters()}, {"CCBN", gems()}});
    app->module<tz::TopSpin>().checkTile(60000);
    waitReplies();
    EXPECT_EQ(app->data.T25, c.t25);
    EXPECT_EQ(app->data.T100, c.t100);
  }
}

// ------------------------------------------------------------ downloads

TEST_F(TopSpinWebTest, ASuccessfulDownloadWritesTheBoardChargesAndPlaysOnce) {
  // Boost 1 costs 600 of the 1000 gems and boost 2 costs 400, which leaves 400 and 600.
  struct Case {
    int boost;
    bool asStrings;
    int delayMs;
    const char* path;
    int64_t gemsLeft;
  } cases[] = {{1, true, 0, "/svc/loadMyTop25.php", 400},
               {1, false, 0, "/svc/loadMyTop25.php", 400},
               {2, true, 150, "/svc/loadMyTop100.php", 600}};
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + std::to_string(c.asStrings));
    TearDown();
    plays = 0;
    make();
    const std::string body = success(71234, letters(), gems(), c.asStrings);
    web.answer(c.boost == 1 ? "loadMyTop25.php" : "loadMyTop100.php",
               c.delayMs ? StubReply::delayed(body, c.delayMs) : StubReply::text(body));
    openChoice();
    playWith(c.boost);
    EXPECT_TRUE(rt->native().activityIndicator());
    EXPECT_FALSE(app->module<tz::TopSpin>().choiceOn);
    EXPECT_EQ(app->data.NTS, 0) << "not before the board is here";
    waitReplies();
    EXPECT_EQ(plays, 1);
    EXPECT_FALSE(rt->native().activityIndicator());
    EXPECT_FALSE(app->module<tz::TopSpin>().chooseGroup);
    EXPECT_EQ(app->data.NTS, c.boost);
    EXPECT_EQ(app->data.GLD, c.gemsLeft);
    EXPECT_EQ(readDoc("data.json")["GLD"], c.gemsLeft);
    const auto set = readDoc("newSet.json");
    ASSERT_TRUE(set.is_object());
    // The payout is saved as a number even when the reply carried it as text.
    EXPECT_TRUE(set["MPO"].is_number());
    EXPECT_EQ(set["MPO"], 71234);
    EXPECT_EQ(set["CLTT"], letters());
    EXPECT_EQ(set["CCB"], gems());
    auto reqs = web.requests();
    ASSERT_EQ(reqs.size(), ++sent);
    EXPECT_EQ(reqs.back().path, c.path);
    EXPECT_EQ(reqs.back().body, "");
    EXPECT_EQ(reqs.back().header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(reqs.back().header("Accept-Language"), "en-US");
    // Goes well past the fourteen seconds after which an unanswered download gives up, to show
    // that the reply ended that count.
    advance(20000);
    EXPECT_FALSE(app->popup().OK.isShowing()) << "no time-out after the reply";
    EXPECT_EQ(plays, 1);
  }
}

TEST_F(TopSpinWebTest, EveryBadReplyShowsTheServerBoxAndChangesNothing) {
  nlohmann::json badLetter = letters(), shortBoard = letters(), wild = gems(), noGem = gems();
  badLetter[0] = 27;
  shortBoard.erase(shortBoard.begin());
  // 200,000 deep, under the reply cap: read as a saved file, never walked.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // Puts raw text where a value belongs, so that it reaches the app exactly as written. The key
  // first gets the marker "@", whose three characters with quotes are then replaced: payout
  // becomes 1e300, or "1e300" if raw brings its own quotes.
  auto withRaw = [](const char* key, const std::string& raw) {
    std::string body = success(5000, letters(), gems(), false);
    nlohmann::json j = nlohmann::json::parse(body);
    j[key] = "@";
    body = j.dump();
    body.replace(body.find("\"@\""), 3, raw);
    return body;
  };
  wild[4] = 6;
  noGem[4] = 0;
  struct Case {
    const char* what;
    StubReply reply;
  } cases[] = {
      {"five", StubReply::text(" 5 \n")},
      {"four", StubReply::text("4")},
      {"empty", StubReply::text("")},
      {"br", StubReply::text("<br />\n<b>Warning</b>")},
      {"html", StubReply::text("<!DOCTYPE html><html></html>")},
      {"oops", StubReply::text("oops")},
      {"array", StubReply::text("[1,2]")},
      {"failed", StubReply::text(R"({"status":"failed"})")},
      {"unknown status", StubReply::text(R"({"status":"later"})")},
      {"server error", StubReply::text(success(5000, letters(), gems(), false), 500)},
      {"dropped", StubReply::drop()},
      {"letter 27", StubReply::text(success(5000, badLetter, gems(), true))},
      {"19 tiles", StubReply::text(success(5000, shortBoard, gems(), false))},
      {"wild gem", StubReply::text(success(5000, letters(), wild, false))},
      {"gem 0", StubReply::text(success(5000, letters(), noGem, false))},
      {"negative payout", StubReply::text(success(-1, letters(), gems(), false))},
      {"text payout", StubReply::text(success("lots", letters(), gems(), false))},
      {"half payout", StubReply::text(success(61234.5, letters(), gems(), true))},
      {"huge payout", StubReply::text(withRaw("payout", "1e300"))},
      {"huge payout text", StubReply::text(withRaw("payout", "\"1e300\""))},
      {"deep payout", StubReply::text(withRaw("payout", deep))},
      {"deep letters", StubReply::text(withRaw("CLTT", deep))},
      {"deep gems in text", StubReply::text(withRaw("CCB", "\"" + deep + "\""))},
      {"moved with a body", StubReply::text(success(5000, letters(), gems(), false), 301)},
      {"found with a body", StubReply::text(success(5000, letters(), gems(), false), 302)},
      {"kept with a body", StubReply::text(success(5000, letters(), gems(), false), 307)},
      {"no content", StubReply::text(success(5000, letters(), gems(), false), 204)},
      {"missing board", StubReply::text(R"({"status":"success","payout":"100"})")},
      {"undecodable board",
       StubReply::text(R"({"status":"success","payout":"100","CLTT":"[1,2","CCB":"[]"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    plays = cancels = 0;
    make();
    // The uneven spacing and the final newline are deliberate: a file read and saved again would
    // hardly keep them, so the byte comparison below catches any rewrite.
    putNewSet("{\"MPO\":0, \"CLTT\":[1],  \"CCB\":[2]}\n");
    const std::string before = readRaw("newSet.json");
    web.answer("loadMyTop25.php", c.reply);
    openChoice();
    playWith(1);
    waitReplies();
    EXPECT_TRUE(boxShows(kServerText));
    EXPECT_FALSE(rt->native().activityIndicator());
    EXPECT_EQ(readRaw("newSet.json"), before);
    EXPECT_EQ(app->data.GLD, 1000);
    EXPECT_EQ(app->data.NTS, 0);
    // No save took place at all, not even one with unchanged values.
    EXPECT_FALSE(docExists("data.json"));
    EXPECT_EQ(plays, 0);
    // The box's tap (or the back key) brings the screen back as it was.
    ASSERT_TRUE(rt->stage().overlayStack().has("popupOK"));
    tapAt(240, 160);
    EXPECT_TRUE(app->module<tz::TopSpin>().choiceOn);
    EXPECT_TRUE(app->module<tz::TopSpin>().chooseGroup->isVisible);
    EXPECT_EQ(app->module<tz::TopSpin>().boostShown, 1);
    advance(20000);
    EXPECT_FALSE(app->popup().OK.isShowing()) << "no time-out box follows";
    // PLAY afterwards plays without a boost.
    tap(app->module<tz::TopSpin>().playBtn);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(app->data.NTS, 0);
  }
}

TEST_F(TopSpinWebTest, AMovedServiceIsFollowedOnItsOwnHostOnly) {
  struct Case {
    const char* what;
    StubReply reply;
    bool dealt;
  } cases[] = {
      {"moved", StubReply::moved(301, web.base() + "v2/top.php", "gone"), true},
      {"kept", StubReply::moved(307, web.base() + "v2/top.php"), true},
      // The same stub under another name is another host.
      {"another host",
       StubReply::moved(302, "http://localhost:" + web.base().substr(17) + "v2/top.php", "gone"),
       false},
      {"another scheme", StubReply::moved(302, "ftp://127.0.0.1/top.php", "gone"), false},
  };
  ASSERT_EQ(web.base().rfind("http://127.0.0.1:", 0), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    plays = 0;
    make();
    web.answer("loadMyTop25.php", c.reply);
    web.answer("v2/top.php", StubReply::text(success(71234, letters(), gems(), true)));
    // Counted anew in each pass, because the stub keeps the requests of earlier ones.
    const size_t before = web.count();
    openChoice();
    playWith(1);
    waitReplies();
    EXPECT_EQ(plays, c.dealt ? 1 : 0);
    EXPECT_EQ(app->data.GLD, c.dealt ? 400 : 1000);
    EXPECT_EQ(boxShows(kServerText), !c.dealt);
    auto reqs = web.requests();
    // A followed move makes two requests and a refused one just the first. The target would have
    // answered with a good board, so a wrongly followed move would also show in plays and gems.
    ASSERT_EQ(reqs.size(), before + (c.dealt ? 2 : 1));
    EXPECT_EQ(reqs[before].path, "/svc/loadMyTop25.php");
    if (c.dealt) {
      EXPECT_EQ(reqs[before + 1].path, "/svc/v2/top.php");
      EXPECT_EQ(readDoc("newSet.json")["MPO"], 71234);
    }
  }
}

TEST_F(TopSpinWebTest, NoReplyGivesUpAtFourteenSecondsAndALateReplyIsDropped) {
  make();
  putNewSet("{\"MPO\":0}");
  web.answer("loadMyTop25.php", StubReply::hang(success(5000, letters(), gems(), false)));
  openChoice();
  playWith(1);
  // The request must have reached the server before the app clock jumps ahead; otherwise the later
  // release would have no held reply to send.
  ASSERT_TRUE(arrived(1));
  advance(13000);
  EXPECT_FALSE(app->popup().OK.isShowing());
  EXPECT_TRUE(rt->native().activityIndicator());
  advance(1000);
  EXPECT_TRUE(boxShows(kTimedOut));
  EXPECT_TRUE(rt->stage().overlayStack().has("popupOK"));
  EXPECT_FALSE(rt->native().activityIndicator());
  tapAt(240, 160);
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(rt->stage().overlayStack().has("popupOK"));
  EXPECT_TRUE(app->module<tz::TopSpin>().choiceOn) << "back on the boost screen";
  // The server answers after all: the answer is dropped.
  web.release();
  waitReplies();
  advance(100);
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(app->data.GLD, 1000);
  EXPECT_EQ(readRaw("newSet.json"), "{\"MPO\":0}");
  // A new download counts from 0 again.
  web.answer("loadMyTop25.php", StubReply::hang());
  // Had the first download's seconds been kept, the box would already be up at 13000.
  playWith(1);
  advance(13000);
  EXPECT_FALSE(app->popup().OK.isShowing());
  advance(1000);
  EXPECT_TRUE(boxShows(kTimedOut));
}

// The connection is probed again while a download waits, so the box comes within a second of the
// loss and not at the fourteen-second limit.
TEST_F(TopSpinWebTest, ALostConnectionGivesUpAtTheFirstTickThatFindsIt) {
  make();
  web.answer("loadMyTop100.php", StubReply::hang());
  openChoice();
  playWith(2);
  advance(2000);
  EXPECT_FALSE(app->popup().OK.isShowing());
  online = false;
  advance(1000);
  EXPECT_TRUE(boxShows(kNotConnected));
  ASSERT_TRUE(rt->stage().overlayStack().back());  // the back key runs the box's step
  EXPECT_FALSE(app->popup().OK.isShowing());
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(app->module<tz::TopSpin>().choiceOn);
}

// Being offline at PLAY differs from losing the connection later: the box returns to the same
// boost, but cancel isn't called because no download had begun.
TEST_F(TopSpinWebTest, WithoutAConnectionNothingIsSent) {
  make();
  online = false;
  openChoice();
  playWith(1);
  EXPECT_TRUE(boxShows(kNotConnected));
  EXPECT_FALSE(app->module<tz::TopSpin>().choiceOn);
  tapAt(240, 160);
  EXPECT_TRUE(app->module<tz::TopSpin>().choiceOn);
  EXPECT_EQ(app->module<tz::TopSpin>().boostShown, 1);
  EXPECT_TRUE(rt->http().sent().empty());
  EXPECT_EQ(cancels, 0);
}

TEST_F(TopSpinWebTest, AReplyAfterTheSceneWasLeftIsDropped) {
  // Empty scenes are enough here, as only the change from one to the other matters.
  struct Plain : rt::Scene {};
  make();
  rt->scenes().define("game", [] { return std::make_unique<Plain>(); });
  rt->scenes().define("menu", [] { return std::make_unique<Plain>(); });
  rt->scenes().gotoScene("game", rt::SceneEffect::None, 0);
  advance(10);
  web.answer("loadMyTop25.php", StubReply::hang(success(5000, letters(), gems(), false)));
  openChoice();
  playWith(1);
  ASSERT_TRUE(arrived(1));
  rt->scenes().gotoScene("menu", rt::SceneEffect::None, 0);
  advance(10);
  web.release();
  waitReplies();
  // Covers the time-out as well: neither the late board nor the fourteen-second limit may act once
  // the scene has changed.
  advance(20000);
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(app->data.GLD, 1000);
  EXPECT_FALSE(docExists("newSet.json"));
  EXPECT_FALSE(app->popup().OK.isShowing()) << "no box over the menu";
}

TEST_F(TopSpinWebTest, AReplyAfterTheScreenWasClosedIsDropped) {
  make();
  // The held reply is a valid board, so the closed screen is the only reason left for dropping it.
  web.answer("loadMyTop25.php", StubReply::hang(success(5000, letters(), gems(), false)));
  openChoice();
  playWith(1);
  ASSERT_TRUE(arrived(1));
  app->module<tz::TopSpin>().closeChoice();  // as the back key does on its way out
  EXPECT_FALSE(rt->native().activityIndicator());
  web.release();
  waitReplies();
  advance(20000);
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(app->data.GLD, 1000);
  EXPECT_FALSE(docExists("newSet.json"));
  EXPECT_FALSE(app->popup().OK.isShowing());
}

}  // namespace
