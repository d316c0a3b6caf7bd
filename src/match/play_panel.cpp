// The Google Play panel (stats.choice): the network's achievements and
// leaderboards views, the sign-in toggle, and a posting when it opens.
#include "match/match_record.h"
#include "match/network_views.h"
#include "match/panel_buttons.h"
#include "match/play_panel.h"
#include "match/posting.h"
#include "shell/popup.h"

namespace tz {

PlayPanel::PlayPanel(App& app, Posting& posting) : app_(app), posting_(posting) {}
// Defined here because the header only forward-declares NetworkView, and unique_ptr needs the
// whole type to delete it.
PlayPanel::~PlayPanel() = default;

bool PlayPanel::choiceOpen() const {
  return app_.rt.stage().overlayStack().contains(choiceEntry_);
}

void PlayPanel::choice(int64_t /*payout*/, Step onClose) {
  // Comes before onClose is stored, since it clears choiceClose_; a panel still open is dropped
  // without running its own onClose.
  removeChoice();
  choiceClose_ = std::move(onClose);
  buildChoice();
  choiceRefreshSignIn();
  posting_.gpgsAchieveUpdate();
  posting_.gpgsLeaderUpdate();
}

void PlayPanel::buildChoice() {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  choiceGroup_ = rt::newGroup(&st.overlays());
  choiceGroup_->name = "googlePlayPanel";
  auto blocker = rt::newHitRect(choiceGroup_.get(), cx, cy, std::max(568.f, st.contentWidth()), 360);
  blocker->setTouchListener([](rt::TouchEvent&) { return true; });
  auto back = rt::newImageRect(choiceGroup_.get(), "PNG/darkblue320x140.png", 300, 240);
  back->x = cx;
  back->y = cy;
  back->alpha = 0.45f;
  auto google = rt::newImageSheet("PNG/btnGoogle.png", 60, 60, 9, 180, 180);
  auto rect = rt::newImageSheet("PNG/btnBlueRect.png", 200, 60, 2, 200, 120);
  closeButton(*choiceGroup_, google, 1, 2, 3, 60, cx + 140, cy - 100,
              [this](rt::Button&) { closeChoice(); })
      .button->name = "choice:close";
  const LabelLook look{rect, 200, 60, app_.myFont.name[1], float(app_.myFont.size + 8), true};
  auto button = [&](const std::string& label, int icon, float y, std::function<void()> action) {
    auto b = iconButton(*choiceGroup_, look, label, cx + 10, y, google, icon, 1, std::move(action));
    b->name = "choice:" + label;
    // Dims the button only: the icon is a separate child of the group and keeps its alpha of 1.
    b->alpha = 0.85f;
    return b;
  };
  button("ACHIEVEMENT", 7, cy - 65, [this] { choiceAchievements(); });
  button("LEADERBOARD", 6, cy, [this] { choiceLeaderboards(); });
  choiceSignIn_ = button("SIGN IN", 5, cy + 65, [this] { choiceToggleSignIn(); });
  // A fixed name, because this button's label switches between SIGN IN and SIGN OUT.
  choiceSignIn_->name = "choice:signIn";
  rt::OverlayEntry e;
  e.name = "googlePlayPanel";
  e.back = [this] { closeChoice(); };
  e.view = choiceGroup_;
  // The sign-in question it asks is drawn over it.
  e.letThrough = {st.overlaysPtr()};
  choiceEntry_ = st.overlayStack().push(std::move(e));
}

void PlayPanel::closeChoice() {
  if (!choiceOpen()) return;
  // Taken out of the member before it runs, so a closeChoice called from inside onClose cannot run
  // it a second time.
  Step s = std::move(choiceClose_);
  choiceClose_ = nullptr;
  if (s) s();
  removeChoice();
}

// Also runs with no panel open, as choice calls it first. The network view is closed without an
// answer, but its object is kept for the next showing.
void PlayPanel::removeChoice() {
  if (choiceView_) choiceView_->close();
  app_.rt.stage().overlayStack().pop(choiceEntry_);
  choiceEntry_ = 0;
  if (choiceGroup_) choiceGroup_->removeSelf();
  choiceGroup_.reset();
  choiceSignIn_.reset();
  choiceClose_ = nullptr;
}

// Signed in takes both a connection and a known userID. Connected with an empty userID, for
// example, ends in a logout, so the label, the stored player and GNInit agree.
void PlayPanel::choiceRefreshSignIn() {
  auto& gn = app_.rt.gameNetwork();
  if (gn.isConnected() && !app_.myMatch.userID.empty()) {
    if (choiceSignIn_) choiceSignIn_->setLabel("SIGN OUT");
    app_.GNInit = true;
    return;
  }
  gn.logout();
  if (choiceSignIn_) choiceSignIn_->setLabel("SIGN IN");
  app_.myMatch.userID.clear();
  app_.myMatch.userAlias.clear();
  app_.GNInit = false;
}

// Signing out takes effect at once. Signing in goes through two replies, login and then
// loadLocalPlayer, and GNInit turns true only after the second.
void PlayPanel::choiceToggleSignIn() {
  auto& gn = app_.rt.gameNetwork();
  if (gn.isConnected()) {
    gn.logout();
    if (choiceSignIn_) choiceSignIn_->setLabel("SIGN IN");
    app_.myMatch.userID.clear();
    app_.myMatch.userAlias.clear();
    app_.GNInit = false;
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  gn.login(true, [this, alive](const rt::ServiceEvent& e) {
    // The token dies with this object, so a late reply returns before touching it. The drawn panel
    // may be gone earlier, which is why choiceSignIn_ is tested for null.
    if (alive.expired()) return;
    if (e.isError) {
      if (choiceSignIn_) choiceSignIn_->setLabel("SIGN IN");
      app_.myMatch.userID.clear();
      app_.myMatch.userAlias.clear();
      app_.GNInit = false;
      return;
    }
    choiceLoadPlayer();
  });
}

void PlayPanel::choiceLoadPlayer() {
  std::weak_ptr<bool> alive = alive_;
  app_.rt.gameNetwork().request("loadLocalPlayer", json::object(), [this, alive](const rt::ServiceEvent& e) {
    if (alive.expired()) return;
    // The checks run in this order because the data may not be an object, and get would throw on a
    // playerID that is not a string.
    if (e.data.is_object() && e.data.contains("playerID") && e.data["playerID"].is_string()) {
      app_.myMatch.userID = e.data["playerID"].get<std::string>();
      app_.myMatch.userAlias = cleanName(e.data.value("alias", std::string()));
      app_.GNInit = true;
      if (choiceSignIn_) choiceSignIn_->setLabel("SIGN OUT");
      // Posted again here, as the posting made on opening may have come before the sign-in.
      posting_.gpgsAchieveUpdate();
      posting_.gpgsLeaderUpdate();
    } else {
      app_.myMatch.userID.clear();
      app_.myMatch.userAlias.clear();
      app_.GNInit = false;
    }
  });
}

void PlayPanel::choiceAchievements() {
  if (!app_.GNInit) {
    // The callback starts the sign-in but opens no view afterwards; the player taps ACHIEVEMENT
    // again once GNInit is true.
    app_.popup().YesNo.show(260, 180, "Sign in to Google+ to see Achievements.", 1, [this] {
      app_.popup().closeYesNo();
      choiceToggleSignIn();
    });
    return;
  }
  // Made on first use and shared with the leaderboards; show closes whatever the view held before.
  // With a null answer, a cancel or a failed request just removes it.
  if (!choiceView_) choiceView_ = std::make_unique<NetworkView>(app_);
  choiceView_->show("achievements", json::object(), nullptr);
}

void PlayPanel::choiceLeaderboards() {
  if (!app_.GNInit) {
    app_.popup().YesNo.show(260, 180, "Sign in to Google+ to see Leaderboards", 1, [this] {
      app_.popup().closeYesNo();
      choiceToggleSignIn();
    });
    return;
  }
  if (!choiceView_) choiceView_ = std::make_unique<NetworkView>(app_);
  // The empty params name no leaderboard, so the view lists the scores of every board it receives.
  choiceView_->show("leaderboards", json::object(), nullptr);
}

}  // namespace tz
