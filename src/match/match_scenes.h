// The match lobbies and the Game Center boards menu: the scenes "matchGC"
// (turn-based matches), "menu_gc" (leaderboards and achievements) and
// "matchGPGS" (real-time rooms). Each returns to "menu"; the lobbies hand a
// chosen match to the scene "game" through myMatch.
//
// myMatch.extra keys the lobbies fill for the game scene:
//   turn-based: "matchID", "status"
//   real-time:  "firstName", "roomID", "opID", "isHost"
#pragma once

#include <string>

#include "match/network_views.h"
#include "shell/app.h"

namespace tz {

// The first name of an alias: the text before its first blank. An alias
// without a blank, or one that starts with a blank, stands as a whole name
// (cleaned), so the handshake and the vs screen always have one.
std::string firstNameOf(const std::string& alias);

// The Game Center twins.
class GCScene : public rt::Scene {
 public:
  GCScene(App& app, bool lobby) : app_(app), lobby_(lobby) {}
  void create(rt::Group& view) override;
  void enter() override;
  void exit() override;

  // Steps (the buttons' actions).
  void hideButtons();  // SIGN IN
  void showAgain();    // CANCEL
  void alreadySignedIn();
  void initGCUser();
  void initCallback(const rt::ServiceEvent& e);
  void close();  // "menu" in the lobby, "back" in the boards menu
  void startMatch();
  void checkMatch();
  void onMatchChosen(const rt::ServiceEvent& e);
  void game();
  void showLeaderboards();
  void showAchievements();

  bool gcMenuOn = false;
  NetworkView& views() { return views_; }

 private:
  enum class Layout { SignedOut, Connecting, SignedIn };
  void layout(Layout l);
  bool signedInWithPlayer() const;
  void notSignedIn();
  App& app_;
  bool lobby_;
  Layout layout_ = Layout::SignedOut;
  rt::Group* view_ = nullptr;
  rt::ButtonPtr first_, second_, signIn_, close_;
  std::shared_ptr<rt::Sprite> closeIcon_;
  std::shared_ptr<rt::Text> connecting_;
  rt::SheetPtr rectSheet_, circleSheet_;
  bool closeActive_ = true;
  bool leaving_ = false;
  int keyListener_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  NetworkView views_{app_};
};

// The Google Play lobby.
class GPGSScene : public rt::Scene {
 public:
  explicit GPGSScene(App& app) : app_(app) {}
  void create(rt::Group& view) override;
  void enter() override;
  void exit() override;

  void refreshSignIn();
  void toggleSignIn();
  void loadPlayer();
  void startMatch();
  void showInvitations();
  void roomRequestListener(const rt::ServiceEvent& e, const std::string& request);
  void waitingRoomListener(const rt::ServiceEvent& e);
  void game();
  void menu();
  void leaveCurrentRoom();
  void showWaitPanel();
  void hideWaitPanel();
  bool onKeyEvent(const rt::KeyEvent& e);

  bool popupOn = false;
  NetworkView& views() { return views_; }

 private:
  // Lobby state that lasts for the run (kept in myMatch.extra).
  std::string currentRoomID() const;
  void setCurrentRoomID(const std::string& id);
  bool viewCancelled() const;
  void setViewCancelled(bool on);
  void setLabel(const std::string& s);
  void askSignIn(const std::string& text);
  void handOver(const std::string& roomID, const std::string& opID);
  App& app_;
  rt::Group* view_ = nullptr;
  rt::GroupPtr content_, waitPanel_;
  rt::ButtonPtr start_, invitations_, signIn_, close_;
  rt::SheetPtr rectSheet_, googleSheet_;
  int keyListener_ = 0;
  bool leaving_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  NetworkView views_{app_};
};

// Scenes "matchGC", "matchGPGS" and "menu_gc".
void registerMatchScenes(App& app);

}  // namespace tz
