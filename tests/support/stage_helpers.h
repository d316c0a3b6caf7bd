// What a test reads off a runtime's stage and how it taps it, shared by the
// app fixture and the two-player match fixture.
#pragma once

#include <string>
#include <vector>

#include "platform/backends/headless.h"
#include "platform/core/runtime.h"

namespace tztest {

inline std::vector<std::string> stageTexts(rt::Runtime& rt) {
  std::vector<std::string> out;
  for (const auto& t : rt::visibleTexts(rt.stage())) out.push_back(t.text);
  return out;
}

inline bool stageShows(rt::Runtime& rt, const std::string& s) {
  for (const auto& t : stageTexts(rt))
    if (t == s) return true;
  return false;
}

// A named object anywhere on the stage, front first.
inline rt::ObjectPtr findOnStage(rt::Runtime& rt, const std::string& name) {
  rt::ObjectPtr found;
  rt::forEachFrontToBack(rt.stage().root(), [&](rt::DisplayObject& o) {
    if (!found && o.name == name && !o.removed()) found = o.self();
    return found == nullptr;
  });
  return found;
}

// A tap (began + ended) at a content point.
inline bool tapStageAt(rt::Runtime& rt, float x, float y) {
  bool a = rt.touch("began", x, y);
  bool b = rt.touch("ended", x, y);
  rt.runPosted();
  return a || b;
}

}  // namespace tztest
