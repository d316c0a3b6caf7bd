// A button: up and pressed images (files or sheet frames), a label, and a
// release action that can be replaced. It keeps the touch that began on it
// and fires only when that touch ends on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/display.h"

namespace rt {

struct ButtonLook {
  // Either two files drawn at width x height...
  std::string upFile, overFile;
  // ...or two frames of a sheet.
  SheetPtr sheet;
  int upFrame = 1, overFrame = 2;
  float width = 0, height = 0;
  // Label
  std::string label;
  std::string font;
  float fontSize = 12;
  Color labelColor = {1, 1, 1, 1};
  Color labelOverColor = {1, 1, 1, 1};
  bool emboss = false;
};

// Two frames of a sheet drawn at w x h, without a label.
ButtonLook sheetLook(SheetPtr sheet, float w, float h, int upFrame = 1, int overFrame = 2);

class Button : public Group {
 public:
  explicit Button(const ButtonLook& look);
  std::function<void(Button&)> onRelease;  // replaceable at any time
  std::function<void(Button&)> onPress;    // optional
  void setLabel(const std::string& s);
  std::string label() const;
  bool pressed() const { return pressed_; }
  // Drawn faces, exposed for tests and for swapping frames at run time.
  ObjectPtr upFace() const { return up_; }
  ObjectPtr overFace() const { return over_; }
  std::shared_ptr<Text> labelText() const { return label_; }
  bool hitsPoint(Point content) const override;
  float width() const override { return w_; }
  float height() const override { return h_; }

 private:
  bool handle(TouchEvent& e);
  void showPressed(bool on);
  ObjectPtr up_, over_;
  std::shared_ptr<Text> label_;
  Color labelColor_, labelOverColor_;
  float w_, h_;
  bool pressed_ = false;
  bool tracking_ = false;
};
using ButtonPtr = std::shared_ptr<Button>;

// Builds a button centred at (x, y) in parent.
ButtonPtr newButton(Group* parent, const ButtonLook& look, float x, float y,
                    std::function<void(Button&)> onRelease = nullptr);

}  // namespace rt
