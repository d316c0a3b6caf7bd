#include "headless.h"

#include <filesystem>

#include "display.h"
#include "stage.h"

namespace rt {

std::shared_ptr<SoundData> NullAudioSink::load(const std::string& fullPath, bool /*stream*/) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fullPath, ec)) return nullptr;
  auto d = std::make_shared<SoundData>();
  d->path = fullPath;
  return d;
}

namespace {

void collectTexts(const DisplayObject& o, float parentAlpha, std::vector<VisibleText>& out) {
  if (!o.isVisible) return;
  float alpha = parentAlpha * o.alpha;
  if (alpha <= 0) return;
  if (auto* g = dynamic_cast<const Group*>(&o)) {
    for (const ObjectPtr& c : g->children())
      if (c) collectTexts(*c, alpha, out);
    return;
  }
  if (o.kind() != ObjectKind::Text) return;
  const auto& t = static_cast<const Text&>(o);
  if (t.text().empty()) return;  // draws nothing
  Point p = t.localToContent({t.anchorX * t.width(), t.anchorY * t.height()});
  out.push_back({t.text(), p.x, p.y});
}

}  // namespace

std::vector<VisibleText> visibleTexts(Stage& stage) {
  std::vector<VisibleText> out;
  collectTexts(stage.root(), 1.0f, out);
  return out;
}

}  // namespace rt
