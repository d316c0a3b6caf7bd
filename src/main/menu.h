// The main menu: the hub scene "menu", its one-time loading in a run, its
// buttons and icon row, the Google sign-in panel, the stats sub-menu, the
// invitations, the exit question and the Android keys.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"

namespace tz {

class Menu {
 public:
  explicit Menu(App& app) : app_(app) {}

  // The scene object the scene manager builds on every visit.
  std::unique_ptr<rt::Scene> makeScene();

  // First load in a run: word list, sounds, save, advert start.
  void firstLoad();
  void loadDictionary();
  void loadSounds();

  // menuActions
  void game();
  void matchmenu();
  void setting();
  void store();
  void gamecenter();
  void more();
  void quitGame();

  void openGameCenter();
  void shareBySMS();
  void shareByMail();
  void showStats();
  void showMenuButtons();
  void hideMenuButtons();
  void signIn();
  void closeSignIn();
  // Returns true when the key is taken (the device does not act on it).
  bool onKeyEvent(const rt::KeyEvent& event);

  // The sign-in welcome panel ("friend"), a group of its own over the menu.
  struct FriendPanel {
    rt::GroupPtr group;
    std::shared_ptr<rt::ImageRect> back;
    bool isActive = false;  // friend.back.isActive
    rt::ButtonPtr signInButton, skipButton;
  };
  FriendPanel friendPanel;

  // The Google stats sub-menu.
  rt::GroupPtr statsSubMenu;
  // Up while its entry is on the overlay stack.
  bool statsMenuOpen() const;
  Step statsMenuClose;

  // The scene's objects while the menu is built (empty otherwise).
  rt::GroupPtr view;
  std::vector<rt::ButtonPtr> mainButtons;              // positions 1..4 at [0..3]
  std::map<std::string, rt::ButtonPtr> iconButtons;    // "quit"/"gamecenter", "mail", ...
  std::map<std::string, rt::ObjectPtr> iconImages;
  bool inScene() const { return scene_ != nullptr; }

 private:
  friend class MenuScene;
  void create(rt::Scene& scene, rt::Group& view);
  void enter();
  void exit();
  void buildButtons(rt::Group& view);
  void buildFriend();
  void buildStatsSubMenu();
  void removeStatsSubMenu();
  void hideFriend();
  bool signInPanelDue() const;
  void notConnectedBox();
  // The network guard of the invitations: false (with its box shown) when
  // they can't be sent.
  bool readyForSharing();
  void changeScene(const std::string& name);

  App& app_;
  rt::Scene* scene_ = nullptr;
  int keyListener_ = 0;
  int exitAlert_ = 0;
  uint64_t friendEntry_ = 0, statsMenuEntry_ = 0;  // their entries on the overlay stack
  rt::SheetPtr rectSheet_, menuSheet_, googleSheet_;
};

}  // namespace tz
