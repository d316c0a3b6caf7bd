// The tutorial overlay: a fairy, a speech bubble and six pages; pages 2 to 5
// demonstrate one word each on a small board of six tiles, which the player
// then traces too. It draws over whichever scene opened it, on the stage's
// overlay stack: taps reach its buttons and its board only, and the back key
// over it does what its host asked for.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "shell/app.h"

namespace tz {

class Tips {
 public:
  explicit Tips(App& app) : app_(app) {}
  ~Tips();
  Tips(const Tips&) = delete;
  Tips& operator=(const Tips&) = delete;

  // Opens the tutorial on page 1; its X removes it and runs onClose. The back
  // key over it removes it and runs onBack, or onClose when no onBack is given.
  void showNow(Step onClose, Step onBack = nullptr);
  // The X: removal, then onClose (only while the X is active).
  void close();
  // The back key over the tutorial (its overlay entry's action).
  void back();
  // Removes the tutorial without onClose; clears every particle effect of
  // the app and stops the particle update. Nothing when it is closed.
  void removeTips();
  // Open while its entry is on the overlay stack.
  bool isOpen() const;

  // The arrows' actions (what a tap on an active arrow does).
  void onNextTip();
  void onBackTip();

  // One tile of the tutorial board.
  struct Tile {
    std::shared_ptr<rt::Sprite> tile, gem, letter;
    std::shared_ptr<rt::Rect> diamond;  // invisible touch target
    int num = 0;
    std::string letterText;  // its letter as one capital
    bool isSelected = false;
    bool isOuter = false;
    bool listens = false;  // the word-tile listener is on it
  };
  struct Control {
    rt::ButtonPtr button;
    bool isActive = false;
  };

  // What the player and the tests see.
  int page() const { return page_; }
  const std::string& tipWord() const { return tipWord_; }
  const std::string& tipSpelled() const { return tipSpelled_; }
  int lastTile() const { return lastTile_; }
  bool dragSoundOn() const { return dragOn_; }
  const Tile& tile(int n) const { return tiles_[n]; }  // 1..6
  const Control& closeTip() const { return closeTip_; }
  const Control& nextTip() const { return nextTip_; }
  const Control& backTip() const { return backTip_; }
  rt::GroupPtr group() const { return root_; }
  rt::GroupPtr boardGroup() const { return board_; }
  rt::ObjectPtr finger() const { return finger_; }
  std::shared_ptr<rt::Text> bubbleText() const { return text_; }
  std::shared_ptr<rt::Text> secondLine() const { return line2_; }
  rt::ObjectPtr welcome() const { return welcome_; }
  rt::GroupPtr chestGroup() const { return chest_; }
  rt::ObjectPtr fairy() const { return fairy_; }
  rt::ObjectPtr bubble() const { return bubble_; }
  const std::vector<std::shared_ptr<rt::Rect>>& bumpers() const { return bumpers_; }

 private:
  void createTips();
  void createTiles();
  void createBumpers();
  void createControls();
  void createBubble();
  void createChest();
  void createEffects();
  void setupPage(int p);
  void setBubble(int p);
  void popTiles();
  void playDemo();
  void demoMove(size_t move);
  void lightTile(int n);
  void showTipButtons();
  void hideTipButtons();
  void setButtonsActive(bool on);
  void clearPage();
  void newPageSteps();

  // Tracing.
  bool onTileTouch(rt::TouchEvent& e);
  bool onOuterTouch(rt::TouchEvent& e);
  void endTrace();
  void stopTwinkles();
  void wordDone();
  void pulseNext();

  void play(const char* handle);
  rt::TimerId after(int64_t ms, std::function<void()> fn, rt::OwnerId owner);
  void tween(const rt::ObjectPtr& o, rt::Tween t, rt::OwnerId owner);

  App& app_;
  Step onClose_, onBack_;
  rt::OverlayStack::Id overlay_ = 0;
  int page_ = 1;
  std::string tipWord_;
  std::string tipSpelled_;
  int lastTile_ = 0;
  bool dragOn_ = false;
  int dragChannel_ = 0;
  // Steps of the page shown (pop-in, demonstration) and of a finished
  // word's effects: a page turn or the removal cancels both.
  rt::OwnerId pageOwner_ = 0, effectOwner_ = 0;
  bool demoDone_ = false;      // the page's demonstration is over
  bool effectsOn_ = false;     // a finished word's effects still run
  std::map<std::string, rt::SoundHandle> sounds_;

  rt::GroupPtr root_, board_, chest_, fx_;
  rt::ObjectPtr panel_, welcome_, fairy_, finger_;
  std::shared_ptr<rt::Sprite> bubble_, closeGlyph_;
  std::shared_ptr<rt::Text> text_, line2_;
  std::array<Tile, 7> tiles_;
  std::vector<std::shared_ptr<rt::Rect>> bumpers_;
  Control closeTip_, nextTip_, backTip_;
  rt::SheetPtr btnSheet_, bubbleSheet_, tileSheet_, gemSheet_, letterSheet_;
};

// Scenes "acOption" and "more" (defined in extras/scenes.cpp).
void registerExtrasScenes(App& app);

}  // namespace tz
