// The solo record's numbers from "tileSet.json" and a top board's payout
// from "newSet.json" are read only when they are sound numbers.
#include <gtest/gtest.h>

#include <limits>

#include "shell/records.h"
#include "board_fixture.h"
#include "game/get_tiles.h"
#include "shell/app.h"

namespace tz {
namespace {

using nlohmann::json;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(BoardRecords, NumbersOfTheSoloRecordAreCheckedBeforeUse) {
  struct Case {
    const char* key;
    json value;
    int64_t want;  // what the field holds after the read
  } cases[] = {
      {"MT", 75, 75},
      {"MT", 75.0, 75},
      {"MT", 75.5, 0},          // not whole: the first-run value
      {"MT", -3, 0},            // negative seconds
      {"MT", 1e300, 0},         // far out of range
      {"MT", "75", 0},          // not a number
      {"MMT", 1e19, 120},
      {"MMT", json(uint64_t(1) << 63), 120},
      {"CWC", -1, 0},
      {"CWC", 3, 3},
      {"CPO", 9.3e18, kMax},    // past the largest sum: that sum
      {"CPO", json(uint64_t(1) << 63), kMax},
      {"CPO", -50, 0},
      {"CPO", 12.5, 0},
      {"MPO", 1e300, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    TileSetRecord r;
    from_json(json{{c.key, c.value}}, r);
    json back;
    to_json(back, r);
    EXPECT_EQ(back[c.key].get<int64_t>(), c.want);
  }
}

TEST(BoardRecords, BoardEntriesThatAreNotSmallWholeNumbersAreRefused) {
  std::vector<json> letters(20, 1), gems(20, 2);
  EXPECT_TRUE(validBoard(json(letters), json(gems)));
  // Whole numbers out of the board's range are read, then refused as a
  // board; anything that is no small whole number is never cast at all.
  struct Case {
    json bad;
    bool read;
  } cases[] = {{1e300, false}, {2.5, false}, {nullptr, false}, {"3", false}, {-1, true}, {27, true}};
  for (const Case& c : cases) {
    auto l = letters;
    l[4] = c.bad;
    EXPECT_FALSE(validBoard(json(l), json(gems))) << c.bad.dump();
    TileSetRecord r;
    from_json(json{{"CLTT", l}}, r);
    EXPECT_EQ(r.CLTT[4] != 1, c.read) << c.bad.dump();
    EXPECT_FALSE(validBoard(r.CLTT, r.CCB) && c.read) << c.bad.dump();
  }
}

TEST(BoardRecords, PayoutTableRowsOutOfRangeReadAsEmpty) {
  json t = json::array({json::array({500, 3}), json::array({1e300, 2}), json::array({-4, 1}),
                        json::array({90, 1.5})});
  PayoutTable p = payoutTableFromJson(t);
  EXPECT_EQ(p[1], (PayoutRow{500, 3}));
  EXPECT_EQ(p[2], (PayoutRow{kMax, 2}));
  EXPECT_EQ(p[3], (PayoutRow{0, 0}));
  EXPECT_EQ(p[4], (PayoutRow{0, 0}));
}

class BoardTopPayout : public testing::BoardFixture {};

TEST_F(BoardTopPayout, ATopBoardsPayoutIsCheckedBeforeUse) {
  struct Case {
    json mpo;
    int64_t want;
  } cases[] = {{54321, 54321}, {1e300, kMax}, {-7, 0}, {"lots", 0}, {2.5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpo.dump());
    makeApp();
    std::vector<int> L(20, 3), G(20, 1);
    rt->storage().save("newSet.json", json{{"MPO", c.mpo}, {"CLTT", L}, {"CCB", G}});
    GameVisit& g = create();
    app->data.SP = 12;
    app->data.NTS = 1;
    g.getTiles.setupTiles();
    EXPECT_EQ(g.tileSet.CLTT, L);
    EXPECT_EQ(g.tileSet.MPO, c.want);
  }
}

}  // namespace
}  // namespace tz
