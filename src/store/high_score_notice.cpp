/*
 * Shows the notice as a group on the overlay layer, fires five timed bursts over it and takes it
 * all down again. show() puts the state of one notice in a shared record; the timers and the OK
 * button hold only weak references to it and check that it is still the current one before acting.
 * The burst timers belong to an owner made for that notice, so close() can cancel them together.
 * OK, the back key, the overlay stack's dismissal and a change of scene all end in close(), and
 * only the first two go on to a step of the caller's.
 */
#include "store/high_score_notice.h"

#include <random>
#include <string>

#include "store/purchase_requests.h"

namespace tz {

namespace fireworks {

rt::ParticleProps starsAndSmoke() {
  rt::ParticleProps p;
  p.image = "PNG/fireStars.png";
  p.w = p.h = 128;
  p.speed = 10;
  p.speedVariation = 10;
  p.directionSpread = 360;
  p.alphaStart = 0;
  p.alphaVariation = 0.25f;
  p.fadeInSpeed = 2;
  p.fadeOutSpeed = 0.75f;
  p.fadeOutDelayMs = 500;
  p.scaleStart = 0.45f;
  p.scaleVariation = 0.15f;
  p.scaleInSpeed = 0.1f;
  p.weight = 0.01f;
  p.randomRotation = true;
  p.rotationStart = 360;
  p.lifeMs = 4000;
  // Colour parts run from 0 to 1 here, so a fall of 100 on the 255 scale is about -0.39; the
  // fourth part stays 0, leaving alpha to the fade settings.
  const float fall = -100.f / 255.f;
  p.colorChange = {fall, fall, fall, 0};
  return p;
}

rt::ParticleProps explosion() {
  rt::ParticleProps p;
  p.image = "PNG/fireExplode.png";
  p.w = p.h = 64;
  p.speed = 65;
  p.speedVariation = 65;
  p.speedChange = -1.f / 65.f;  // loses 1 point a second of its speed
  p.directionSpread = 330;      // centred on straight up: none falls straight down
  p.alphaStart = 0;
  p.alphaVariation = 0.25f;
  p.fadeInSpeed = 2;
  p.fadeOutSpeed = 0.85f;
  p.fadeOutDelayMs = 500;
  p.scaleStart = 0.01f;
  p.scaleVariation = 0.2f;
  p.scaleInSpeed = 0.5f;
  p.alignToMotion = true;
  p.randomRotation = true;
  p.rotationStart = 360;
  p.lifeMs = 4000;
  const float fall = -100.f / 255.f;
  p.colorChange = {fall, fall, fall, 0};
  return p;
}

// Colours come from a generator of the notice's own, so the fireworks never
// shift the game's random sequence (the next deal follows the notice).
rt::Color brightColor(std::minstd_rand& eng) {
  std::uniform_real_distribution<float> d(0.f, 1.f);
  // Gives 128/255 to 256/255: a draw of 0 is about 0.50, one of 0.5 about 0.75. The top of the
  // range passes 1 slightly, hence the min() below.
  auto part = [&] { return (128.f + d(eng) * 128.f) / 255.f; };
  // Separate declarations fix the drawing order as r, g, b; as arguments of one call the order
  // would be unspecified.
  const float r = part(), g = part(), b = part();
  return rt::Color::rgb(std::min(r, 1.f), std::min(g, 1.f), std::min(b, 1.f));
}

std::string emitterName(int k) { return "Fireworks" + std::to_string(k); }

}  // namespace fireworks

using namespace fireworks;

void HighScoreNotice::show(int64_t score, Step onOK, Step onBack) {
  App& app = app_;
  // A notice still up is removed without running either of its steps.
  if (notice_) close();
  auto n = std::make_shared<Shown>();
  notice_ = n;
  n->onOK = std::move(onOK);
  n->owner = app.rt.newOwner();
  const rt::Scene* over = app.rt.scenes().currentScene();
  n->sceneOwner = over ? over->owner() : 0;

  rt::Stage& st = app.rt.stage();
  n->sheet = rt::newImageSheet("PNG/btnBlue120x40.png", 120, 40, 2, 120, 80);
  n->group = rt::newGroup(&st.overlays());
  n->group->name = "high score notice";
  n->group->toFront();
  buildMessage(*n, score);
  addOK(n);
  // The sound setting is read once, here; with it off, or the sound not loaded, the handle stays
  // unset and the bursts are silent.
  if (app.data.SFX) {
    auto it = app.sceneState.sounds.find("fireworksAudio");
    if (it != app.sceneState.sounds.end()) n->sound = it->second;
  }
  placeFireworks(*n);

  n->entry = app.rt.stage().overlayStack().push({.name = "high score notice",
                                                 .back =
                                                     [this, onBack = std::move(onBack)] {
                                                       close();
                                                       runStep(onBack);
                                                     },
                                                 .view = n->group,
                                                 .dismiss = [this] { close(); }});
  std::weak_ptr<Shown> weak = n;
  // The first burst runs at once, inside show(), so the sound and the emitters must be in place by
  // now. The others follow after 100, 400, 650 and 1000 ms.
  burst(weak, 1);
  for (int k = 2; k <= 5; ++k) app.rt.after(kBurstAt[k], [this, weak, k] { burst(weak, k); }, n->owner);
}

// The touch catcher, the box with its ribbon, the title and the score.
void HighScoreNotice::buildMessage(Shown& n, int64_t score) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  const std::string f3 = app_.myFont.name[3];
  const int base = app_.myFont.size;
  // Nothing beneath takes a touch while the notice is up.
  auto catcher = rt::newHitRect(n.group.get(), cx, cy, std::max(480.f, st.contentWidth()),
                                std::max(360.f, st.contentHeight()));
  catcher->setTouchListener([](rt::TouchEvent&) { return true; });

  auto box = rt::newImageRect(n.group.get(), "PNG/darkblue400x290.png", 360, 260);
  box->x = cx;
  box->y = cy;
  box->alpha = 0.5f;
  auto ribbon = rt::newImageRect(n.group.get(), "PNG/ribbon.png", 110, 160);
  ribbon->x = cx - 115;
  ribbon->y = cy - 15;
  auto title = rt::newText(n.group.get(), "Congratulations!", cx + 50, cy - 90, f3, float(base + 14));
  title->name = "notice title";
  auto message = rt::newText(n.group.get(),
                             "You made a new high\nscore of " + formatCommas(score) + "!", cx - 50,
                             cy - 62, f3, float(base + 10));
  // Anchored at its top left corner, the text starts at cx - 50, clear of the ribbon, whose right
  // edge is cx - 115 + 55 = cx - 60.
  message->anchorX = 0;
  message->anchorY = 0;
  message->setWrapBox(280, 200);
  message->name = "notice message";
}

// OK answers only once the last burst has fired.
void HighScoreNotice::addOK(const std::shared_ptr<Shown>& n) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  rt::ButtonLook look = rt::sheetLook(n->sheet, 120, 40);
  // The record owns the button, so a shared pointer in the button's callback would make a cycle
  // and keep both alive.
  std::weak_ptr<Shown> weak = n;
  n->ok = rt::newButton(n->group.get(), look, cx, cy + 75, [this, weak](rt::Button&) {
    auto notice = weak.lock();
    if (!notice || notice != notice_ || !notice->okActive) return;
    // The step is copied out before close(), and runs after it, so it finds no notice open and may
    // show another.
    Step next = notice->onOK;
    close();
    runStep(next);
  });
  n->ok->alpha = 0.6f;
  n->ok->name = "notice ok";
  n->okLabel = rt::newText(n->group.get(), "OK", cx, cy + 75, app_.myFont.name[3],
                           float(app_.myFont.size + 6));
}

// Five emitters around the centre, over the notice in its own group.
void HighScoreNotice::placeFireworks(Shown& n) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  rt::Particles& parts = app_.rt.particles();
  // The types outlive a single notice in the particle system, so they are created only when
  // absent.
  if (!parts.hasType("StarsAndSmoke")) parts.createType("StarsAndSmoke", starsAndSmoke());
  if (!parts.hasType("Explosion")) parts.createType("Explosion", explosion());
  for (int k = 1; k <= 5; ++k) {
    const std::string name = emitterName(k);
    parts.createEmitter(name, cx + kBursts[k].dx, cy + kBursts[k].dy, 0, false, n.group.get(), true);
    parts.attach(name, "StarsAndSmoke", 3, 0);
    parts.attach(name, "Explosion", 25, 0);
  }
  parts.startUpdate();
}

void HighScoreNotice::burst(const std::weak_ptr<Shown>& weak, int k) {
  auto notice = weak.lock();
  // The record can outlive its notice for a moment, because close() keeps it until a posted call;
  // a successful lock alone does not prove it is current.
  if (!notice || notice != notice_) return;
  App& a = app_;
  // A scene change took the notice's screen away: nothing more to fire into.
  const rt::Scene* now = a.rt.scenes().currentScene();
  if ((now ? now->owner() : 0) != notice->sceneOwner) {
    close();
    return;
  }
  if (notice->sound) a.rt.audio().play(notice->sound);
  // Seeded once, at the first burst, and carried on through later notices.
  static std::minstd_rand eng{std::random_device{}()};
  rt::Particles& p = a.rt.particles();
  // The five emitters share these two types, so the new colours are set before this burst's
  // emitter starts.
  p.setTypeStartColor("StarsAndSmoke", brightColor(eng));
  p.setTypeStartColor("Explosion", brightColor(eng));
  const std::string name = emitterName(k);
  // A missing emitter costs only the effect; the step below still arms OK at burst 5.
  if (p.hasEmitter(name)) p.startOnce(name);
  notice->burstsFired = k;
  if (k == 5) notice->okActive = true;
}

bool HighScoreNotice::isOpen() const {
  // Both must hold: an entry that has left the stack counts as closed even while the record is
  // still held.
  return notice_ && app_.rt.stage().overlayStack().contains(notice_->entry);
}

void HighScoreNotice::close() {
  App& app = app_;
  // The member is emptied before anything is torn down, so a nested call, such as the stack's
  // dismiss, finds nothing and returns.
  std::shared_ptr<Shown> n = std::move(notice_);
  notice_.reset();
  if (!n) return;
  app.rt.stage().overlayStack().pop(n->entry);
  // Drops the bursts that have not fired yet.
  app.rt.cancelOwner(n->owner);
  n->okActive = false;
  // May run from the notice's own OK: keep its objects until that returns.
  app.rt.post([keep = n] {});
  if (n->group) n->group->removeSelf();
}

}  // namespace tz
