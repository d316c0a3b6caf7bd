// Score effects. The popups are plain texts driven by tweens on the scene's
// owner, so leaving the scene cancels them with everything else.
#include "game/score_fx.h"

#include <algorithm>
#include <cmath>

#include "game/game_visit.h"
#include "game/game_events.h"
#include "game/combo.h"
#include "game/show_award.h"
#include "game/solo_game.h"
#include "shell/app.h"

#include <string>

namespace tz {

ScoreFx::ScoreFx(GameVisit& visit) : GamePart(visit) {
  g.events.wordAccepted.on(OnWordAccepted::ScoreFx, [this](const WordAccepted& a) {
    showWord(a.word, a.coins, a.gemCoins);
    showCoins(a.coins);
  });
}

rt::Group* ScoreFx::popupParent() {
  return g.localGroup.group ? g.localGroup.group.get() : &app.rt.stage().overlays();
}

// The big word and bonus figures share one look.
TextPtr ScoreFx::bigFigure(rt::Group* parent, const std::string& s) {
  auto t = rt::newText(parent, s, g.screen.W / 2 - 30, g.screen.H / 2 + 15, app.myFont.name[3],
                       float(app.myFont.size + 150));
  t->align = rt::TextAlign::Center;
  t->color = rt::Color::rgb(0.55f, 0.85f, 1);
  t->gradientBottom = rt::Color::rgb(0.05f, 0.3f, 0.9f);
  t->xScale = t->yScale = 0.25f;
  t->name = "wordBurst";  // swells over the whole board as it fades
  // A long word or figure swells only as far as the screen is wide, and
  // stays between its edges.
  const float W = g.screen.W, margin = 6;
  const float w = t->width();
  fullScale_ = w > 0 ? std::min(1.f, (W - 2 * margin) / w) : 1.f;
  const float half = w * fullScale_ / 2;
  t->x = std::clamp(float(t->x), margin + half, W - margin - half);
  return t;
}

namespace {

rt::Tween grow(int64_t ms, float scale, std::optional<float> alpha,
               std::function<void(rt::DisplayObject&)> done = nullptr) {
  rt::Tween t;
  t.time = ms;
  t.xScale = scale;
  t.yScale = scale;
  t.alpha = alpha;
  t.onComplete = std::move(done);
  return t;
}

}  // namespace

// One popup fewer on screen: the message line comes back with the last one.
void ScoreFx::popupGone(bool restoreMessage) {
  if (showWordCount > 0) --showWordCount;
  if (restoreMessage && showWordCount == 0 && g.gfx.messageGroup)
    g.gfx.messageGroup->alpha = 1;
  // Parked behind earlier steps while the extend screen is up.
  g.soloGame.runOrPark([this] { popupFollowOn(); });
}

void ScoreFx::popupFollowOn() {
  if (g.showAward.pending() == PendingAward::LetterBonus && g.combo.noMore) {
    g.showAward.letterbonus();
  } else {
    g.btn.menu.isActive = true;
  }
}

void ScoreFx::showCoins(int64_t n) {
  app.rt.particles().start(n < 200 ? "COIN_1" : n < 1000 ? "COIN_2" : "COIN_3");
}

void ScoreFx::hideUnderScreen() {
  for (const char* e : {"COIN_1", "COIN_2", "COIN_3"}) app.rt.particles().clear(e);
  if (group) group->isVisible = false;
}

void ScoreFx::showWord(const std::string& word, int64_t points, int64_t bonus) {
  g.btn.menu.isActive = false;
  if (g.gfx.messageGroup) g.gfx.messageGroup->alpha = 0;
  ++showWordCount;
  rt::GroupPtr grp = rt::newGroup(popupParent());
  grp->name = "wordPopup";
  group = grp;

  TextPtr wordFig = bigFigure(grp.get(), word);
  const float wordScale = fullScale_;
  TextPtr bonusFig;
  float bonusScale = 1;
  if (bonus > 0) {
    bonusFig = bigFigure(grp.get(), "+" + std::to_string(bonus));
    bonusScale = fullScale_;
    bonusFig->isVisible = false;
  }
  tween(wordFig, grow(600, wordScale, 0.5f, [this, wordFig, bonusFig, bonusScale](rt::DisplayObject&) {
          wordFig->isVisible = false;
          if (!bonusFig) return;
          bonusFig->isVisible = true;
          bonusFig->alpha = 1;
          tween(bonusFig, grow(600, bonusScale, 0.5f,
                               [bonusFig](rt::DisplayObject&) { bonusFig->isVisible = false; }));
        }));

  auto line = rt::newText(grp.get(), "+" + std::to_string(points) + " coins", 0,
                          g.screen.H / 2 - 113, app.myFont.name[3], float(app.myFont.size + 10));
  line->align = rt::TextAlign::Center;
  line->color = rt::Color::rgb(1, 0.78f, 0);
  // It slides in from beside the word-count dots, fading in, so it never
  // runs over them nor past the screen's left edge.
  float from = 4;
  if (const auto& five = g.gfx.wordCount[5]) from = five->x + five->width() * std::fabs(five->xScale) / 2 + 8;
  line->x = from + line->width() / 2;
  line->alpha = 0;
  rt::Tween slide;
  slide.time = 1000;
  slide.x = g.screen.W / 2;
  slide.alpha = 1;
  // Slide in, swell, shrink away, then the popup's end step.
  slide.onComplete = [this, grp, line](rt::DisplayObject&) {
    tween(line, grow(300, 2, std::nullopt, [this, grp, line](rt::DisplayObject&) {
            tween(line, grow(150, 0.01f, std::nullopt, [this, grp](rt::DisplayObject&) {
                    grp->removeSelf();
                    if (group == grp) group = nullptr;
                    popupGone(true);
                  }));
          }));
  };
  tween(line, slide);
}

void ScoreFx::showBonus(int64_t n) {
  g.btn.menu.isActive = false;
  ++showWordCount;
  TextPtr fig = bigFigure(popupParent(), "+" + std::to_string(n));
  fig->name = "bonusPopup";
  fig->alpha = 0;
  tween(fig, grow(600, fullScale_, 1.f, [this, fig](rt::DisplayObject&) {
          fig->removeSelf();
          popupGone(false);
        }));
}

void ScoreFx::pcCreate() {
  rt::Particles& p = app.rt.particles();
  const float cx = g.screen.W / 2, cy = g.screen.H / 2;
  const ParticleLooks& s = g.particleLooks;

  p.createType("CoinScatter", s.scatter);
  p.createEmitter("COIN_1", cx, cy - 30, 0, false);
  p.createEmitter("COIN_2", cx, cy - 30, 0, false);
  p.createEmitter("COIN_3", cx, cy - 30, 0, false);
  p.attach("COIN_1", "CoinScatter", 10, 500);
  p.attach("COIN_2", "CoinScatter", 20, 750);
  p.attach("COIN_3", "CoinScatter", 40, 1500);

  p.createType("CoinSpray", s.spray);
  p.createEmitter("CHEST_1", cx, cy - 25, -30, false);
  p.createEmitter("CHEST_2", cx, cy - 25, -30, false);
  p.createEmitter("CHEST_3", cx, cy, -30, false);
  p.attach("CHEST_1", "CoinSpray", 8, 1000);
  p.attach("CHEST_2", "CoinSpray", 16, 1000);
  p.attach("CHEST_3", "CoinSpray", 16, 1000);

  p.createType("boostScatter", s.boost);
  // Low enough on the board that the badges' highest rise stays under the
  // message line and its coins.
  p.createEmitter("BOOST", cx, cy + 15, 0, false);
  p.attach("BOOST", "boostScatter", 20, 500);

  // The twinkles sit on the tiles where the board lies (it never moves).
  p.createType("Twinkle", s.twinkle);
  const float bx = cx - 234, by = cy - 95;
  for (int i = 1; i <= kTileCount; ++i)
    p.createEmitter("STAR_" + std::to_string(i), bx + tileCenterX(i), by + tileCenterY(i), 0, true);
  for (int i = 1; i <= kTileCount; ++i) p.attach("STAR_" + std::to_string(i), "Twinkle", 38, 1000);

  for (int j = 1; j <= 4; ++j) p.createType("Explosion" + std::to_string(j), s.explosion[j]);
  const float ex[6] = {0, -110, -55, 0, 55, 110};  // over the end screen's stars
  for (int k = 1; k <= 5; ++k)
    for (int j = 1; j <= 4; ++j)
      p.createEmitter("EXPLODE_" + std::to_string(k) + "_" + std::to_string(j), cx + ex[k],
                      cy - 80, 0, false);
  for (int k = 1; k <= 5; ++k)
    for (int j = 1; j <= 4; ++j)
      p.attach("EXPLODE_" + std::to_string(k) + "_" + std::to_string(j),
               "Explosion" + std::to_string(j), 50, 200);
}

}  // namespace tz
