// The three-page stats panel: skill and wealth, the ten best payouts, and
// the player's records. It reads the player record and changes nothing.
#include <cmath>

#include "rules/check_level.h"
#include "shell/format_commas.h"
#include "shell/records.h"
#include "shell/app.h"
#include "match/stats_panel.h"

namespace tz {

namespace statsRules {

// Averages the payouts above zero while the list has room: 10 and 15 give 12.5, rounded up to 13.
// With 11 of them the list is full and may no longer hold every game, so the average comes from
// the coins instead: 5000 coins after 40 games give (5000 - 1000) / 40 = 100. In that case fewer
// than 1000 coins or less than one game gives 0, which also avoids a division by zero.
int64_t averagePayout(const std::vector<int64_t>& payouts, int64_t coins, double gamesStarted) {
  int64_t n = 0, sum = 0;
  for (int64_t p : payouts)
    if (p > 0) {
      ++n;
      sum += p;
    }
  auto roundHalfUp = [](double x) { return int64_t(std::floor(x + 0.5)); };
  if (n >= 11) {
    if (gamesStarted < 1 || coins < 1000) return 0;
    return roundHalfUp(double(coins - 1000) / gamesStarted);
  }
  if (n == 0) return 0;
  return roundHalfUp(double(sum) / double(n));
}

// Each star k covers two levels: frame 1 when both are reached, 2 when only the first is, 0 for no
// star. Level 5 gives 1, 1, 2, 0, 0.
int starFrame(int level, int k) {
  if (level >= 2 * k) return 1;
  if (level == 2 * k - 1) return 2;
  return 0;
}

// Three levels share a medal, and level 10 and up get the last one. Level 0 is also what the skill
// page passes for an unrated player.
std::string medalFor(int level) {
  if (level <= 0) return "PNG/medal0.png";
  if (level <= 3) return "PNG/medal1.png";
  if (level <= 6) return "PNG/medal2.png";
  if (level <= 9) return "PNG/medal3.png";
  return "PNG/medal4.png";
}

}  // namespace statsRules

namespace {

const rt::Color kYellow = rt::Color::rgb(1, 0.9f, 0.2f);
const rt::Color kWhite = rt::Color::rgb(1, 1, 1);

// The flag in fields decides, not the alpha; a missing or removed button counts as inactive.
bool active(const rt::ButtonPtr& b) { return b && !b->removed() && b->fields.value("isActive", false); }

// An inactive arrow is invisible but keeps its release handler, so nextStats() and backStats()
// test the flag themselves.
void setActive(const rt::ButtonPtr& b, bool on) {
  if (!b) return;
  b->fields["isActive"] = on;
  b->alpha = on ? 0.75f : 0;
}

}  // namespace

void StatsPanel::show(int64_t currentPayout, Step onClose) {
  // Has to come before the new onClose is stored, because removeStats() clears statsClose_. A
  // panel still open is replaced without its own onClose being run.
  removeStats();
  statsClose_ = std::move(onClose);
  // Stays null when sound effects are off or the sound is not loaded; turning pages is then
  // silent. The setting is read only here, when the panel opens.
  tapSound_ = nullptr;
  if (app_.data.SFX) {
    auto it = app_.sceneState.sounds.find("tapAudio");
    if (it != app_.sceneState.sounds.end()) tapSound_ = it->second;
  }
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  statsBase = rt::newGroup(&st.overlays());
  statsBase->name = "statsPanel";
  rt::Group* base = statsBase.get();
  auto back = rt::newImageRect(base, "PNG/darkblue400x290.png", 380, 270);
  back->x = cx;
  back->y = cy;
  back->alpha = 0.55f;
  // The panel takes the taps that miss its controls.
  back->isHitTestable = true;
  back->setTouchListener([](rt::TouchEvent&) { return true; });

  circleSheet_ = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
  blueSheet_ = rt::newImageSheet("PNG/btnBlue200x40.png", 200, 40, 2, 200, 80);
  starSheet_ = rt::newImageSheet("PNG/star.png", 30, 30, 2, 60, 30);
  auto circle = [&](int up, int over, float x, float y) {
    rt::ButtonLook l;
    l.sheet = circleSheet_;
    l.upFrame = up;
    l.overFrame = over;
    l.width = 50;
    l.height = 50;
    return rt::newButton(base, l, x, y);
  };
  closeBtn = circle(1, 4, cx + 178, cy - 122);
  closeBtn->name = "statsClose";
  closeBtn->alpha = 0.85f;
  closeBtn->onRelease = [this](rt::Button&) { closeStats(); };
  auto mark = rt::newSprite(base, circleSheet_);
  mark->setSize(50, 50);
  mark->setFrame(3);
  mark->x = closeBtn->x;
  mark->y = closeBtn->y;
  nextBtn = circle(2, 5, cx + 190, cy);
  nextBtn->name = "statsNext";
  nextBtn->onRelease = [this](rt::Button&) { nextStats(); };
  setActive(nextBtn, true);
  // The same frames as the next arrow, turned by 180 degrees.
  backBtn = circle(2, 5, cx - 190, cy);
  backBtn->name = "statsBack";
  backBtn->rotation = 180;
  backBtn->onRelease = [this](rt::Button&) { backStats(); };
  setActive(backBtn, false);

  // The pages are groups of their own beside statsBase, not children of it. They must exist before
  // fillStats() draws into them, and they have to be raised, listed and removed separately.
  for (int p = 1; p <= 3; ++p) {
    statsPage[size_t(p)] = rt::newGroup(&st.overlays());
    statsPage[size_t(p)]->name = "statsPage" + std::to_string(p);
  }
  fillStats(currentPayout);
  page = 1;
  statsPage[2]->isVisible = false;
  statsPage[3]->isVisible = false;
  // The base goes to the front first and the pages after it, else its backing image would cover
  // them.
  statsBase->toFront();
  for (int p = 1; p <= 3; ++p) statsPage[size_t(p)]->toFront();
  rt::OverlayEntry e;
  e.name = "statsPanel";
  // Going back takes the same path as the close button, so onClose runs here too.
  e.back = [this] { closeStats(); };
  e.view = statsBase;
  for (int p = 1; p <= 3; ++p) e.letThrough.push_back(statsPage[size_t(p)]);
  statsEntry_ = st.overlayStack().push(std::move(e));
}

// The snapshot of the record the panel shows.
struct StatsPanel::Figures {
  // Read from index 1: entry 1 is taken as the best payout, 1 to 10 are listed on page 2, and
  // entry 11 counts only for the average.
  PayoutTable bpt;
  double games = 0;
  int64_t wealth = 0, mostWords = 0, longest = 0, best = 0;
  int skill = 0;
  // False hides the skill line and stars and shows the lowest medal.
  bool rated = false;
  std::string averageText;
};

namespace {

// A left-aligned line of the panel's pages.
std::shared_ptr<rt::Text> statLine(App& app, rt::Group* g, const std::string& s, float y, float x) {
  auto t = rt::newText(g, s, x, y, app.myFont.name[3], float(app.myFont.size + 10));
  // Makes x the left edge, so lines of different length start in one column.
  t->anchorX = 0;
  return t;
}

}  // namespace

void StatsPanel::fillStats(int64_t currentPayout) {
  // The record is read once into f, so all three pages show the same figures.
  Figures f;
  const int64_t coins = app_.data.CN;
  f.games = app_.data.SP;
  if (f.games < 1) f.games = 0;
  f.bpt = payoutTableFrom(app_.data.BPT);
  f.wealth = app_.data.WL;
  f.mostWords = app_.data.WC;
  f.longest = app_.data.LW;
  std::vector<int64_t> payouts;
  // All 11 entries are needed, though only ten are shown: averagePayout() takes the list as full
  // only when it finds 11 payouts above zero.
  for (int k = 1; k <= 11; ++k) payouts.push_back(f.bpt[size_t(k)].payout);
  f.best = f.bpt[1].payout;
  const int64_t average = statsRules::averagePayout(payouts, coins, f.games);
  f.skill = checkLevel::checkSkill(f.best, f.games);
  // A rating needs at least 10 games, a skill above 0 and a best payout of 100 or more; 9 games
  // leave the player unrated whatever the payout.
  f.rated = f.games >= 10 && f.skill > 0 && f.best >= 100;
  // Without a best payout the line shows 0, whatever the average came to.
  f.averageText = "Average Payout:  " + (f.best == 0 ? std::string("0") : formatCommas(average));
  const bool google = app_.storeBuild.network() == StorePolicy::Network::GooglePlay;
  fillSkillPage(f, google);
  fillBestPage(f, currentPayout);
  fillRecordsPage(f, google);
}

// Page 1: the medal and skill stars, wealth, best payout, and the average
// (Google) or the friends' high scores button.
void StatsPanel::fillSkillPage(const Figures& f, bool google) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2, left = cx - 150;
  rt::Group* p1 = statsPage[1].get();
  auto title1 = rt::newImageRect(p1, "PNG/stats_title1.png", 160, 60);
  title1->x = cx;
  title1->y = f.rated ? cy - 95 : cy - 82;
  medal = rt::newImageRect(p1, statsRules::medalFor(f.rated ? f.skill : 0), 60, 60);
  medal->x = cx - 125;
  medal->y = title1->y;
  const float skillY = cy - 45;
  auto skillText = statLine(app_, p1, "Skill: ", skillY, left);
  skillText->isVisible = f.rated;
  for (int k = 1; k <= 5; ++k) {
    auto s = rt::newSprite(p1, starSheet_);
    s->setSize(30, 30);
    s->x = cx - 62 + float(k - 1) * 32;
    s->y = skillY;
    const int frame = f.rated ? statsRules::starFrame(f.skill, k) : 0;
    s->isVisible = frame != 0;
    // Frame 0 means a hidden star and is no picture of the sheet, so it is never set.
    if (frame) s->setFrame(frame);
    stars[size_t(k)] = s;
  }
  // Without the skill line the rest moves up and spreads out. Rated, the three rows lie at cy -
  // 10, cy + 25 and cy + 60; unrated, at cy - 25, cy + 15 and cy + 55.
  const float first = f.rated ? skillY + 35 : skillY + 20, gap = f.rated ? 35.f : 40.f;
  statLine(app_, p1, "Wealth Status:  " + formatCommas(f.wealth), first, left);
  statLine(app_, p1, "Best Payout:  " + formatCommas(f.best), first + gap, left);
  if (google) {
    statLine(app_, p1, f.averageText, first + 2 * gap, left);
  } else {
    rt::ButtonLook l;
    l.sheet = blueSheet_;
    l.width = 200;
    l.height = 40;
    l.label = "FRIENDS HIGH SCORES";
    l.font = app_.myFont.name[1];
    l.fontSize = float(app_.myFont.size + 8);
    auto friends = rt::newButton(p1, l, cx, cy + 95);  // no action of its own
    friends->alpha = 0.45f;
    // The label keeps inside its button.
    if (auto label = friends->labelText()) rt::shrinkToSize(*label, l.width - 14, 8);
    friends->name = "statsFriends";
  }
}

// Page 2: the ten best payouts in two columns, this game's in yellow.
void StatsPanel::fillBestPage(const Figures& f, int64_t currentPayout) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2, left = cx - 150;
  rt::Group* p2 = statsPage[2].get();
  auto title2 = rt::newImageRect(p2, "PNG/stats_title2.png", 220, 60);
  title2->x = cx;
  title2->y = cy - 95;
  for (int k = 1; k <= 10; ++k) {
    // Ranks 1 to 5 fill the left column and 6 to 10 the right: rank 7 gets row 1, so it stands
    // beside rank 2.
    const int row = (k - 1) % 5;
    const float x = k <= 5 ? left : cx + 5;
    const int64_t p = f.bpt[size_t(k)].payout;
    const std::string s = std::to_string(k) + (p > 0 ? ")  " + formatCommas(p) : ")     ...");
    auto t = statLine(app_, p2, s, cy - 50 + float(row) * 33, x);
    // The test for p > 0 keeps empty rows white when this game paid 0. Equal payouts in the list
    // all turn yellow.
    t->color = p > 0 && p == currentPayout ? kYellow : kWhite;
    topRows[size_t(k)] = t;
  }
}

// Page 3: spins, the average (not Google), most words and the longest word.
void StatsPanel::fillRecordsPage(const Figures& f, bool google) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2, left = cx - 150;
  rt::Group* p3 = statsPage[3].get();
  auto title3 = rt::newImageRect(p3, "PNG/stats_title3.png", 180, 60);
  title3->x = cx;
  title3->y = cy - 95;
  std::vector<std::string> lines = {"Total Spins:  " + formatCommas(int64_t(std::floor(f.games)))};
  // Google builds have the average on page 1 already, so they get three lines here and the others
  // four.
  if (!google) lines.push_back(f.averageText);
  // The level is a whole-number division: 47 words show as level 4.
  lines.push_back("Most Words:  " + formatCommas(f.mostWords) + " (Level " +
                  std::to_string(f.mostWords / 10) + ")");
  lines.push_back("Longest Word:  " + formatCommas(f.longest) + "  characters");
  for (size_t i = 0; i < lines.size(); ++i) statLine(app_, p3, lines[i], cy - 45 + float(i) * 38, left);
}

void StatsPanel::nextStats() {
  // The page test keeps page within 1 to 3, the indexes statsPage is used with.
  if (!statsOpen() || !active(nextBtn) || page >= 3) return;
  if (tapSound_) app_.rt.audio().play(tapSound_);
  ++page;
  setActive(backBtn, true);
  for (int p = 1; p <= 3; ++p) statsPage[size_t(p)]->isVisible = p == page;
  if (page == 3) setActive(nextBtn, false);
}

void StatsPanel::backStats() {
  if (!statsOpen() || !active(backBtn) || page <= 1) return;
  if (tapSound_) app_.rt.audio().play(tapSound_);
  --page;
  setActive(nextBtn, true);
  for (int p = 1; p <= 3; ++p) statsPage[size_t(p)]->isVisible = p == page;
  if (page == 1) setActive(backBtn, false);
}

// Asks the overlay stack rather than a flag of its own, so a panel popped there by other code
// counts as closed too.
bool StatsPanel::statsOpen() const { return app_.rt.stage().overlayStack().contains(statsEntry_); }

void StatsPanel::closeStats() {
  if (!statsOpen()) return;
  // Moved out before the call, so a step that closes the panel again does not run twice. The panel
  // is still standing while the step runs.
  Step s = std::move(statsClose_);
  statsClose_ = nullptr;
  if (s) s();
  removeStats();
}

// Takes the panel down without running onClose. It also works when nothing is open, as show()
// calls it first every time.
void StatsPanel::removeStats() {
  app_.rt.stage().overlayStack().pop(statsEntry_);
  statsEntry_ = 0;
  if (statsBase) {
    // The empty task holds a reference to the group until it has run, so the button whose handler
    // led here is not destroyed in the middle of it.
    app_.rt.post([keep = statsBase] {});  // may be removed from its own button
    statsBase->removeSelf();
  }
  statsBase.reset();
  for (auto& g : statsPage) {
    if (g) g->removeSelf();
    g.reset();
  }
  // What follows was drawn inside the groups removed above; only the references are dropped here,
  // so that the objects and sheets can be freed.
  closeBtn.reset();
  nextBtn.reset();
  backBtn.reset();
  for (auto& s : stars) s.reset();
  medal.reset();
  for (auto& t : topRows) t.reset();
  circleSheet_.reset();
  blueSheet_.reset();
  starSheet_.reset();
  tapSound_ = nullptr;
  statsClose_ = nullptr;
}

}  // namespace tz
