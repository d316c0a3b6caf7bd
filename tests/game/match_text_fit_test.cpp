// The match lobbies and the network's views keep their texts in their boxes,
// and each view stands on a solid backing so the lobby below does not show
// through its texts.
#include <gtest/gtest.h>

#include "game/match_fixture.h"
#include "main/menu.h"
#include "support/layout_check.h"

namespace {

using tz::StoreBuild;
using tztest::Player;

const char* kRecord = R"({"SP": 3})";

class MatchTextFit : public tztest::TwoPlayers {
 protected:
  void expectFits(Player& p, const std::string& where) {
    for (float scale : {1.f, 2.f})
      for (const std::string& f : tztest::layoutFaults(*p.rt, scale))
        ADD_FAILURE() << where << " at " << scale << "x: " << f;
  }
  // The view is up, fits, and its texts lie on an opaque backing drawn over
  // everything below the view.
  void expectSolidView(Player& p, const std::string& view) {
    SCOPED_TRACE(view);
    auto group = std::dynamic_pointer_cast<rt::Group>(p.find("networkView:" + view));
    ASSERT_TRUE(group);
    expectFits(p, view);
    auto backing = std::dynamic_pointer_cast<rt::Rect>(p.find("viewBacking"));
    ASSERT_TRUE(backing);
    EXPECT_EQ(backing->fill->a, 1);
    EXPECT_EQ(backing->effectiveAlpha(), 1);
    const rt::DrawnLayout l = rt::drawnLayout(p.rt->stage(), rt::installTextMeasurer(*p.rt),
                                              p.rt->config().resourceDir);
    auto b = std::find_if(l.boxes.begin(), l.boxes.end(),
                          [&](const rt::DrawnBox& d) { return d.object == backing.get(); });
    ASSERT_NE(b, l.boxes.end());
    // Every text drawn before the backing that reaches into it is hidden by it.
    for (const rt::DrawnText& t : l.texts) {
      if (t.order > b->order || tztest::overlap(t.bounds, b->bounds) <= 0) continue;
      EXPECT_LE(tztest::overhang(t.bounds, b->bounds), 0)
          << "\"" << t.text->text() << "\" shows at the backing's edge " << tztest::str(t.bounds);
    }
  }
  void toLobby(Player& p) {
    ASSERT_TRUE(p.tap("menu:PLAY MATCH"));
    both(600);
  }
};

TEST_F(MatchTextFit, GooglePlayLobbyPickerWaitingRoomAndInvitations) {
  make(ann, StoreBuild::Google, "A-1", "Ann Lee", kRecord);
  make(bob, StoreBuild::Google, "B-2", "Bob Roy", kRecord);
  toLobby(ann);
  toLobby(bob);
  ASSERT_EQ(ann.scene(), "matchGPGS");
  expectFits(ann, "lobby");
  ann.tap("lobby:START MATCH");
  both(60);
  expectSolidView(ann, "playerPicker");
  ann.tap("view:Bob Roy");
  both(60);
  expectSolidView(ann, "waitingRoom");
  bob.tap("lobby:INVITATIONS");
  both(60);
  ASSERT_TRUE(bob.shows("From Ann Lee"));
  expectSolidView(bob, "invitations");
}

TEST_F(MatchTextFit, GameCenterLobbyNewMatchYourMatchesAndBoards) {
  make(ann, StoreBuild::Apple, "A-1", "Ann Lee", kRecord);
  make(bob, StoreBuild::Apple, "B-2", "Bob Roy", kRecord);
  toLobby(bob);
  ASSERT_TRUE(bob.tap("lobby:signIn"));
  both(100);
  toLobby(ann);
  ASSERT_EQ(ann.scene(), "matchGC");
  expectFits(ann, "signed-out lobby");
  ASSERT_TRUE(ann.tap("lobby:signIn"));
  both(100);
  expectFits(ann, "signed-in lobby");
  ann.tap("lobby:START MATCH");
  both(60);
  expectSolidView(ann, "matchmaker");
  ann.tap("view:CANCEL");
  both(60);
  ann.tap("lobby:CHECK MATCH");
  both(60);
  expectSolidView(ann, "matchList");
  ann.tap("view:CLOSE");
  both(600);

  ann.app->module<tz::Menu>().gamecenter();
  both(600);
  ASSERT_EQ(ann.scene(), "menu_gc");
  expectFits(ann, "boards menu");
  ann.tap("lobby:ACHIEVEMENTS");
  both(60);
  expectSolidView(ann, "achievements");
  ann.tap("view:CLOSE");
  both(60);
  ann.tap("lobby:LEADERBOARDS");
  both(60);
  expectSolidView(ann, "leaderboards");
}

}  // namespace
