/*
 * Tests the stats panel's figures, stars and medal, its paging and its closing. The rules are
 * first called alone with tables of numbers; the panel tests then put figures in app->data, open
 * the panel and read back the texts, frames and colours it shows. Order matters: make() builds the
 * app, the record is filled next and open() follows, because the panel takes its texts when it
 * opens. The last test goes in through the menu instead, with a record read from disk.
 */
#include <gtest/gtest.h>

#include "match/stats.h"
#include "main/menu.h"
#include "support/app_fixture.h"
#include "game/coins.h"
#include "shell/app.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;
namespace rules = tz::statsRules;

// Up to ten filled rows are averaged by themselves and the coins play no part: the ten rows add up
// to 100,000, so 10,000. Zero rows are not counted, and halves round up: 1 and 2 give 3 / 2 = 1.5,
// so 2.
TEST(StatsRulesTest, AveragePayoutFromTheRowsOrFromTheCoins) {
  const std::vector<int64_t> ten = {20000, 15000, 12000, 10000, 10000, 9000, 8000, 7000, 5000, 4000};
  // Eleven filled rows switch to the coins, less 1,000, over the games: (26,000 - 1,000) / 50 =
  // 500. With 900 coins the difference is negative and gives 0, no games gives 0 instead of a
  // division by zero, and 1 / 2 = 0.5 rounds to 1.
  std::vector<int64_t> eleven(11, 1000);
  struct Case {
    const char* what;
    std::vector<int64_t> rows;
    int64_t coins;
    double games;
    int64_t average;
  } cases[] = {
      {"ten rows", ten, 999999, 50, 10000},
      {"empty", std::vector<int64_t>(11, 0), 50000, 50, 0},
      {"halves up", {1, 2, 0}, 0, 3, 2},
      {"one row", {7}, 0, 1, 7},
      {"eleven rows", eleven, 26000, 50, 500},
      {"eleven, few coins", eleven, 900, 50, 0},
      {"eleven, no games", eleven, 26000, 0, 0},
      {"eleven, a half", eleven, 1001, 2, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(rules::averagePayout(c.rows, c.coins, c.games), c.average) << c.what;
}

// Each star covers two levels: frame 1 once both are reached, frame 2 when only the first is, 0
// for neither. Level 5 therefore gives 1, 1, 2, 0, 0. The medal changes at levels 1, 4, 7 and 10.
TEST(StatsRulesTest, StarsAndMedalsByLevel) {
  struct Case {
    int level;
    std::vector<int> frames;  // places 1..5
    const char* medal;
  } cases[] = {{0, {0, 0, 0, 0, 0}, "PNG/medal0.png"}, {1, {2, 0, 0, 0, 0}, "PNG/medal1.png"},
               {3, {1, 2, 0, 0, 0}, "PNG/medal1.png"}, {4, {1, 1, 0, 0, 0}, "PNG/medal2.png"},
               {5, {1, 1, 2, 0, 0}, "PNG/medal2.png"}, {6, {1, 1, 1, 0, 0}, "PNG/medal2.png"},
               {7, {1, 1, 1, 2, 0}, "PNG/medal3.png"}, {9, {1, 1, 1, 1, 2}, "PNG/medal3.png"},
               {10, {1, 1, 1, 1, 1}, "PNG/medal4.png"}};
  for (const auto& c : cases) {
    std::vector<int> got;
    for (int k = 1; k <= 5; ++k) got.push_back(rules::starFrame(c.level, k));
    EXPECT_EQ(got, c.frames) << c.level;
    EXPECT_EQ(rules::medalFor(c.level), c.medal) << c.level;
  }
}

class StatsPanelTest : public tztest::HeadlessAppFixture {
 protected:
  // Google is the default because its page 1 carries the average payout. Tests that loop over
  // cases run TearDown() before calling this again, so no figures pass from one case to the next.
  tz::Stats& make(tz::BuildFlags f = flagsFor(StoreBuild::Google)) {
    newApp(4, f);
    return app->module<tz::Stats>();
  }
  // Pads the table with zero payouts to eleven rows, so a short list still has the full length;
  // payouts past the eleventh would be dropped.
  void setTable(std::vector<int64_t> payouts) {
    tz::BestPayouts t;
    for (size_t i = 0; i < 11; ++i) t.push_back({i < payouts.size() ? payouts[i] : 0, int64_t(i + 1)});
    app->data.BPT = t;
  }
  // The close step records the panel's state at the moment it runs, which is how a test can tell
  // whether the step came before or after the removal.
  tz::Stats& open(int64_t current = 0) {
    app->module<tz::Stats>().show(current, [this] {
      ++closes;
      openAtClose = app->module<tz::Stats>().statsOpen();
    });
    return app->module<tz::Stats>();
  }
  // Checks the text's own visible flag and not its page's, so pages 2 and 3 can be read while page
  // 1 is showing. A hidden text, such as the skill line at level 0, is left out.
  std::vector<std::string> pageTexts(int p) {
    std::vector<std::string> out;
    rt::forEachInDrawOrder(*app->module<tz::Stats>().statsPage[size_t(p)], [&](rt::DisplayObject& o) {
      if (o.kind() == rt::ObjectKind::Text && o.isVisible)
        out.push_back(static_cast<rt::Text&>(o).text());
    });
    return out;
  }
  int closes = 0;
  bool openAtClose = false;
};

TEST_F(StatsPanelTest, AnEmptyRecordShowsZerosAndDots) {
  make();
  open();
  EXPECT_TRUE(app->module<tz::Stats>().statsOpen());
  EXPECT_EQ(app->module<tz::Stats>().medal->file, "PNG/medal0.png");
  EXPECT_EQ(pageTexts(1), (std::vector<std::string>{"Wealth Status:  0", "Best Payout:  0",
                                                    "Average Payout:  0"}));
  std::vector<std::string> dots;
  // The table has eleven rows but the page lists ten; the eleventh counts towards the choice of
  // average without being shown.
  for (int k = 1; k <= 10; ++k) dots.push_back(std::to_string(k) + ")     ...");
  EXPECT_EQ(pageTexts(2), dots);
  EXPECT_EQ(pageTexts(3), (std::vector<std::string>{"Total Spins:  0", "Most Words:  0 (Level 0)",
                                                    "Longest Word:  0  characters"}));
}

TEST_F(StatsPanelTest, TheRecordsFiguresOnTheThreePages) {
  make();
  app->data.SP = 10;
  app->data.WL = 42;
  app->data.WC = 125;
  app->data.LW = 11;
  // Must not affect the result: ten rows are filled, so the average is 179,900 / 10 = 17,990
  // whatever the coins are.
  app->data.CN = 5000000;
  setTable({120000, 30000, 12500, 12500, 2000, 1000, 800, 600, 400, 100});
  // Two rows hold 12,500, and both the third and the fourth must turn yellow, not just the first
  // match.
  open(12500);
  EXPECT_EQ(pageTexts(1),
            (std::vector<std::string>{"Skill: ", "Wealth Status:  42", "Best Payout:  120,000",
                                      "Average Payout:  17,990"}));
  EXPECT_EQ(pageTexts(3), (std::vector<std::string>{"Total Spins:  10", "Most Words:  125 (Level 12)",
                                                    "Longest Word:  11  characters"}));
  auto& rows = app->module<tz::Stats>().topRows;
  EXPECT_EQ(rows[1]->text(), "1)  120,000");
  EXPECT_EQ(rows[10]->text(), "10)  100");
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(rows[size_t(k)]->color == rt::Color::rgb(1, 0.9f, 0.2f), k == 3 || k == 4) << k;
  // Row k+5 stands on the line of row k, in the right column.
  EXPECT_FLOAT_EQ(rows[6]->y, rows[1]->y);
  EXPECT_GT(rows[6]->x, rows[1]->x);
  EXPECT_GT(rows[5]->y, rows[1]->y);
}

TEST_F(StatsPanelTest, FromTheMenuNoRowIsYellow) {
  make();
  setTable({5000, 0});
  // A current payout of 0 means no game to point out. The empty rows hold 0 as well, so a bare
  // comparison of payouts would colour them.
  open(0);
  for (int k = 1; k <= 10; ++k)
    EXPECT_EQ(app->module<tz::Stats>().topRows[size_t(k)]->color, rt::Color::rgb(1, 1, 1)) << k;
}

// Stars need both ten games and a high enough best payout: 9 games with 200,000 show none, while
// 10 games with 120,000 show the frames of level 5. At level 0 the skill line is missing too.
TEST_F(StatsPanelTest, SkillStarsAndMedalFollowTheGamesAndTheBestPayout) {
  struct Case {
    double sp;
    int64_t best;
    std::vector<int> frames;  // 0: hidden
    const char* medal;
    bool skillLine;
  } cases[] = {{9, 200000, {0, 0, 0, 0, 0}, "PNG/medal0.png", false},
               {10, 120000, {1, 1, 2, 0, 0}, "PNG/medal2.png", true},
               {10, 600000, {1, 1, 1, 1, 1}, "PNG/medal4.png", true},
               {40, 99, {0, 0, 0, 0, 0}, "PNG/medal0.png", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medal + std::to_string(c.best));
    TearDown();
    make();
    app->data.SP = c.sp;
    setTable({c.best});
    open();
    std::vector<int> got;
    for (int k = 1; k <= 5; ++k) {
      const auto& s = app->module<tz::Stats>().stars[size_t(k)];
      got.push_back(s->isVisible ? s->frame() : 0);
    }
    EXPECT_EQ(got, c.frames);
    EXPECT_EQ(app->module<tz::Stats>().medal->file, c.medal);
    const auto texts = pageTexts(1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Skill: "), c.skillLine ? 1 : 0);
  }
}

TEST_F(StatsPanelTest, AFullTableAveragesTheCoinsOverTheGames) {
  // The rows hold 3,000 here, yet 26,000 coins over 50 games still give 500, so the 1,000 taken
  // off is fixed and not a row's payout. Half a game shows as 0 spins and gives an average of 0.
  struct Case {
    double sp;
    int64_t coins;
    const char* line;
    const char* spins;
  } cases[] = {{50, 26000, "Average Payout:  500", "Total Spins:  50"},
               {50, 900, "Average Payout:  0", "Total Spins:  50"},
               {0.5, 26000, "Average Payout:  0", "Total Spins:  0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    make();
    app->data.SP = c.sp;
    app->data.CN = c.coins;
    setTable(std::vector<int64_t>(11, 3000));
    open();
    const auto texts = pageTexts(1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.line), texts.end());
    EXPECT_EQ(pageTexts(3)[0], c.spins);
  }
}

TEST_F(StatsPanelTest, AppleAndKindleShowTheAverageOnPageThree) {
  // On these builds the friends button takes the place of the average on page 1, and the average
  // becomes the second text of page 3: (3,000 + 1,000) / 2 = 2,000.
  for (auto store : {StoreBuild::Apple, StoreBuild::Kindle}) {
    TearDown();
    make(flagsFor(store));
    setTable({3000, 1000});
    open();
    EXPECT_EQ(pageTexts(1), (std::vector<std::string>{"Wealth Status:  0", "Best Payout:  3,000",
                                                      "FRIENDS HIGH SCORES"}));
    EXPECT_EQ(pageTexts(3)[1], "Average Payout:  2,000");
    // The friends button does nothing.
    tap(find("statsFriends"));
    EXPECT_TRUE(app->module<tz::Stats>().statsOpen());
    EXPECT_EQ(app->module<tz::Stats>().page, 1);
  }
}

TEST_F(StatsPanelTest, TheArrowsTurnThePagesAndStopAtBothEnds) {
  make();
  app->sceneState.sounds["tapAudio"] = rt->audio().loadSound("SND/oggTap.ogg");
  auto& s = open();
  // The back arrow is hidden on page 1, so the tap goes to its place on the screen and not to the
  // object.
  const rt::Point backAt = s.backBtn->localToContent({0, 0});
  tapAt(backAt.x, backAt.y);  // hidden on page 1
  EXPECT_EQ(s.page, 1);
  EXPECT_FALSE(s.statsPage[2]->isVisible);
  std::vector<int> pages;
  // The third tap finds the last page already showing and must leave it there; the way back does
  // the same at page 1.
  for (int i = 0; i < 3; ++i) {
    tap(s.nextBtn);
    pages.push_back(s.page);
  }
  EXPECT_EQ(pages, (std::vector<int>{2, 3, 3}));
  EXPECT_EQ(s.nextBtn->alpha, 0);
  EXPECT_TRUE(s.statsPage[3]->isVisible);
  EXPECT_FALSE(s.statsPage[1]->isVisible);
  EXPECT_FALSE(s.statsPage[2]->isVisible);
  for (int i = 0; i < 3; ++i) {
    tap(s.backBtn);
    pages.push_back(s.page);
  }
  EXPECT_EQ(pages, (std::vector<int>{2, 3, 3, 2, 1, 1}));
  EXPECT_EQ(s.backBtn->alpha, 0);
  EXPECT_TRUE(s.statsPage[1]->isVisible);
  // Two turns forward and two back make four sounds. The taps at either end, and the one on the
  // hidden arrow, add none.
  EXPECT_EQ(rt->audio().played().size(), 4u) << "one tap sound a page turn";
}

TEST_F(StatsPanelTest, WithoutSoundEffectsThePageTurnsAreSilent) {
  make();
  app->data.SFX = false;
  // The sound is loaded all the same, so the silence comes from the setting and not from a missing
  // sound.
  app->sceneState.sounds["tapAudio"] = rt->audio().loadSound("SND/oggTap.ogg");
  auto& s = open();
  tap(s.nextBtn);
  EXPECT_EQ(s.page, 2);
  EXPECT_TRUE(rt->audio().played().empty());
}

TEST_F(StatsPanelTest, CloseRunsTheStepFirstAndRemovalRunsNone) {
  make();
  open();
  tap(app->module<tz::Stats>().closeBtn);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(openAtClose) << "the step runs while the panel is still up";
  EXPECT_FALSE(app->module<tz::Stats>().statsOpen());
  EXPECT_FALSE(find("statsPanel"));
  EXPECT_FALSE(showsText("Best Payout:  0"));

  open();
  // Removal skips the close step, a second removal does no harm, and closing a panel that is
  // already gone must not run the step either: closes stays at 1.
  app->module<tz::Stats>().removeStats();
  app->module<tz::Stats>().removeStats();
  app->module<tz::Stats>().closeStats();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(find("statsPanel"));

  // A step that removes the panel itself.
  app->module<tz::Stats>().show(0, [this] {
    ++closes;
    app->module<tz::Stats>().removeStats();
  });
  // Held in a local so the same button can be tapped again after its panel has gone; that second
  // tap must not run the step twice.
  auto close = app->module<tz::Stats>().closeBtn;
  tap(close);
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(app->module<tz::Stats>().statsOpen());
  tap(close);
  EXPECT_EQ(closes, 2);
}

TEST_F(StatsPanelTest, TheTextsAreThoseOfTheOpening) {
  make();
  app->data.WL = 3;
  open();
  // A change made while the panel is up does not reach its texts; it shows after the panel is
  // removed and opened again.
  app->data.WL = 99;
  EXPECT_EQ(pageTexts(1)[0], "Wealth Status:  3");
  app->module<tz::Stats>().removeStats();
  open();
  EXPECT_EQ(pageTexts(1)[0], "Wealth Status:  99");
}

}  // namespace

namespace {

class StatsFromTheMenuTest : public tztest::AppFixture {};

TEST_F(StatsFromTheMenuTest, MyStatsOpensThePanelAndItsCloseReturnsToTheSubMenu) {
  // Written before the app is made, so the figures come through the normal load.
  writeDoc("data.json", R"({"SP": 12, "WL": 7, "MFX": false})");
  makeApp(flagsFor(StoreBuild::Google));
  start();
  tz::Menu& m = app->module<tz::Menu>();
  tap(m.iconButtons["stats"]);
  // Found by name among the sub menu's children and kept, since the same button is tapped again
  // for the back key.
  rt::ObjectPtr myStats;
  for (auto& c : m.statsSubMenu->children())
    if (c->name == "statsSubMenu:MY STATS") myStats = c;
  ASSERT_TRUE(myStats);
  tap(myStats);
  ASSERT_TRUE(app->module<tz::Stats>().statsOpen());
  EXPECT_TRUE(showsText("Wealth Status:  7"));
  // The sub menu is faded out while the panel is up; the panel's close step has to bring it back
  // to 1.
  EXPECT_EQ(m.statsSubMenu->alpha, 0);
  tap(app->module<tz::Stats>().closeBtn);
  EXPECT_FALSE(app->module<tz::Stats>().statsOpen());
  EXPECT_FALSE(showsText("Wealth Status:  7"));
  EXPECT_EQ(m.statsSubMenu->alpha, 1);
  // The back key removes the panel without its step; the menu comes back.
  tap(myStats);
  ASSERT_TRUE(app->module<tz::Stats>().statsOpen());
  // The key is used up by the panel: the scene stays "menu" instead of being left.
  key("back");
  EXPECT_FALSE(app->module<tz::Stats>().statsOpen());
  EXPECT_FALSE(find("statsPanel"));
  EXPECT_EQ(rt->scenes().current(), "menu");
}

}  // namespace
