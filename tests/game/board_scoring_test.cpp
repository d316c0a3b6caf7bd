/*
 * Checks the rule functions with plain calls, no fixture or app: comma grouping, the level
 * ladders, the payout table and the word-count bonuses. Most tests walk a table of inputs, often
 * with the two values on either side of a limit, so moving a limit by one breaks a case. The
 * payout tests instead build a table, enter one game's payout and compare rows.
 */
#include <gtest/gtest.h>

#include "rules/check_level.h"
#include "rules/check_payout.h"
#include "game/game_visit.h"
#include "game/coins.h"

namespace tz {
namespace {

// The minus sign takes no part in the grouping, so -999 gains no comma. The largest int64_t must
// keep its last digits, which a detour through double would lose. In the string form, digits after
// the point stay ungrouped.
TEST(BoardFormatCommas, GroupsTheWholePart) {
  struct Case {
    int64_t n;
    const char* text;
  } cases[] = {{0, "0"},           {999, "999"},         {1000, "1,000"},
               {1234567, "1,234,567"}, {-1234, "-1,234"}, {-999, "-999"},
               {100000, "100,000"}, {INT64_MAX, "9,223,372,036,854,775,807"}};
  for (auto& c : cases) EXPECT_EQ(formatCommas(c.n), c.text) << c.n;
  EXPECT_EQ(formatCommas(std::string("1234567.891")), "1,234,567.891");
}

// Nine games give level 0 whatever the payout; ten are enough. Each limit belongs to the lower
// level: 5000 is still 1, 5001 is 2.
TEST(BoardCheckLevel, SkillLevels) {
  EXPECT_EQ(checkLevel::checkSkill(1000000, 9), 0);  // too few games
  struct Case {
    int64_t payout;
    int level;
  } cases[] = {{0, 0},      {1, 1},      {5000, 1},      {5001, 2},      {10001, 3},
               {50001, 4},  {100001, 5}, {150001, 6},    {250001, 7},    {375000, 7},
               {375001, 8}, {450001, 9}, {500000, 9},    {500001, 10}};
  for (auto& c : cases) EXPECT_EQ(checkLevel::checkSkill(c.payout, 10), c.level) << c.payout;
}

// With T = 800 x seconds / 3, stars 2 to 5 need a payout strictly above T/20, T/10, T/2 and T,
// unless a fixed ceiling is lower. For 120 s, T is 32000, so 16000 earns 3 and 16001 earns 4. A
// missing time gives the same T as 120 s.
TEST(BoardCheckLevel, StarsUseExactThresholds) {
  struct Case {
    int64_t payout;
    std::optional<int64_t> maxTime;
    int stars;
  } cases[] = {
      {32000, std::nullopt, 4}, {32001, std::nullopt, 5}, {16000, 120, 3}, {16001, 120, 4},
      {3200, 120, 2},           {3201, 120, 3},           {1600, 120, 1},  {1601, 120, 2},
      {0, 120, 0},              {1, 120, 1},
      // T = 992,000: the fixed ceilings decide.
      {300001, 3720, 5}, {300000, 3720, 4}, {200001, 3720, 4}, {200000, 3720, 3},
      // 800 x 121 / 3 = 32,266.67: integer division would give 32,266.
      {32266, 121, 4}, {32267, 121, 5},
      // T / 20 = 1613.33 for 121 s.
      {1613, 121, 1}, {1614, 121, 2},
      {80000, 300, 4}, {80001, 300, 5}, {8001, 300, 3}, {4000, 300, 1},
  };
  for (auto& c : cases)
    EXPECT_EQ(checkLevel::checkStar(c.payout, c.maxTime), c.stars)
        << c.payout << " in " << c.maxTime.value_or(-1);
}

// The ladder has a gap: 65000 is level 8 and 65001 is already 10. A negative total reads as level
// 0.
TEST(BoardCheckLevel, WealthLadder) {
  struct Case {
    int64_t total;
    int level;
  } cases[] = {{0, 0},           {1000, 0},         {1001, 1},         {20000, 5},
               {20001, 6},       {27500, 6},        {27501, 7},        {35000, 7},
               {35001, 8},       {65000, 8},        {65001, 10},       {990000000, 90},
               {990000001, 91},  {1000000001, 92},  {2000000000, 99},  {2000000001, 100},
               {INT64_MAX, 100}, {-5, 0}};
  for (auto& c : cases) EXPECT_EQ(checkLevel::checkWealth(c.total), c.level) << c.total;
  // Never falls as the total grows.
  int last = 0;
  // About 2100 samples, running just past 2,000,000,001 where level 100 begins.
  for (int64_t t = 0; t < 2100000000; t += 997331) {
    int l = checkLevel::checkWealth(t);
    EXPECT_GE(l, last);
    last = l;
  }
}

// Fills rows from 1 down as {payout, game}; index 0 and the rows not given stay zero, which is how
// an empty row looks.
PayoutTable table(std::initializer_list<PayoutRow> top) {
  PayoutTable t{};
  int r = 1;
  for (auto& row : top) t[size_t(r++)] = row;
  return t;
}

TEST(BoardCheckPayout, FirstGameThenBetterPayoutKeepsOneRow) {
  PayoutTable t{};
  checkPayout::checkPayout(500, 1, t);
  EXPECT_EQ(t[1], (PayoutRow{500, 1}));
  for (int r = 2; r <= 11; ++r) EXPECT_EQ(t[size_t(r)], (PayoutRow{0, 0})) << r;
  checkPayout::checkPayout(800, 1, t);
  EXPECT_EQ(t[1], (PayoutRow{800, 1}));
  EXPECT_EQ(t[2], (PayoutRow{0, 0}));
}

TEST(BoardCheckPayout, TiesGoBelow) {
  PayoutTable t = table({{900, 1}, {300, 2}, {200, 3}});
  checkPayout::checkPayout(300, 5, t);
  EXPECT_EQ(t[2], (PayoutRow{300, 2}));
  EXPECT_EQ(t[3], (PayoutRow{300, 5}));
  EXPECT_EQ(t[4], (PayoutRow{200, 3}));

  // Game 3 re-enters with its own payout: its row is taken out, game 4 moves up to row 3, and game
  // 3 lands below it. Row 5 staying empty shows that no second copy was left.
  PayoutTable u = table({{100, 1}, {50, 2}, {50, 3}, {50, 4}});
  checkPayout::checkPayout(50, 3, u);
  EXPECT_EQ(u[2], (PayoutRow{50, 2}));
  EXPECT_EQ(u[3], (PayoutRow{50, 4}));
  EXPECT_EQ(u[4], (PayoutRow{50, 3}));
  EXPECT_EQ(u[5], (PayoutRow{0, 0}));
}

TEST(BoardCheckPayout, RowElevenHoldsTheRowPushedOut) {
  PayoutTable t{};
  // Rows run from 990 down to 890. Entering 995 moves each one down, so 900 lands in row 11 and
  // the old 890 drops off.
  for (int r = 1; r <= 11; ++r) t[size_t(r)] = {1000 - 10 * r, r};
  checkPayout::checkPayout(995, 40, t);
  EXPECT_EQ(t[1], (PayoutRow{995, 40}));
  EXPECT_EQ(t[11], (PayoutRow{900, 10}));  // old row 10
  // A payout below rows 1..10 for a new game changes nothing.
  PayoutTable before = t;
  checkPayout::checkPayout(5, 41, t);
  EXPECT_EQ(t, before);
  // A game's row re-entered: removed, rows close up, then re-inserted.
  checkPayout::checkPayout(985, 2, t);  // game 2 held 980 in row 3
  EXPECT_EQ(t[1], (PayoutRow{995, 40}));
  EXPECT_EQ(t[2], (PayoutRow{990, 1}));
  EXPECT_EQ(t[3], (PayoutRow{985, 2}));
  EXPECT_EQ(t[4], (PayoutRow{970, 3}));
  EXPECT_EQ(t[11], (PayoutRow{900, 10}));
}

TEST(BoardCheckPayout, TableRoundTripsThroughJson) {
  PayoutTable t = table({{900, 1}, {300, 2}});
  nlohmann::json j = payoutTableToJson(t);
  ASSERT_EQ(j.size(), 11u);
  EXPECT_EQ(j[0], nlohmann::json::array({900, 1}));
  // JSON entry 0 is row 1, so index 0 of the table is not stored; the tables match because it is
  // zero on both sides.
  EXPECT_EQ(payoutTableFromJson(j), t);
  // Damaged rows read as empty.
  nlohmann::json bad = nlohmann::json::array({nlohmann::json::array({7, 3}), "x", 5});
  PayoutTable b = payoutTableFromJson(bad);
  EXPECT_EQ(b[1], (PayoutRow{7, 3}));
  EXPECT_EQ(b[2], (PayoutRow{0, 0}));
}

// A multiple of 25 is Special and takes precedence over the letter bonus at other multiples of 5;
// 0 counts as neither. The "T" mark covers the five counts ending at a Special, such as 21 to 25.
TEST(BoardCheckPayout, Milestones) {
  using checkPayout::Mark;
  using checkPayout::Milestone;
  struct Case {
    int64_t count;
    Milestone kind;
    const char* mark;
  } cases[] = {{0, Milestone::No, "+"},           {1, Milestone::No, "+"},
               {5, Milestone::LetterBonus, "+"},  {20, Milestone::LetterBonus, "+"},
               {21, Milestone::No, "T"},          {25, Milestone::Special, "T"},
               {26, Milestone::No, "+"},          {45, Milestone::LetterBonus, "+"},
               {46, Milestone::No, "T"},          {50, Milestone::Special, "T"},
               {51, Milestone::No, "+"},          {75, Milestone::Special, "T"}};
  for (auto& c : cases) {
    EXPECT_EQ(checkPayout::checkWordBonus(c.count), c.kind) << c.count;
    EXPECT_STREQ(checkPayout::markText(checkPayout::xNext(c.count)), c.mark) << c.count;
  }
}

// The bonus starts at 500 and grows by 100 with each block of five begun after the first, so 6 to
// 10 pay 600. It stops at 1000 from 26 on.
TEST(BoardCheckPayout, LetterBonusPerLetter) {
  struct Case {
    int64_t count, coins;
  } cases[] = {{0, 500},  {5, 500},  {6, 600},   {10, 600},  {11, 700},  {15, 700},
               {20, 800}, {21, 900}, {25, 900},  {26, 1000}, {30, 1000}, {500, 1000}};
  for (auto& c : cases) EXPECT_EQ(checkPayout::letterBonus(c.count), c.coins) << c.count;
}

}  // namespace
}  // namespace tz
