// The frame the more-games and about panels share: a dimmed board in the
// middle of the overlays with an X in its corner and two page arrows, open
// while its overlay entry is on the stack. The panels derive from it and
// add their pages.
#pragma once

#include <string>

#include "shell/app.h"

namespace tz {

// The invisible 100 x 100 button laid over a page's icon.
rt::ButtonLook iconLinkLook();

class PagesPanel {
 public:
  PagesPanel(const PagesPanel&) = delete;
  PagesPanel& operator=(const PagesPanel&) = delete;

  // Up while its entry is on the overlay stack.
  bool isOpen() const;
  // The X: removal, then the close step.
  void close();
  // The back key over the panel (its overlay entry's action): removal, then
  // the back step (the close step when none was given).
  void back();
  // Removes the panel without either step.
  void removePanel();

  // What the player and the tests see.
  int page() const { return page_; }
  rt::GroupPtr group() const { return group_; }
  rt::ButtonPtr nextArrow() const { return next_; }
  rt::ButtonPtr backArrow() const { return back_; }
  rt::ButtonPtr closeButton() const { return close_; }

 protected:
  PagesPanel(App& app, std::string name) : app_(app), name_(std::move(name)) {}
  virtual ~PagesPanel();
  // Makes the frame (an open panel goes first) and keeps the steps; name:
  // the group's name and the buttons' prefix ("name:close", ...).
  void openFrame(float boardAlpha, float nextX, float nextAlpha, Step onClose, Step onBack);
  // Puts the panel on the overlay stack, once its pages are made.
  void pushEntry();
  // Plays the page-turn tap (nothing while sound effects are off).
  void playTap();
  // What a panel drops of its own pages when it is removed.
  virtual void forgetPages() {}

  App& app_;
  int page_ = 0;
  rt::GroupPtr group_;
  rt::ButtonPtr close_, next_, back_;

 private:
  const std::string name_;
  Step onClose_, onBack_;
  rt::OverlayStack::Id overlay_ = 0;
  rt::SoundHandle tap_;
  rt::ObjectPtr closeMark_;
  rt::SheetPtr sheet_;
};

}  // namespace tz
