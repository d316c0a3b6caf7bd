// Score effects: coin bursts, word popups and the scene's emitters.
#include <gtest/gtest.h>

#include "words_fixture.h"
#include "game/combo.h"
#include "game/score_fx.h"
#include "game/show_award.h"
#include "game/word_input.h"
#include "game/solo_game.h"

namespace tz::wordstest {
namespace {

using ScoreEffects = WordsFixture;

// The amounts straddle both thresholds: 199 still gives the smallest burst and 200 the middle one,
// 999 the middle one and 1000 the largest. Zero coins still start a burst.
TEST_F(ScoreEffects, CoinBurstIsSizedByTheAmount) {
  struct Case {
    int64_t n;
    const char* emitter;
  } cases[] = {{0, "COIN_1"}, {199, "COIN_1"}, {200, "COIN_2"}, {999, "COIN_2"}, {1000, "COIN_3"}};
  GameVisit& g = game();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The cases share one scene, so a burst left over from the case before would break the check
    // that exactly one of the three runs.
    for (const char* e : {"COIN_1", "COIN_2", "COIN_3"}) rt->particles().stop(e);
    g.scoreFx.showCoins(c.n);
    advance(20);
    for (const char* e : {"COIN_1", "COIN_2", "COIN_3"})
      EXPECT_EQ(rt->particles().running(e), std::string(e) == c.emitter) << e;
  }
}

TEST_F(ScoreEffects, EveryNamedEmitterAndTypeExists) {
  GameVisit& g = game();
  g.scoreFx.pcCreate();  // a second call changes nothing
  rt::Particles& p = rt->particles();
  for (const char* t : {"CoinScatter", "CoinSpray", "boostScatter", "Twinkle", "Explosion1",
                        "Explosion2", "Explosion3", "Explosion4"})
    EXPECT_TRUE(p.hasType(t)) << t;
  std::vector<std::string> names = {"COIN_1", "COIN_2", "COIN_3", "CHEST_1", "CHEST_2", "CHEST_3", "BOOST"};
  for (int i = 1; i <= 20; ++i) names.push_back("STAR_" + std::to_string(i));
  for (int k = 1; k <= 5; ++k)
    for (int j = 1; j <= 4; ++j) names.push_back("EXPLODE_" + std::to_string(k) + "_" + std::to_string(j));
  // 7 single emitters, 20 stars for the tiles and 5 x 4 explosions make 47.
  ASSERT_EQ(names.size(), 47u);
  for (const auto& n : names) EXPECT_TRUE(p.hasEmitter(n)) << n;
  // The twinkle sits on its tile.
  auto star7 = p.emitter("STAR_7");
  ASSERT_TRUE(star7);
  EXPECT_FLOAT_EQ(*star7->x, centre(7).x);
  EXPECT_FLOAT_EQ(*star7->y, centre(7).y);
}

// A popup lives 1450 ms. The first starts at 0 and the second at 500, so they end at 1450 and
// 1950; the checks at 1460 and 1960 fall just after each end.
TEST_F(ScoreEffects, OverlappingPopupsEndOnTheirOwn) {
  GameVisit& g = game();
  g.gfx.messageGroup->alpha = 1;
  g.scoreFx.showWord("CAT", 1000, 0);
  EXPECT_EQ(g.gfx.messageGroup->alpha, 0);
  EXPECT_FALSE(g.btn.menu.isActive);
  // The group member holds the newest popup only, so the test keeps its own handle on each to see
  // them go separately.
  rt::GroupPtr first = g.scoreFx.group;
  advance(500);
  g.scoreFx.showWord("DOG", 60, 0);
  rt::GroupPtr second = g.scoreFx.group;
  EXPECT_TRUE(showsText("+1000 coins"));  // no thousands commas
  advance(960);                          // 1460 ms: the first has ended
  EXPECT_TRUE(first->removed());
  EXPECT_FALSE(second->removed());
  // The first popup's end must leave the member alone, as it belongs to the second by now.
  EXPECT_EQ(g.scoreFx.group, second);
  EXPECT_EQ(g.scoreFx.showWordCount, 1);
  // The message line and the menu button come back only when the count reaches 0, not at the first
  // popup's end.
  EXPECT_EQ(g.gfx.messageGroup->alpha, 0);
  advance(500);  // 1960 ms
  EXPECT_TRUE(second->removed());
  EXPECT_EQ(g.scoreFx.group, nullptr);
  EXPECT_EQ(g.scoreFx.showWordCount, 0);
  EXPECT_EQ(g.gfx.messageGroup->alpha, 1);
  EXPECT_TRUE(g.btn.menu.isActive);
}

TEST_F(ScoreEffects, BonusFigureFollowsTheWordFigure) {
  GameVisit& g = game();
  g.scoreFx.showWord("CAT", 1060, 1000);
  EXPECT_TRUE(showsText("CAT"));
  EXPECT_FALSE(showsText("+1000"));
  advance(650);
  EXPECT_FALSE(showsText("CAT"));
  EXPECT_TRUE(showsText("+1000"));
  advance(650);
  EXPECT_FALSE(showsText("+1000"));
}

TEST_F(ScoreEffects, PopupEndingUnderTheExtendScreenParksItsStep) {
  GameVisit& g = game();
  g.showAward.setPending(PendingAward::LetterBonus);
  g.combo.noMore = true;
  g.soloGame.extendOn = true;
  g.scoreFx.showWord("CAT", 60, 0);
  // Past the popup's 1450 ms, so its closing step has come due while the extend screen is on.
  advance(1500);
  EXPECT_FALSE(g.showAward.letterBonusOpen());
  EXPECT_FALSE(g.btn.menu.isActive);
  ASSERT_EQ(g.soloGame.parkedCount(), 1u);
  // The flag goes down before the parked step runs, so that step finds the extend screen gone.
  g.soloGame.extendOn = false;
  g.soloGame.runParked();
  EXPECT_TRUE(g.showAward.letterBonusOpen());  // the letter bonus opens now
}

TEST_F(ScoreEffects, PendingLetterBonusWaitsForTheCascade) {
  GameVisit& g = game();
  g.showAward.setPending(PendingAward::LetterBonus);
  g.combo.noMore = false;  // an award is still to come
  g.scoreFx.showBonus(1000);
  advance(650);
  EXPECT_FALSE(g.showAward.letterBonusOpen());
  // The bonus figure's end leaves the menu button usable, yet the award stays pending for the
  // cascade's end to open.
  EXPECT_TRUE(g.btn.menu.isActive);
  EXPECT_EQ(g.showAward.pending(), PendingAward::LetterBonus);
}

TEST_F(ScoreEffects, TwinklesRunWhileTracedAndStopAtTheWordEnd) {
  GameVisit& g = game();
  // A long snake: 1..5, 10..6, 11..15.
  drag({1, 2, 3, 4, 5, 10, 9, 8, 7, 6, 11}, /*lift=*/false);
  // Five tiles of row 1, five of row 2 backwards and tile 11 make 11; 5 to 10 and 6 to 11 are
  // straight down, so nothing is jumped.
  EXPECT_EQ(g.word.longNum(), 11);
  EXPECT_TRUE(rt->particles().running("STAR_11"));
  rt->touch("ended", centre(11).x, centre(11).y);
  advance(20);
  // All 20 are checked, not just the 11 traced.
  for (int i = 1; i <= 20; ++i) EXPECT_FALSE(rt->particles().running("STAR_" + std::to_string(i)));
}

}  // namespace
}  // namespace tz::wordstest
