// The two message boxes every screen uses: the information box (closes on a
// tap) and the question box (YES and NO/CANCEL). One of each kind for the
// whole app; both are drawn over every scene and belong to none.
#pragma once

#include <string>

#include "platform/core/overlay_stack.h"
#include "shell/app.h"

namespace tz {

// The boxes of the network guard that every network feature a player starts
// goes through.
inline constexpr const char* kNotConnectedText =
    "It appears that you are\nnot connected to the\nInternet at this time.\nPlease try again later.";
inline constexpr const char* kSimulatorOnlyText =
    "Sorry, this feature is not available on Simulator.";

// The question box's second button.
enum class YesNoKind { No, Cancel };

class Popup {
 public:
  explicit Popup(App& app);

  class OKBox {
   public:
    // A further show while a box is up does nothing.
    void show(float width, float height, const std::string& text, Step onClose = nullptr);
    // A box the player did not open a screen for (a link nothing opened):
    // a scene's back key closes it alone, leaving the scene as it was.
    void showAlone(float width, float height, const std::string& text);
    bool alone() const { return isShowing() && alone_; }
    // Up while its entry is on the overlay stack.
    bool isShowing() const;
    rt::GroupPtr group;
    std::shared_ptr<rt::ImageRect> box;
    std::shared_ptr<rt::Text> text;
    std::shared_ptr<rt::Rect> cover;

   private:
    friend class Popup;
    Popup* p_ = nullptr;
    Step onClose_;
    rt::OverlayStack::Id entry_ = 0;
    bool alone_ = false;
  };

  class YesNoBox {
   public:
    void show(float width, float height, const std::string& text, YesNoKind kind,
              Step onYes = nullptr, Step onNo = nullptr);
    // Transitional, for callers still passing the kind as a number: 1 is
    // "NO", any other value "CANCEL".
    void show(float width, float height, const std::string& text, int kind, Step onYes = nullptr,
              Step onNo = nullptr) {
      show(width, height, text, kind == 1 ? YesNoKind::No : YesNoKind::Cancel, std::move(onYes),
           std::move(onNo));
    }
    bool isShowing() const;
    // The tap blocker's release action: takes the tap, does nothing.
    static bool block() { return true; }
    rt::GroupPtr group;
    std::shared_ptr<rt::Rect> blocker;
    std::shared_ptr<rt::ImageRect> box;
    std::shared_ptr<rt::Text> text;
    rt::ButtonPtr yes, no;
    rt::SheetPtr sheet;

   private:
    friend class Popup;
    Popup* p_ = nullptr;
    rt::OverlayStack::Id entry_ = 0;
  };

  OKBox OK;
  YesNoBox YesNo;

  // Close without running any callback; nothing when the box is not up.
  // The back key over a box runs what its tap (the OK box) or its second
  // button (the question box) runs.
  void closeOK();
  void closeYesNo();

 private:
  // The box image and its text, shared by both kinds; h grows to hold the
  // text and `foot` pixels below it.
  void makeBody(rt::Group& g, float w, float& h, float foot, const std::string& s,
                std::shared_ptr<rt::ImageRect>& box, std::shared_ptr<rt::Text>& text);
  std::shared_ptr<rt::Rect> makeCover(rt::Group& g);
  void tapOK();
  App& app_;
};

}  // namespace tz
