// The display configuration: a 480 x 320 content area, 568 x 320 on a tall
// iPhone, letterboxed into the window.
#pragma once

#include <string>

namespace tz {

struct DisplayConfig {
  float contentWidth = 480, contentHeight = 320;
  bool iPhone5 = false;
};

// A model text beginning with "iP" but not "iPad", on a display more than
// 960 pixels high.
bool isTallIPhone(const std::string& model, int pixelHeight);
DisplayConfig displayConfig(const std::string& model, int pixelHeight);

}  // namespace tz
