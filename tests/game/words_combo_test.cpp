// Gem combos: the award rule, the cascade on the runtime clock, the gem
// rotation.
#include <gtest/gtest.h>

#include "game/combo.h"
#include "words_fixture.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/show_award.h"
#include "game/word_input.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz::wordstest {
namespace {

using Combos = WordsFixture;

// Gem counts are set directly and check() is called without a trace, so neither a re-deal nor the
// payer takes part. Three gems of a kind give 1000 and each further gem doubles that, up to
// 128,000 at ten: 5 gems give 1000 * 2 * 2 = 4000. In the WILD case with 2 and 5 gems, the wild
// makes the 2 a 3, hence 1000 + 4000.
TEST_F(Combos, AwardRule) {
  struct Case {
    const char* name;
    // Index 0 is unused, 1 to 5 are the ordinary kinds and 6 counts the wild gem.
    std::array<int, 7> gems;  // [1..6]
    int nts;
    bool match;
    int64_t points;
    std::vector<int> paying;
  } cases[] = {
      {"3 of kind 2, 2 of kind 4", {0, 0, 3, 0, 2, 0, 0}, 0, false, 1000, {2}},
      {"PAIR pays the pair too", {0, 0, 3, 0, 2, 0, 0}, 4, false, 2000, {2, 4}},
      {"PAIR does nothing in a match", {0, 0, 3, 0, 2, 0, 0}, 4, true, 1000, {2}},
      {"WILD joins the first kind with 2", {0, 2, 0, 5, 0, 0, 1}, 5, false, 1000 + 4000, {1, 3}},
      {"WILD on 10 gains nothing", {0, 10, 2, 0, 0, 0, 1}, 5, false, 128000, {1}},
      {"WILD with singles only", {0, 1, 1, 1, 1, 1, 1}, 5, false, 0, {}},
      {"WILD without the wild gem", {0, 2, 0, 0, 0, 0, 0}, 5, false, 0, {}},
      {"9 gems", {0, 0, 0, 0, 0, 9, 0}, 0, false, 64000, {5}},
      {"10 gems", {0, 10, 0, 0, 0, 0, 0}, 0, false, 128000, {1}},
      {"14 gems", {0, 14, 0, 0, 0, 0, 0}, 0, false, 128000, {1}},
      {"DOUBLE is paid by the payer, not here", {0, 3, 0, 0, 0, 0, 0}, 3, false, 1000, {1}},
      {"two kinds of 3 and 4", {0, 3, 4, 0, 0, 0, 0}, 0, false, 3000, {1, 2}},
  };
  GameVisit& g = game();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->data.NTS = c.nts;
    g.matchGame.isOn = c.match;
    g.word.setGemCounts(c.gems);
    g.combo.check();
    EXPECT_EQ(g.word.comboPoints(), c.points);
    std::vector<int> paying;
    for (int k = 1; k <= 5; ++k)
      if (g.txt.comboData[k]) paying.push_back(k);
    EXPECT_EQ(paying, c.paying);
    // Slots 1 to 5 flag the paying kinds, while slot 6 holds how many of them there are.
    EXPECT_EQ(g.txt.comboData[6], int(c.paying.size()));
    EXPECT_EQ(g.showAward.comboShowing(), !c.paying.empty());
    EXPECT_EQ(g.combo.noMore, c.paying.empty());
  }
  g.matchGame.isOn = false;
}

// The same counts, three of one kind and two of another, earn SY3_GN alone without a boost and
// SY23_GN as well once NTS is 4, the PAIR boost, because then the two gems pay too.
TEST_F(Combos, GemAchievements) {
  GameVisit& g = game();
  g.word.setGemCounts({{0, 0, 3, 0, 2, 0, 0}});
  g.combo.check();
  EXPECT_EQ(app->data.raw()["GCA"]["SY3_GN"], true);
  // The key may be absent until it is earned, so value() supplies false instead of failing.
  EXPECT_NE(app->data.raw()["GCA"].value("SY23_GN", false), true);
  app->data.NTS = 4;
  g.combo.check();
  EXPECT_EQ(app->data.raw()["GCA"]["SY23_GN"], true);
  g.word.setGemCounts({{0, 4, 0, 0, 0, 0, 0}});
  g.combo.check();
  EXPECT_EQ(app->data.raw()["GCA"]["SY4_GN"], true);
}

TEST_F(Combos, ThreeGemsOfAKindPayAThousand) {
  GameVisit& g = game();
  setGems({{1, 2}, {2, 2}, {3, 2}});
  // The draws go to tiles 1, 2 and 3 in that order. Three different kinds leave the second check
  // nothing to pay, so the cascade stops after one award.
  script({1, 3, 4});  // the re-dealt gems pay nothing more
  const int64_t before = g.coins.total();
  drag({1, 2, 3});
  EXPECT_EQ(g.word.comboPoints(), 1000);
  EXPECT_EQ(g.word.pointsEarned(), 1060);
  EXPECT_EQ(g.txt.newWord->text(), "CAT (1060 coins)");
  EXPECT_EQ(g.coins.total(), before + 1060);
  EXPECT_EQ(g.touchGroup.awardCount(), 1);
  EXPECT_FALSE(inputOn());
  EXPECT_TRUE(app->data.GCA.SY3_GN);
  advance(1000);  // re-dealt
  EXPECT_EQ(g.board.tile(1).comboFrame, 1);
  EXPECT_EQ(g.board.tile(2).comboFrame, 3);
  EXPECT_EQ(g.board.tile(3).comboFrame, 4);
  advance(1000);  // the cascade ends
  EXPECT_EQ(g.touchGroup.awardCount(), 0);
  EXPECT_FALSE(g.board.touchZone().core[1].isSelected);
  EXPECT_EQ(g.coins.total(), before + 1060);
  // Input comes back a moment after the award count reaches zero, not in the same step, so the
  // clock has to move on before it is tested.
  advance(20);
  EXPECT_TRUE(inputOn());
  EXPECT_EQ(readDoc("data.json")["CN"], before + 1060);
}

TEST_F(Combos, FiveAwardCascadePaysFiveThousandAndSixty) {
  GameVisit& g = game();
  setGems({{1, 1}, {2, 1}, {3, 1}});
  // Every re-deal brings three gems of kind 1 back.
  script(std::vector<int64_t>(15, 1));
  // The fifteen scripted draws are enough for five re-deals of three tiles. The first award is
  // paid with the word and a further one about every 2000 ms, so the word ends at 60 + 5 * 1000 =
  // 5060.
  const int64_t before = g.coins.total();
  drag({1, 2, 3});
  EXPECT_EQ(g.word.pointsEarned(), 1060);
  advance(2000);  // the second award is paid as the first animation ends
  EXPECT_EQ(g.combo.awarded(), 2);
  EXPECT_EQ(g.word.pointsEarned(), 2060);
  EXPECT_EQ(g.txt.newWord->text(), "CAT (2060 coins)");
  // Kept at once, not only at the next word.
  EXPECT_EQ(readDoc("data.json")["CN"], before + 2060);
  EXPECT_EQ(readDoc("tileSet.json")["CPO"], 2060);
  EXPECT_EQ(g.touchGroup.awardCount(), 1);
  advance(300);
  EXPECT_TRUE(showsText("+1000"));  // its bonus popup, fading in
  // This makes 8000 ms since the word, by which time four more awards have followed the first. The
  // fifth is paid but still animating, so input stays off.
  advance(5700);
  EXPECT_EQ(g.combo.awarded(), 5);
  EXPECT_EQ(g.word.pointsEarned(), 5060);
  EXPECT_FALSE(inputOn());
  // The scripted gems would form another three of a kind, so an unchanged 5060 proves the limit of
  // five awards and not a lack of matching gems.
  advance(2000);  // after the fifth no check runs
  EXPECT_EQ(g.word.pointsEarned(), 5060);
  EXPECT_EQ(g.coins.total(), before + 5060);
  EXPECT_EQ(g.coins.currentPayout(), 5060);
  EXPECT_TRUE(g.combo.noMore);
  EXPECT_EQ(g.touchGroup.awardCount(), 0);
  advance(20);
  EXPECT_TRUE(inputOn());
  EXPECT_EQ(readDoc("data.json")["CN"], before + 5060);
}

TEST_F(Combos, BigWinSoundPlaysOncePerWord) {
  GameVisit& g = game();
  g.sounds.bigAudio = rt->audio().loadSound("SND/oggBigwin.ogg");
  ASSERT_TRUE(g.sounds.bigAudio);
  // A nine-tile snake, every gem of kind 1: 64,000 at once.
  const std::vector<int> snake = {1, 2, 3, 4, 5, 10, 9, 8, 7};
  for (int t : snake) g.board.setCombo(t, 1);
  app->myDict.insert("CATSETNGO");
  // The first re-deal brings nine of kind 1 again; the second pays nothing.
  std::vector<int64_t> draws(9, 1);
  // The second re-deal holds at most two gems of any kind, which ends the cascade after two
  // awards.
  for (int64_t k : {1, 2, 3, 4, 5, 1, 2, 3, 4}) draws.push_back(k);
  script(draws);
  auto bigWins = [&] {
    int n = 0;
    for (const auto& r : rt->audio().played()) n += r.path.find("Bigwin") != std::string::npos;
    return n;
  };
  // Sounds played before the word must not be counted.
  rt->audio().clearRecords();
  drag(snake);
  EXPECT_EQ(g.word.pointsEarned(), 180 + 64000);
  // The sound starts between 50 and 110 ms after the word, so the two counts bracket its delay.
  advance(50);
  EXPECT_EQ(bigWins(), 0);
  advance(60);
  EXPECT_EQ(bigWins(), 1);
  // 180 for the nine letters plus twice 64,000. The second award is as large as the first, yet the
  // count of big win sounds must stay at one.
  advance(2100);  // the second award, 64,000 more
  EXPECT_EQ(g.word.pointsEarned(), 180 + 128000);
  EXPECT_EQ(bigWins(), 1);
}

TEST_F(Combos, DoubleBoostDoublesTheAwardAndStartsBoost) {
  GameVisit& g = game();
  app->data.NTS = 3;
  setGems({{1, 2}, {2, 2}, {3, 2}});
  script({1, 3, 4});
  drag({1, 2, 3});
  // check() alone gives 1000 here, as the DOUBLE case of AwardRule shows; the doubling is added
  // when the award is paid. The 60 coins for the word itself are not doubled, hence 2060.
  EXPECT_EQ(g.word.comboPoints(), 2000);
  EXPECT_EQ(g.word.pointsEarned(), 2060);
  advance(20);
  EXPECT_TRUE(rt->particles().running("BOOST"));
}

TEST_F(Combos, RotationMovesGemsDownAndTheWildToTheTop) {
  GameVisit& g = game();
  // Tile 18 is in the bottom row of column 3. A row is five tiles, so moving down adds 5 to the
  // tile number, and this gem would leave the board if it were not brought back at tile 3.
  g.board.setCombo(18, 6);
  ByTile<int> old{};
  for (int i = 1; i <= 20; ++i) old[i] = g.board.tile(i).comboFrame;
  // Four draws are enough for five columns because the wild fills the fifth; a fifth draw would
  // mean the wild had been replaced.
  script({5, 4, 2, 1});  // columns 1, 2, 4, 5; column 3 takes the wild
  drag({1, 2, 3});       // gems 1, 2, 3: no combo
  advance(150);
  EXPECT_EQ(g.board.tile(3).comboFrame, 6);
  EXPECT_EQ(g.board.tile(1).comboFrame, 5);
  EXPECT_EQ(g.board.tile(2).comboFrame, 4);
  EXPECT_EQ(g.board.tile(4).comboFrame, 2);
  EXPECT_EQ(g.board.tile(5).comboFrame, 1);
  EXPECT_EQ(g.board.tile(8).comboFrame, old[3]);
  // Every tile below the top row now has the gem from the tile above it, in all columns and not
  // just those the word used.
  for (int i = 6; i <= 20; ++i) EXPECT_EQ(g.board.tile(i).comboFrame, old[i - 5]) << i;
  int wild = 0;
  for (int i = 1; i <= 20; ++i) wild += g.board.tile(i).comboFrame == 6;
  EXPECT_EQ(wild, 1);
  EXPECT_FALSE(g.board.tileGroup()->isVisible);  // the copy slides in its place
  advance(500);
  EXPECT_TRUE(g.board.tileGroup()->isVisible);
  // The saved array counts from 0, so index 2 is tile 3.
  EXPECT_EQ(readDoc("tileSet.json")["CCB"][2], 6);
}

TEST_F(Combos, CascadeEndingUnderTheExtendScreenWaits) {
  GameVisit& g = game();
  setGems({{1, 2}, {2, 2}, {3, 2}});
  script({1, 3, 4});
  drag({1, 2, 3});
  // Set after the word is judged but before its timed steps come due, so those steps meet the
  // extend screen and are parked instead of run.
  g.soloGame.extendOn = true;
  advance(2100);
  EXPECT_FALSE(inputOn());
  // The word popup's follow-on (1450 ms) and the cascade's hand-over, in order.
  EXPECT_EQ(g.soloGame.parkedCount(), 2u);
  EXPECT_FALSE(g.btn.menu.isActive);
  g.soloGame.extendOn = false;
  // Running the parked steps finishes the hand-over that the screen held up, and input returns
  // without a new word.
  g.soloGame.runParked();
  advance(20);
  EXPECT_TRUE(inputOn());
}

}  // namespace
}  // namespace tz::wordstest

namespace tz {
namespace {

// The combo rule on its own: gems of each kind on a word and the boost.
TEST(ComboRule, PaysKindsOfThreeAndMoreWithTheBoosts) {
  struct Case {
    std::array<int, 7> gems;
    bool pair, wild;
    int64_t total;
    int paying;
  } cases[] = {
      {{0, 3, 0, 0, 0, 0, 0}, false, false, 1000, 1},
      {{0, 2, 2, 0, 0, 0, 0}, false, false, 0, 0},
      {{0, 2, 2, 0, 0, 0, 0}, true, false, 2000, 2},       // PAIR: two of a kind pay
      {{0, 2, 0, 0, 0, 0, 1}, false, true, 1000, 1},       // WILD joins the pair
      {{0, 2, 0, 0, 0, 0, 1}, false, false, 0, 0},         // no boost, no wild help
      {{0, 12, 4, 0, 0, 0, 0}, false, false, 130000, 2},   // 128,000 cap from 10 gems
  };
  // These calls need no game, boost number or clock: the boosts are plain flags. In the last case
  // 12 gems are capped at 128,000 and 4 gems add 2000, giving 130,000 from two paying kinds.
  for (const Case& c : cases) {
    const ComboAwards r = comboRule(c.gems, c.pair, c.wild);
    EXPECT_EQ(r.total, c.total) << c.gems[1] << "," << c.gems[2] << " wild " << c.gems[6];
    EXPECT_EQ(r.paying, c.paying);
  }
  EXPECT_EQ(comboBaseAward(2), 0);
  EXPECT_EQ(comboBaseAward(5), 4000);
  EXPECT_EQ(comboBaseAward(11), 128000);
}

}  // namespace
}  // namespace tz
