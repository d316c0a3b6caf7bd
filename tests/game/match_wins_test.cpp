// A turn-based win is counted once per match of one hub: a new hub whose
// ids start at "M1" again counts its own M1, and an unreadable
// "matchWins.json" is kept aside rather than replaced.
#include <gtest/gtest.h>

#include "game/match_fixture.h"
#include "match/turn_based.h"
#include "match/turn_end.h"

namespace {

using tz::StoreBuild;
namespace tb = tz::turnbased;

class WinsTest : public tztest::TwoPlayers {
 protected:
  void SetUp() override {
    make(ann, StoreBuild::Apple, "A-1", "Ann Lee", R"({"SP": 3})");
    signIn();
  }
  void signIn() {
    ann.net->logout();
    ann.net->login(nullptr);
    both(40);
    ASSERT_TRUE(ann.net->connected());
  }
  // Ann won M1 and Bob sent the result: Ann's reading counts it.
  void readWin() {
    tb::Finished f;
    f.winner = "Ann Lee";
    f.winnerID = "A-1";
    f.loser = "Bob Roy";
    f.loserID = "B-2";
    f.winnerScore = 5000;
    f.loserScore = 1000;
    f.checked = "B-2";
    tb::readAndCount(*ann.app, "M1", f, "A-1", "Ann Lee");
    both(40);
  }
};

TEST_F(WinsTest, AWinIsCountedOncePerHubAndMatch) {
  const std::string firstHub = ann.net->hubID();
  ASSERT_FALSE(firstHub.empty());
  readWin();
  readWin();
  EXPECT_EQ(ann.app->data.GCW, 1) << "the same match of the same hub counts once";
  // The hub's file was lost: a new hub, whose M1 is another match.
  hub.core() = rt::HubCore();
  signIn();
  ASSERT_NE(ann.net->hubID(), firstHub);
  readWin();
  EXPECT_EQ(ann.app->data.GCW, 2);
  readWin();
  EXPECT_EQ(ann.app->data.GCW, 2);
}

TEST_F(WinsTest, AnUnreadableCountedWinsFileIsKeptAside) {
  rt::Storage& st = ann.rt->storage();
  ASSERT_TRUE(st.save("matchWins.json", nlohmann::json{{"ids", 7}}));
  readWin();
  EXPECT_EQ(ann.app->data.GCW, 1);
  auto aside = st.load("matchWins.json.bad");
  ASSERT_TRUE(aside.ok()) << "the old file is kept under another name";
  EXPECT_EQ(aside.value, (nlohmann::json{{"ids", 7}}));
  // A second damaged file never replaces the first one kept aside.
  ASSERT_TRUE(st.save("matchWins.json", nlohmann::json::array()));
  tb::CountedWins again(*ann.app);
  EXPECT_EQ(st.load("matchWins.json.bad").value, (nlohmann::json{{"ids", 7}}));
  EXPECT_TRUE(st.load("matchWins.json.bad-1").ok());
}

}  // namespace
