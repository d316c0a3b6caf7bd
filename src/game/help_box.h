// The small help box (one at a time), closed by a tap anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/game_part.h"

namespace tz {

using Step = std::function<void()>;

class HelpBox : public GamePart {
 public:
  using GamePart::GamePart;
  // Builds the box and returns its group; a second show replaces the first.
  // The back key closes it, or runs `onBack` when given.
  rt::GroupPtr show(float width, float height, const std::string& text, Step onBack = nullptr);
  void close();
  void leave() override { close(); }

  // Open while its entry is on the overlay stack.
  bool isShowing() const;
  rt::GroupPtr group;
  rt::ButtonPtr button;
  TextPtr text;
  ImagePtr image;

 private:
  uint64_t entry_ = 0;
};

}  // namespace tz
