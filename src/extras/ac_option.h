// The settings scene "acOption": the sound switch, the more-games and about
// panels, feedback mail, restore of earlier purchases and two web links.
// The player record is saved on leaving only when the switch was used.
#pragma once

#include <memory>
#include <string>

#include "extras/scenes.h"
#include "shell/app.h"

namespace tz {

class AcOption : public rt::Scene {
 public:
  AcOption(App& app, std::shared_ptr<ExtrasPanels> panels);
  ~AcOption() override;
  void create(rt::Group& view) override;
  void enter() override;
  void exit() override;
  void destroy() override;

  // The controls' actions (each acts only while its button is active).
  void toggleSound();
  void showMoreGames();
  void showAbout();
  void feedback();
  void askRestore();
  void restoreNow();
  void openPrivacy();
  void openMakerSite();
  void closeScene();
  // The back key: every panel and box closes and the scene is left.
  void backToMenu();
  bool onKeyEvent(const rt::KeyEvent& e);
  // The lock while a panel is up.
  void lockScene();
  void unlockScene();

  bool hasChanged = false;
  enum class SoundState { SoundOn, MusicOff, SoundOff };
  SoundState soundState() const;
  const IconControl& soundSwitch() const { return sound_; }
  rt::GroupPtr content() const { return content_; }
  bool hasRestore() const { return static_cast<bool>(restore_.button); }

 private:
  void showSoundState();
  bool openLink(const std::string& url);
  void leave();
  App& app_;
  std::shared_ptr<ExtrasPanels> panels_;
  rt::GroupPtr content_;
  IconControl sound_, games_, feedback_, about_, close_, maker_, restore_, privacy_;
  int keyListener_ = 0;
  AloneBoxKey aloneBox_;
  bool leaving_ = false;
};

}  // namespace tz
