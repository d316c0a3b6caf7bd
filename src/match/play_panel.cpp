// The Google Play panel (stats.choice): the network's achievements and
// leaderboards views, the sign-in toggle, and a posting when it opens.
#include "match/match_record.h"
#include "match/network_views.h"
#include "match/play_panel.h"
#include "match/posting.h"
#include "shell/popup.h"

namespace tz {

PlayPanel::PlayPanel(App& app, Posting& posting) : app_(app), posting_(posting) {}
PlayPanel::~PlayPanel() = default;

void PlayPanel::choice(int64_t /*payout*/, Step onClose) {
  removeChoice();
  choiceOpen = true;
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
  rt::ButtonLook cl;
  cl.sheet = google;
  cl.upFrame = 1;
  cl.overFrame = 2;
  cl.width = cl.height = 60;
  auto closeB = rt::newButton(choiceGroup_.get(), cl, cx + 140, cy - 100, [this](rt::Button&) { closeChoice(); });
  closeB->name = "choice:close";
  auto x = rt::newSprite(choiceGroup_.get(), google);
  x->setSize(60, 60);
  x->setFrame(3);
  x->x = cx + 140;
  x->y = cy - 100;
  auto button = [&](const std::string& label, int icon, float y, std::function<void()> action) {
    rt::ButtonLook look;
    look.sheet = rect;
    look.width = 200;
    look.height = 60;
    look.label = label;
    look.font = app_.myFont.name[1];
    look.fontSize = float(app_.myFont.size + 8);
    look.emboss = true;
    auto b = rt::newButton(choiceGroup_.get(), look, cx + 10, y, [action](rt::Button&) { action(); });
    b->name = "choice:" + label;
    b->alpha = 0.85f;
    if (auto l = b->labelText()) l->x += 14;
    auto ic = rt::newSprite(choiceGroup_.get(), google);
    ic->setSize(28, 28);
    ic->setFrame(icon);
    ic->x = cx + 10 - 84;
    ic->y = y;
    return b;
  };
  button("ACHIEVEMENT", 7, cy - 65, [this] { choiceAchievements(); });
  button("LEADERBOARD", 6, cy, [this] { choiceLeaderboards(); });
  choiceSignIn_ = button("SIGN IN", 5, cy + 65, [this] { choiceToggleSignIn(); });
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
  if (!choiceOpen) return;
  Step s = std::move(choiceClose_);
  choiceClose_ = nullptr;
  if (s) s();
  removeChoice();
}

void PlayPanel::removeChoice() {
  if (choiceView_) choiceView_->close();
  app_.rt.stage().overlayStack().pop(choiceEntry_);
  choiceEntry_ = 0;
  if (choiceGroup_) choiceGroup_->removeSelf();
  choiceGroup_.reset();
  choiceSignIn_.reset();
  choiceOpen = false;
  choiceClose_ = nullptr;
}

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
    if (e.data.is_object() && e.data.contains("playerID") && e.data["playerID"].is_string()) {
      app_.myMatch.userID = e.data["playerID"].get<std::string>();
      app_.myMatch.userAlias = cleanName(e.data.value("alias", std::string()));
      app_.GNInit = true;
      if (choiceSignIn_) choiceSignIn_->setLabel("SIGN OUT");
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
    app_.popup().YesNo.show(260, 180, "Sign in to Google+ to see Achievements.", 1, [this] {
      app_.popup().closeYesNo();
      choiceToggleSignIn();
    });
    return;
  }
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
  choiceView_->show("leaderboards", json::object(), nullptr);
}

}  // namespace tz
