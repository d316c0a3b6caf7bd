// A turn-based match's network side from the first turn to the result, with
// two apps through the hub.
#include <gtest/gtest.h>

#include "game/match_fixture.h"
#include "match/match_net.h"
#include "match/match_record.h"
#include "match/turn_end.h"

namespace {

using json = nlohmann::json;
using tz::StoreBuild;
using tztest::Player;
namespace tb = tz::turnbased;

class TurnTest : public tztest::TwoPlayers {
 protected:
  void SetUp() override {
    make(ann, StoreBuild::Apple, "A-1", "Ann Lee", R"({"SP": 3})");
    make(bob, StoreBuild::Apple, "B-2", "Bob Roy", R"({"SP": 3})");
    ann.net->login(nullptr);
    bob.net->login(nullptr);
    both(40);
  }
  std::string newMatch() {
    std::string id;
    ann.net->request("tb.create", {{"invite", "B-2"}}, [&](const rt::ServiceEvent& e) { id = e.data["matchID"]; });
    both(40);
    return id;
  }
  tz::matchnet::LoadAnswer load(Player& p, const std::string& id) {
    tz::matchnet::LoadAnswer a;
    tz::matchnet::loadMatch(*p.app, id, [&](const tz::matchnet::LoadAnswer& x) { a = x; });
    both(40);
    return a;
  }
  // Ann's first turn on a dealt board with her score.
  tz::MatchSetRecord firstTurn(const std::string& id, int64_t score) {
    tz::MatchSetRecord r;
    for (int i = 0; i < 20; ++i) {
      r.CLTT[size_t(i)] = r.CLTTN[size_t(i)] = 1 + i;
      r.CCB[size_t(i)] = r.CCBN[size_t(i)] = 1 + i % 5;
    }
    r.ID = id;
    auto a = load(ann, id);
    tb::applyParticipants(r, a.participants, "A-1");
    r.OPA = "TBD";  // nobody has played against Ann yet
    r.OPID = "TBD";
    r.CLTT[0] = 20;  // an S after the deal stays on Ann's board only
    tz::saveMatchSet(*ann.app, r);
    tb::LocalEnd end(*ann.app);
    auto res = end.end(r, score, "A-1", "Ann Lee");
    EXPECT_TRUE(res && res->passedTurn);
    both(40);
    return r;
  }
  // Bob opens it: the first-turn data into a fresh record.
  tz::MatchSetRecord join(const std::string& id) {
    auto a = load(bob, id);
    auto g = tb::parseGameData(a.data);
    EXPECT_EQ(g.kind, tb::GameData::Kind::FirstTurn);
    tz::MatchSetRecord r;
    r.ID = id;
    r.CLTT = r.CLTTN = g.first.CLTTN;
    r.CCB = r.CCBN = g.first.CCBN;
    r.OPID = g.first.opID;
    r.OPA = g.first.opAlias;
    r.OPS = g.first.opScore;
    tb::applyParticipants(r, a.participants, "B-2");
    return r;
  }
};

TEST_F(TurnTest, FirstTurnThroughCheckMatch) {
  const std::string id = newMatch();
  ASSERT_TRUE(ann.rt->storage().exists("matchSet.json") == false);
  firstTurn(id, 3000);
  EXPECT_FALSE(ann.rt->storage().exists("matchSet.json"));
  EXPECT_EQ(hub.countOp("tb.endTurn"), 1u);
  // The exact first-turn data: the board as dealt, Ann's score and names.
  auto a = load(bob, id);
  json d = json::parse(a.data);
  EXPECT_EQ(d["opScore"], 3000);
  EXPECT_EQ(d["opID"], "A-1");
  EXPECT_EQ(d["opAlias"], "Ann Lee");
  EXPECT_EQ(d["hostID"], "A-1");
  EXPECT_EQ(d["tileData"]["CLTTN"][0], 1);  // not the S
  // Before Bob plays, Ann's match is open and not her turn.
  auto annSees = load(ann, id);
  EXPECT_EQ(annSees.status, "open");
  EXPECT_EQ(tb::parseGameData(annSees.data).first.opID, "A-1");  // her own first turn
  // Bob plays the same board and wins 4,000 to 3,000.
  tz::MatchSetRecord r = join(id);
  EXPECT_EQ(r.CLTT[0], 1);
  EXPECT_EQ(r.ME, 1);
  EXPECT_EQ(r.OP, 0);
  tb::LocalEnd end(*bob.app);
  auto res = end.end(r, 4000, "B-2", "Bob Roy");
  ASSERT_TRUE(res);
  EXPECT_TRUE(res->outcome.won);
  EXPECT_FALSE(end.end(r, 4000, "B-2", "Bob Roy"));  // a second end in the same tick
  both(40);
  EXPECT_EQ(hub.countOp("tb.endMatch"), 1u);
  EXPECT_EQ(bob.app->data.GCW, 1);
  // Ann checks the match: she lost, nothing is counted, the match leaves her list.
  auto fin = tb::parseGameData(load(ann, id).data);
  ASSERT_EQ(fin.kind, tb::GameData::Kind::Finished);
  auto v = tb::readAndCount(*ann.app, id, fin.finished, "A-1", "Ann Lee");
  EXPECT_FALSE(v.won);
  EXPECT_EQ(v.userScore, 3000);
  EXPECT_EQ(v.opScore, 4000);
  EXPECT_EQ(v.opAlias, "Bob Roy");
  both(40);
  EXPECT_EQ(ann.app->data.GCW, 0);
  json annList, bobList;
  ann.net->request("tb.list", json::object(), [&](const rt::ServiceEvent& e) { annList = e.data["matches"]; });
  bob.net->request("tb.list", json::object(), [&](const rt::ServiceEvent& e) { bobList = e.data["matches"]; });
  both(40);
  EXPECT_TRUE(annList.empty());
  EXPECT_EQ(bobList.size(), 1u);
  // Bob opening his finished match again counts nothing.
  auto again = tb::readAndCount(*bob.app, id, fin.finished, "B-2", "Bob Roy");
  EXPECT_TRUE(again.won);
  EXPECT_EQ(bob.app->data.GCW, 1);
}

TEST_F(TurnTest, FirstPlayersWinCountsOnceEvenWhenTheRemovalFails) {
  const std::string id = newMatch();
  firstTurn(id, 5000);
  tz::MatchSetRecord r = join(id);
  tb::LocalEnd(*bob.app).end(r, 1000, "B-2", "Bob Roy");
  both(40);
  EXPECT_EQ(bob.app->data.GCW, 0);
  auto fin = tb::parseGameData(load(ann, id).data).finished;
  hub.failNext("tb.remove");
  EXPECT_TRUE(tb::readAndCount(*ann.app, id, fin, "A-1", "Ann Lee").won);
  both(40);
  EXPECT_EQ(ann.app->data.GCW, 1);
  ann.rt->storage().flush();
  EXPECT_EQ(json::parse(std::ifstream(ann.dir / "data.json"))["GCW"], 1);  // saved at once
  // Still listed after the failed removal: reading it again counts nothing.
  tb::readAndCount(*ann.app, id, fin, "A-1", "Ann Lee");
  both(40);
  EXPECT_EQ(ann.app->data.GCW, 1);
}

TEST_F(TurnTest, TieCountsForNobody) {
  const std::string id = newMatch();
  firstTurn(id, 3000);
  tz::MatchSetRecord r = join(id);
  auto res = tb::LocalEnd(*bob.app).end(r, 3000, "B-2", "Bob Roy");
  ASSERT_TRUE(res);
  EXPECT_TRUE(res->outcome.tied);
  both(40);
  auto fin = tb::parseGameData(load(ann, id).data).finished;
  auto v = tb::readAndCount(*ann.app, id, fin, "A-1", "Ann Lee");
  EXPECT_TRUE(v.tied);
  EXPECT_EQ(v.userScore, 3000);
  EXPECT_EQ(v.opScore, 3000);
  EXPECT_EQ(v.opAlias, "Bob Roy");
  EXPECT_EQ(ann.app->data.GCW + bob.app->data.GCW, 0);
}

TEST_F(TurnTest, AKillAndRestartCannotEndTheMatchAgain) {
  const std::string id = newMatch();
  firstTurn(id, 3000);
  tz::MatchSetRecord r = join(id);
  tz::saveMatchSet(*bob.app, r);
  tb::LocalEnd(*bob.app).end(r, 4000, "B-2", "Bob Roy");
  // The program dies before the answer; within a second it starts again.
  bob.rt->advance(500);
  make(bob, StoreBuild::Apple, "B-2", "Bob Roy");
  bob.net->login(nullptr);
  both(40);
  EXPECT_FALSE(tz::loadMatchSet(*bob.app));  // nothing to resume and end again
  // Even a stale copy of the record is refused by the network: the turn is over.
  bool again = true;
  tz::matchnet::endMatch(*bob.app, id, "{}", {}, [&](bool ok) { again = ok; });
  both(40);
  EXPECT_FALSE(again);
  EXPECT_EQ(bob.app->data.GCW, 1);
}

}  // namespace
