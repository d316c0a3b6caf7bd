// The network's own views as the lobbies open them: a list longer than the
// panel scrolls, the back key closes whatever view is up, and an invitation
// can be turned down from the match list.
#include <gtest/gtest.h>

#include "game/match_fixture.h"
#include "match/match_net.h"
#include "match/match_scenes.h"
#include "match/network_views.h"
#include "match/stats.h"
#include "main/menu.h"

namespace {

using json = nlohmann::json;
using tz::StoreBuild;
using tztest::Player;

const char* kRecord = R"({"SP": 3})";

class ViewsTest : public tztest::TwoPlayers {
 protected:
  void signedInGC(Player& p, const std::string& id, const std::string& alias) {
    make(p, StoreBuild::Apple, id, alias, kRecord);
    ASSERT_TRUE(p.tap("menu:PLAY MATCH"));
    both(600);
    ASSERT_TRUE(p.tap("lobby:signIn"));
    both(100);
    ASSERT_TRUE(p.app->GNInit);
  }
  std::vector<std::string> matchIDs(Player& p) {
    std::vector<std::string> ids;
    p.net->request("tb.list", json::object(), [&](const rt::ServiceEvent& e) {
      for (const auto& m : e.data["matches"]) ids.push_back(m["matchID"]);
    });
    both(40);
    return ids;
  }
  // The row buttons on show, top to bottom.
  std::vector<rt::ObjectPtr> rows(Player& p) {
    std::vector<rt::ObjectPtr> out;
    auto list = p.find("viewRows");
    if (!list) return out;
    for (const auto& c : static_cast<rt::Group&>(*list).children())
      if (c->name.rfind("view:vs ", 0) == 0) out.push_back(c);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->y < b->y; });
    return out;
  }
  bool tapObject(Player& p, const rt::ObjectPtr& o) {
    rt::Point at = o->localToContent({0, 0});
    return p.tapAt(at.x, at.y);
  }
  void back(Player& p) {
    p.rt->key(rt::KeyName::Back, rt::KeyPhase::Down);
    p.rt->key(rt::KeyName::Back, rt::KeyPhase::Up);
    both(60);
  }
};

// Eight matches: five rows show, the arrows bring the rest, and the eighth
// opens the match it names.
TEST_F(ViewsTest, TheEighthOfEightMatchesOpens) {
  signedInGC(ann, "A-1", "Ann Lee");
  signedInGC(bob, "B-2", "Bob Roy");
  for (int i = 0; i < 8; ++i) ann.net->request("tb.create", {{"invite", "B-2"}}, nullptr);
  both(60);
  const std::vector<std::string> ids = matchIDs(bob);
  ASSERT_EQ(ids.size(), 8u);
  ASSERT_TRUE(bob.tap("lobby:CHECK MATCH"));
  both(60);
  ASSERT_TRUE(bob.find("networkView:matchList"));
  EXPECT_EQ(rows(bob).size(), tz::NetworkView::kRowsShown);
  EXPECT_TRUE(bob.shows("1-5 of 8"));
  // Up at the top does nothing; down shows the last five.
  ASSERT_TRUE(bob.tap("view:up"));
  EXPECT_TRUE(bob.shows("1-5 of 8"));
  ASSERT_TRUE(bob.tap("view:down"));
  EXPECT_TRUE(bob.shows("4-8 of 8"));
  ASSERT_TRUE(bob.tap("view:down"));  // at the end: stays
  EXPECT_TRUE(bob.shows("4-8 of 8"));
  auto shown = rows(bob);
  ASSERT_EQ(shown.size(), 5u);
  ASSERT_TRUE(tapObject(bob, shown.back()));
  both(600);
  ASSERT_EQ(bob.game.entered, 1);
  EXPECT_EQ(bob.game.seen.extra["matchID"], ids[7]);
}

// Five or fewer rows: no arrows, every row reachable.
TEST_F(ViewsTest, AShortListHasNoArrows) {
  signedInGC(ann, "A-1", "Ann Lee");
  signedInGC(bob, "B-2", "Bob Roy");
  for (int i = 0; i < 5; ++i) ann.net->request("tb.create", {{"invite", "B-2"}}, nullptr);
  both(60);
  ASSERT_TRUE(bob.tap("lobby:CHECK MATCH"));
  both(60);
  EXPECT_EQ(rows(bob).size(), 5u);
  EXPECT_FALSE(bob.find("view:down"));
  EXPECT_FALSE(bob.find("viewWhere"));
}

// The back key over each view closes it and leaves the lobby where it is;
// nothing stays on the overlay stack.
TEST_F(ViewsTest, BackClosesEachView) {
  struct Case {
    StoreBuild store;
    const char* scene;
    const char* button;
    const char* view;
  };
  const Case cases[] = {
      {StoreBuild::Apple, "matchGC", "lobby:START MATCH", "matchmaker"},
      {StoreBuild::Apple, "matchGC", "lobby:CHECK MATCH", "matchList"},
      {StoreBuild::Apple, "menu_gc", "lobby:LEADERBOARDS", "leaderboards"},
      {StoreBuild::Apple, "menu_gc", "lobby:ACHIEVEMENTS", "achievements"},
      {StoreBuild::Google, "matchGPGS", "lobby:START MATCH", "playerPicker"},
      {StoreBuild::Google, "matchGPGS", "lobby:INVITATIONS", "invitations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    make(ann, c.store, "A-1", "Ann Lee", kRecord);
    if (c.store == StoreBuild::Apple) {
      if (std::string(c.scene) == "menu_gc")
        ann.app->module<tz::Menu>().gamecenter();
      else
        ann.tap("menu:PLAY MATCH");
      both(600);
      ASSERT_TRUE(ann.tap("lobby:signIn"));
    } else {
      ann.tap("menu:PLAY MATCH");
    }
    both(600);
    ASSERT_EQ(ann.scene(), c.scene);
    ASSERT_TRUE(ann.tap(c.button));
    both(60);
    ASSERT_TRUE(ann.find(std::string("networkView:") + c.view));
    EXPECT_TRUE(ann.rt->stage().overlayStack().has(std::string("networkView:") + c.view));
    back(ann);
    EXPECT_FALSE(ann.find(std::string("networkView:") + c.view));
    EXPECT_TRUE(ann.rt->stage().overlayStack().empty());
    EXPECT_EQ(ann.scene(), c.scene);
    if (c.store == StoreBuild::Google) {
      // As its cancel: the lobby shows again, with no room held.
      EXPECT_FALSE(ann.find("waitPanel"));
      EXPECT_EQ(ann.app->myMatch.extra.value("lobbyRoomID", std::string("x")), "");
      // A second press leaves the lobby.
      back(ann);
      both(600);
      EXPECT_EQ(ann.scene(), "menu");
    }
  }
}

// While a view is up only its own buttons take taps: the lobby below is out
// of reach.
TEST_F(ViewsTest, AViewKeepsTapsFromTheLobbyBelow) {
  signedInGC(ann, "A-1", "Ann Lee");
  ASSERT_TRUE(ann.tap("lobby:CHECK MATCH"));
  both(60);
  ASSERT_TRUE(ann.find("networkView:matchList"));
  ann.tap("lobby:close");
  both(600);
  EXPECT_EQ(ann.scene(), "matchGC");
  ASSERT_TRUE(ann.tap("view:CLOSE"));
  both(60);
  EXPECT_TRUE(ann.rt->stage().overlayStack().empty());
  ann.tap("lobby:close");
  both(600);
  EXPECT_EQ(ann.scene(), "menu");
}

// Bob turns Ann's invitation down once her turn has reached him: the row
// goes to "Ended" with no second decline.
TEST_F(ViewsTest, AnInvitationIsDeclinedFromTheMatchList) {
  signedInGC(ann, "A-1", "Ann Lee");
  signedInGC(bob, "B-2", "Bob Roy");
  std::string id;
  ann.net->request("tb.create", {{"invite", "B-2"}}, [&](const rt::ServiceEvent& e) { id = e.data["matchID"]; });
  both(60);
  ASSERT_FALSE(id.empty());
  // Before her turn is played the match is not his to turn down.
  ASSERT_TRUE(bob.tap("lobby:CHECK MATCH"));
  both(60);
  EXPECT_TRUE(bob.shows("vs Ann Lee - Their turn"));
  EXPECT_FALSE(bob.find("view:DECLINE"));
  bob.tap("view:CLOSE");
  both(60);
  tz::matchnet::endTurn(*ann.app, id, 1, "{}");
  both(60);
  ASSERT_TRUE(bob.tap("lobby:CHECK MATCH"));
  both(60);
  ASSERT_TRUE(bob.shows("vs Ann Lee - Your turn"));
  ASSERT_TRUE(bob.tap("view:DECLINE"));
  both(60);
  EXPECT_EQ(hub.countOp("tb.decline"), 1u);
  EXPECT_TRUE(bob.find("networkView:matchList"));  // the list stays, as it now is
  EXPECT_TRUE(bob.shows("vs Ann Lee - Ended"));
  EXPECT_FALSE(bob.find("view:DECLINE"));
  EXPECT_EQ(bob.game.entered, 0);
}

// Bob turns Ann's real-time invitation down in his inbox: the row goes, and
// Ann, in her waiting room, is told she cannot start without an opponent,
// with her room left and the lobby shown again.
TEST_F(ViewsTest, ARoomInvitationIsDeclinedFromTheInbox) {
  for (Player* p : {&ann, &bob}) {
    make(*p, StoreBuild::Google, p == &ann ? "A-1" : "B-2", p == &ann ? "Ann Lee" : "Bob Roy", kRecord);
    ASSERT_TRUE(p->tap("menu:PLAY MATCH"));
    both(600);
  }
  ASSERT_TRUE(ann.tap("lobby:START MATCH"));
  both(60);
  ASSERT_TRUE(ann.tap("view:Bob Roy"));
  both(60);
  ASSERT_TRUE(ann.find("networkView:waitingRoom"));
  ASSERT_TRUE(bob.tap("lobby:INVITATIONS"));
  both(60);
  ASSERT_TRUE(bob.shows("From Ann Lee"));
  ASSERT_TRUE(bob.tap("view:DECLINE"));
  both(60);
  EXPECT_EQ(hub.countOp("declineRoom"), 1u);
  EXPECT_EQ(hub.countOp("joinRoom"), 0u);
  EXPECT_TRUE(bob.find("networkView:invitations"));  // the inbox stays, now empty
  EXPECT_TRUE(bob.shows("No invitations."));
  EXPECT_FALSE(ann.find("networkView:waitingRoom"));
  EXPECT_TRUE(ann.shows("Sorry, you can't start a game without an opponent."));
  EXPECT_EQ(ann.app->myMatch.extra.value("lobbyRoomID", std::string("x")), "");
  EXPECT_FALSE(ann.find("waitPanel"));
  EXPECT_EQ(ann.scene(), "matchGPGS");
  EXPECT_EQ(ann.game.entered + bob.game.entered, 0);
  // Nothing left to join: the room is gone from the hub once Ann left it.
  EXPECT_EQ(hub.core().roomCount(), 0u);
}

// Escape closes a network view on every build, also over a screen with no
// key listener of its own (the Apple menu), and answers as its close does.
TEST_F(ViewsTest, EscapeClosesAViewWhereTheScreenBelowHasNoBackKey) {
  make(ann, StoreBuild::Apple, "A-1", "Ann Lee", kRecord);
  ann.rt->gameNetwork().login(true, nullptr);
  both(60);
  ASSERT_EQ(ann.scene(), "menu");
  for (const char* view : {"matchmaker", "matchList", "leaderboards", "achievements"}) {
    SCOPED_TRACE(view);
    tz::NetworkView v(*ann.app);
    int answers = 0;
    bool cancelled = false;
    v.show(view, json::object(), [&](const rt::ServiceEvent& e) {
      ++answers;
      cancelled = e.type == "cancelled" || !e.data.is_object() || !e.data.contains("matchID");
    });
    both(60);
    ASSERT_TRUE(ann.find(std::string("networkView:") + view));
    back(ann);
    EXPECT_FALSE(v.isOpen());
    EXPECT_FALSE(ann.find(std::string("networkView:") + view));
    EXPECT_TRUE(ann.rt->stage().overlayStack().empty());
    if (std::string(view) == "matchmaker" || std::string(view) == "matchList") {
      EXPECT_EQ(answers, 1);
      EXPECT_TRUE(cancelled) << "no match is chosen by Escape";
    }
    // Closed, the view no longer takes the key.
    EXPECT_FALSE(ann.rt->key(rt::KeyName::Back, rt::KeyPhase::Down));
  }
  EXPECT_EQ(ann.scene(), "menu");
}

// The stats panel and the Google Play panel, opened from the menu, are on
// the overlay stack; back closes the top one as its close button does, the
// network's view over the Google Play panel first.
TEST_F(ViewsTest, PanelsFromTheMenuCloseByBack) {
  make(ann, StoreBuild::Google, "A-1", "Ann Lee", kRecord);
  tz::Stats& stats = ann.app->module<tz::Stats>();
  rt::OverlayStack& stack = ann.rt->stage().overlayStack();
  int statsClosed = 0, choiceClosed = 0;
  stats.show(0, [&] { ++statsClosed; });
  EXPECT_EQ(stack.names(), std::vector<std::string>{"statsPanel"});
  ASSERT_TRUE(stack.back());
  EXPECT_FALSE(stats.statsOpen());
  EXPECT_EQ(statsClosed, 1);
  EXPECT_TRUE(stack.empty());
  stats.choice(0, [&] { ++choiceClosed; });
  both(60);
  ASSERT_TRUE(ann.tap("choice:ACHIEVEMENT"));
  both(60);
  EXPECT_EQ(stack.names(), (std::vector<std::string>{"googlePlayPanel", "networkView:achievements"}));
  ASSERT_TRUE(stack.back());
  both(60);
  EXPECT_FALSE(ann.find("networkView:achievements"));
  EXPECT_TRUE(stats.choiceOpen());
  EXPECT_EQ(choiceClosed, 0);
  ASSERT_TRUE(stack.back());
  EXPECT_FALSE(stats.choiceOpen());
  EXPECT_EQ(choiceClosed, 1);
  EXPECT_TRUE(stack.empty());
  EXPECT_FALSE(stack.back());  // nothing left: the menu's own back runs
}

}  // namespace
