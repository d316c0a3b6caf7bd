// Posting of achievements and leaderboards through the hub.
#include <gtest/gtest.h>

#include "game/match_fixture.h"
#include "match/stats.h"

namespace {

using json = nlohmann::json;
using tz::StoreBuild;

// Earns all eighteen achievements at once: thirteen through the flags in GCA, the other five
// through values. WL 60 passes both 25 and 50, SP 1000 just reaches 1000, and LW 12 covers both
// the 10 and 12 letter ones.
const char* kAll = R"({"SP": 1000, "WL": 60, "LW": 12, "GCA": {
  "SY3_GN": true, "SY4_GN": true, "SY23_GN": true, "L20_GN": true, "L30_GN": true, "L40_GN": true,
  "L50_GN": true, "ST3_GN": true, "ST4_GN": true, "ST5_GN": true, "SK3_GN": true, "SK4_GN": true,
  "SK5_GN": true}})";

// Each test compares two records: the hub's log shows what went out, and ann.app->data shows what
// was counted. They differ while an answer is pending or after a refusal.
class PostingTest : public tztest::TwoPlayers {
 protected:
  // Leaves Ann ready to post. The store and record vary by test, so this is called from the test
  // body, and anything a test wants different must be set afterwards.
  void signedIn(StoreBuild store, const char* record) {
    make(ann, store, "A-1", "Ann Lee", record);
    ann.net->login(nullptr);
    both(40);
    // Set by hand after the login has had time to finish; with it false, nothing is posted, as the
    // gate test shows.
    ann.app->GNInit = true;
  }
  // Lists one field of every logged message with this op, in the order received, whoever sent it
  // and including refused posts. Values that are not strings become JSON text, so a score of 45
  // compares as "45". A matching message must contain the field, because a const json lookup
  // cannot add it.
  std::vector<std::string> sent(const std::string& op, const char* field) {
    std::vector<std::string> out;
    for (const auto& [who, f] : hub.received())
      if (f.value("op", "") == op) out.push_back(f[field].is_string() ? f[field].get<std::string>() : f[field].dump());
    return out;
  }
};

TEST_F(PostingTest, EighteenAchievementsInTableOrderThenNone) {
  signedIn(StoreBuild::Apple, kAll);
  ann.app->module<tz::Stats>().appleAchieveUpdate();
  both(40);
  const std::vector<std::string> order = {"Wealth25", "Wealth50", "3Gem",    "4Gem",    "2x3Gem", "1000",
                                          "10Letter", "12Letter", "Level20", "Level30", "Level40", "Level50",
                                          "3Stars",   "4Stars",   "5Stars",  "Skill3",  "Skill4",  "Skill5"};
  std::vector<std::string> expected;
  for (const auto& s : order) expected.push_back("grp.com.tazzerin." + s);
  EXPECT_EQ(sent("achieve", "id"), expected);
  for (const char* f : {"W25", "SP1000", "L50", "SK5"}) EXPECT_TRUE(*ann.app->data.GCA.flag(f)) << f;
  // The log is cumulative, so a size still at 18 means this second pass sent nothing.
  ann.app->module<tz::Stats>().appleAchieveUpdate();
  both(40);
  EXPECT_EQ(sent("achieve", "id").size(), 18u);
}

// A Google build with no ids of its own posts under example ones, and the
// Google Play panel's views show what was earned.
TEST_F(PostingTest, AGoogleBuildWithoutIdsPostsUnderExampleIdsAndItsViewsShowThem) {
  signedIn(StoreBuild::Google, R"({"WL": 30, "LW": 10, "WC": 45, "BP": 1200})");
  // An empty list selects the example ids; a list holding an empty string, used further down, does
  // not.
  ASSERT_TRUE(ann.app->settings.googlePlayAchievementIds.empty());
  // Opening the panel is itself what posts both achievements and scores; no update method is
  // called here.
  ann.app->module<tz::Stats>().choice(0, [] {});
  both(60);
  EXPECT_EQ(sent("achieve", "id"),
            (std::vector<std::string>{"example.tazzerin.Wealth25", "example.tazzerin.10Letter"}));
  auto boards = sent("score", "board");
  // Sorted because the order of the boards is not part of what is checked.
  std::sort(boards.begin(), boards.end());
  EXPECT_EQ(boards, (std::vector<std::string>{"example.tazzerin.BestPayout", "example.tazzerin.Longest",
                                              "example.tazzerin.MostWords"}));
  EXPECT_TRUE(ann.app->data.GCA.W25);
  EXPECT_EQ(ann.app->data.WCGC, 45);
  ASSERT_TRUE(ann.tap("choice:ACHIEVEMENT"));
  both(60);
  EXPECT_TRUE(ann.shows("Wealth25"));
  EXPECT_TRUE(ann.shows("10Letter"));
  EXPECT_FALSE(ann.shows("Nothing posted yet."));
  // Closes the achievements view so that the panel's own LEADERBOARD button can be tapped.
  ASSERT_TRUE(ann.rt->stage().overlayStack().back());
  both(60);
  ASSERT_TRUE(ann.tap("choice:LEADERBOARD"));
  both(60);
  EXPECT_TRUE(ann.shows("Ann Lee:  1,200"));
  EXPECT_FALSE(ann.shows("Nothing posted yet."));
  // An id the build leaves empty is not posted.
  TearDown();
  signedIn(StoreBuild::Google, R"({"WL": 30})");
  ann.app->settings.googlePlayAchievementIds = {""};
  // Compared as a difference, so the check holds whether or not earlier posts are still in the
  // log.
  const size_t before = sent("achieve", "id").size();
  ann.app->module<tz::Stats>().gpgsAchieveUpdate();
  both(40);
  EXPECT_EQ(sent("achieve", "id").size(), before);
  EXPECT_FALSE(ann.app->data.GCA.W25);
}

TEST_F(PostingTest, AFailedPostIsNotCountedAndGoesOutAgain) {
  signedIn(StoreBuild::Google, R"({"WL": 30, "LW": 10})");
  // Ids are matched by position in the achievement table: Wealth25 is first and takes g1, 10Letter
  // is seventh and takes g7.
  ann.app->settings.googlePlayAchievementIds = {"g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9",
                                                "g10", "g11", "g12", "g13", "g14", "g15", "g16", "g17", "g18"};
  for (const auto& id : ann.app->settings.googlePlayAchievementIds) hub.core().knownAchievements.insert(id);
  // Refuses just the next achievement post, which is g1; g7 behind it is still accepted, so each
  // item must be settled by its own answer.
  hub.failNext("achieve");
  ann.app->module<tz::Stats>().gpgsAchieveUpdate();
  // Nothing counts before the network answers.
  EXPECT_FALSE(ann.app->data.GCA.LW10);
  both(40);
  EXPECT_EQ(sent("achieve", "id"), (std::vector<std::string>{"g1", "g7"}));
  EXPECT_FALSE(ann.app->data.GCA.W25);  // refused
  EXPECT_TRUE(ann.app->data.GCA.LW10);
  ann.app->module<tz::Stats>().gpgsAchieveUpdate();
  both(40);
  // Only the refused g1 is repeated; g7 was counted and stays out.
  EXPECT_EQ(sent("achieve", "id"), (std::vector<std::string>{"g1", "g7", "g1"}));
  EXPECT_TRUE(ann.app->data.GCA.W25);
}

TEST_F(PostingTest, TheGateSendsAndMarksNothing) {
  struct Case {
    const char* why;
    bool gnInit, online, simulator;
  } cases[] = {{"signed out", false, true, false}, {"offline", true, false, false}, {"simulator", true, true, true}};
  for (const auto& c : cases) {
    // Gives every case a fresh player. The framework calls TearDown once more at the end, so it
    // has to tolerate repeated calls.
    TearDown();
    signedIn(StoreBuild::Apple, kAll);
    ann.app->GNInit = c.gnInit;
    ann.online = c.online;
    ann.app->myDevice.isSimulator = c.simulator;
    // kAll has no WC, so without this WCGC would stay 0 even if the gate were open.
    ann.app->data.WC = 45;
    ann.app->module<tz::Stats>().appleAchieveUpdate();
    ann.app->module<tz::Stats>().appleLeaderUpdate();
    both(40);
    EXPECT_TRUE(sent("achieve", "id").empty()) << c.why;
    EXPECT_TRUE(sent("score", "board").empty()) << c.why;
    EXPECT_FALSE(ann.app->data.GCA.W25) << c.why;
    EXPECT_EQ(ann.app->data.WCGC, 0) << c.why;
  }
}

TEST_F(PostingTest, BoardsGoOutWhenTheyGrewAndCountOnConfirmation) {
  // WC 45 exceeds the confirmed 40 and is due; LW equals its confirmed 8 and is not. GCW 2 waits
  // for appleWinsUpdate, since appleLeaderUpdate does not post wins.
  signedIn(StoreBuild::Apple, R"({"WC": 45, "WCGC": 40, "LW": 8, "LWGC": 8, "GCW": 2})");
  ann.app->module<tz::Stats>().appleLeaderUpdate();
  ann.app->module<tz::Stats>().appleLeaderUpdate();  // a second pass while the first is out sends nothing more
  EXPECT_EQ(ann.app->data.WCGC, 40);
  both(40);
  EXPECT_EQ(sent("score", "board"), std::vector<std::string>{"grp.com.tazzerin.MostWords"});
  EXPECT_EQ(sent("score", "value"), std::vector<std::string>{"45"});
  EXPECT_EQ(ann.app->data.WCGC, 45);
  ann.app->module<tz::Stats>().appleLeaderUpdate();
  both(40);
  EXPECT_EQ(sent("score", "board").size(), 1u);
  // The Wins board: the new total once; a refused one is sent again.
  hub.failNext("score");
  ann.app->module<tz::Stats>().appleWinsUpdate();
  both(40);
  EXPECT_EQ(ann.app->data.GCWS, 0);
  ann.app->module<tz::Stats>().appleWinsUpdate();
  both(40);
  EXPECT_EQ(ann.app->data.GCWS, 2);
  auto boards = sent("score", "board");
  // One refused and one accepted post. Counted by name because the log also holds the earlier
  // MostWords post.
  EXPECT_EQ(std::count(boards.begin(), boards.end(), "grp.com.tazzerin.Wins"), 2);
}

// A post the network never answers blocks its item only for a while: past
// the wait, the next posting sends it again. Its answer, late or not, then
// counts it once; a stale answer does not end the newer wait.
TEST_F(PostingTest, APostWithoutAnAnswerIsSentAgainAtALaterPosting) {
  // LW 10 earns 10Letter, while LWGC 10 keeps the Longest board quiet, leaving one achievement and
  // one score to follow.
  signedIn(StoreBuild::Apple, R"({"WC": 45, "WCGC": 40, "LW": 10, "LWGC": 10})");
  hub.latencyMs = 3600 * 1000;  // the answers are as good as lost
  ann.app->module<tz::Stats>().appleAchieveUpdate();
  ann.app->module<tz::Stats>().appleLeaderUpdate();
  both(10000);
  // Still within the wait: nothing goes out twice.
  ann.app->module<tz::Stats>().appleAchieveUpdate();
  ann.app->module<tz::Stats>().appleLeaderUpdate();
  both(40);
  EXPECT_EQ(sent("achieve", "id"), std::vector<std::string>{"grp.com.tazzerin.10Letter"});
  EXPECT_EQ(sent("score", "board"), std::vector<std::string>{"grp.com.tazzerin.MostWords"});
  // The resend comes 10000 + 40 + 25000 = 35040 after the first post. The test therefore requires
  // a wait longer than 10000 and shorter than that, without fixing its exact length.
  both(25000);
  // Must precede the resend, so that its answers arrive within the next both(40).
  hub.latencyMs = 0;
  ann.app->module<tz::Stats>().appleAchieveUpdate();
  ann.app->module<tz::Stats>().appleLeaderUpdate();
  both(40);
  EXPECT_EQ(sent("achieve", "id"), std::vector<std::string>(2, "grp.com.tazzerin.10Letter"));
  EXPECT_EQ(sent("score", "board"), std::vector<std::string>(2, "grp.com.tazzerin.MostWords"));
  EXPECT_TRUE(ann.app->data.GCA.LW10);
  EXPECT_EQ(ann.app->data.WCGC, 45);
  // Counted: no more posts of them.
  ann.app->module<tz::Stats>().appleAchieveUpdate();
  ann.app->module<tz::Stats>().appleLeaderUpdate();
  both(40);
  EXPECT_EQ(sent("achieve", "id").size(), 2u);
  EXPECT_EQ(sent("score", "board").size(), 2u);
}

}  // namespace
