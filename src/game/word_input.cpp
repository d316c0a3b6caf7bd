// Word input and the word end.
#include "game/word_input.h"

#include <algorithm>

#include "rules/check_payout.h"
#include "game/game_visit.h"
#include "game/game_events.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/show_award.h"
#include "game/show_message.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

namespace {

// The twinkle emitter of tile i.
std::string star(int i) { return "STAR_" + std::to_string(i); }

void hideBadges(GameVisit& g) {
  for (int i = 1; i <= kTileCount; ++i) {
    setAlpha(g.gfx.numX[i], 0);
    setAlpha(g.txt.numX[i], 0);
  }
}

}  // namespace

// Walks slots 1 to kTileCount and skips those that hold no tile, so an emptied path gives "". With
// 7 in slot 1, 3 in slot 2 and zeros after, the result is tile 7's letter followed by tile 3's.
// The clamp keeps a stray frame inside the 26 letters.
std::string Word::create(const TilePath& path) const {
  std::string s;
  for (int k = 1; k <= kTileCount; ++k) {
    const int t = path[k];
    if (!isTile(t)) continue;
    s += g.board.letter(std::clamp(g.board.tile(t).letterFrame, 1, 26));
  }
  return s;
}

// recordValid compares against these copies and raises both the copy and app.data.
void Word::enter() {
  wordCount_ = app.data.WC;
  longWord_ = app.data.LW;
}

// Looks the entry up with find, since operator[] would insert one and cannot be used in a const
// method.
std::string Word::current() const {
  auto it = word_.find(count_);
  return it == word_.end() ? std::string() : it->second;
}

// Erases the old trace's text under its own number before moving on: from count_ 4, entry 4 goes
// and entry 5 gets the letter. comboPoints_ is zeroed here because endTrace leaves it standing.
void Word::startTrace(const std::string& firstLetter) {
  comboPoints_ = 0;
  word_.erase(count_);
  count_ += 1;
  word_[count_] = firstLetter;
  startNew_ = false;
}

// Every tile is worth 20 points whatever its gem, so five tiles give points_ 100 and longNum_ 5. A
// kind outside 1..6 adds no gem, but the tile still counts.
void Word::addTile(int tile, int kind) {
  comboTiles_[tile] = true;
  points_ += 20;
  longNum_ += 1;
  if (kind >= 1 && kind <= 6) combo_[size_t(kind)] += 1;
}

// Leaves comboPoints_, pointsEarned_ and the gem counts as they are, so they can still be read
// after the word ends. letterBonus_ is lost here, so whatever needs it must run earlier.
void Word::endTrace() {
  startNew_ = true;
  letterBonus_ = 0;
  points_ = 0;
  longNum_ = 0;
}

void Word::dropTrace() {
  comboTiles_.fill(false);
  combo_.fill(0);
  startNew_ = true;
  points_ = 0;
  comboPoints_ = 0;
  longNum_ = 0;
}

// Must be asked before recordValid, which adds the text to the list and would make the word match
// itself.
bool Word::checkUsed(const std::string& text) {
  used_ = std::find(usedWords_.begin(), usedWords_.end(), text) != usedWords_.end();
  return used_;
}

void Word::startEnd(const std::string& text) {
  pointsEarned_ = 0;
  length_ = int64_t(text.size());
}

int64_t Word::recordValid(const std::string& text) {
  length_ = int64_t(text.size());
  usedWords_.push_back(text);
  validCount_ += 1;
  // The longest word is measured in tiles, not in characters of the text, so this has to run
  // before endTrace zeroes longNum_.
  if (longWord_ < longNum_) {
    longWord_ = longNum_;
    app.data.LW = longNum_;
  }
  if (wordCount_ < validCount_) {
    wordCount_ = validCount_;
    app.data.WC = validCount_;
  }
  return validCount_;
}

// recordValid has already counted this word, hence the - 1: for the fifth valid word the milestone
// is looked up with 4. Without a bonus, 100 tile points and 50 combo points make 150.
int64_t Word::settle() {
  letterBonus_ = 0;
  if (checkPayout::checkWordBonus(validCount_ - 1) == checkPayout::Milestone::LetterBonus)
    letterBonus_ = length_ * checkPayout::letterBonus(validCount_ - 1);
  pointsEarned_ = coinSum(coinSum(points_, comboPoints_), letterBonus_);
  return pointsEarned_;
}

void Word::setAwards(const std::array<int64_t, 6>& award, int64_t total) {
  comboAward_ = award;
  comboPoints_ = total;
}

void Word::doubleComboPoints() { comboPoints_ = coinProduct(comboPoints_, 2); }

void Word::addWin(int64_t coins) { addCoins(pointsEarned_, coins); }

void Word::clearGems() {
  comboTiles_.fill(false);
  combo_.fill(0);
  comboPoints_ = 0;
}

Word::Word(GameVisit& visit) : GamePart(visit) {
  g.events.boardDealing.on(OnBoardDealing::Word, [this] { markDealt(); });
  g.events.gemsPaid.on(OnGemsPaid::Word, [this](const GemsPaid& p) { addWin(p.coins); });
}

// count_ restarts at 0, so trace numbers are used again and the old texts in word_ have to go with
// it.
void Word::newBoard() {
  count_ = 0;
  validCount_ = 0;
  used_ = false;
  usedWords_.clear();
  word_.clear();
}

// The trace counter restarts from the valid words alone: with 12 of them, the next trace is number
// 13.
void Word::resume(int64_t validCount, std::vector<std::string> usedWords) {
  count_ = validCount_ = validCount;
  usedWords_ = std::move(usedWords);
  used_ = false;
}

// The current multiplier is at least 1, so a saved 0 becomes 1; the next one is taken as given.
void Word::setMultipliers(int64_t next, int64_t now) {
  multiplyNext_ = next;
  multiplyNow_ = std::max<int64_t>(1, now);
}

// Gems after a valid word: the rotation, or the award cascade.
void WordInput::startGems() {
  // payValidWord lowers this flag just before the combo check, so it is true here only if it was
  // raised since.
  if (!g.showAward.comboShowing())
    g.combo.startRotation();
  else
    g.combo.showNow(0);
}

void WordInput::validWord(const std::string& text) {
  Word& w = g.word;
  payValidWord(text);
  const int64_t n = w.validCount();
  // The achievement flags live in the player record: the coins go with them.
  app.saveData();
  // Comes before the event, whose gemsTurning field asks whether the rotation is running. The
  // event in turn goes out before wordEnd calls endTrace, while the letter bonus still stands.
  startGems();
  g.events.wordAccepted.emit(WordAccepted{.word = text,
                                           .coins = w.pointsEarned(),
                                           .gemCoins = coinSum(w.comboPoints(), w.letterBonus()),
                                           .count = n,
                                           .inMatch = g.matchGame.isOn,
                                           .gemsTurning = g.combo.rotating()});
}

void WordInput::clearTraceEffects() {
  g.txt.inProgress = false;
  setAlpha(g.board.liner(), 0);
  g.showAward.stopTraceSound();
  g.showMessage.done();
  rt::Particles& p = app.rt.particles();
  hideBadges(g);
  for (int i = 1; i <= kTileCount; ++i) {
    p.stop(star(i));
    // Undoes the lower rates that addToTrace sets for long traces, so the next trace starts at 38
    // again.
    p.setRate(star(i), "Twinkle", 38);
  }
}

void WordInput::wordEnd() {
  Word& w = g.word;
  clearTraceEffects();
  const std::string text = w.current();
  w.startEnd(text);
  if (judgeWord(text) == Verdict::Valid) validWord(text);
  w.endTrace();
  // With no current tile, a later zone event finds no trace to end a second time.
  currentTile_ = 0;
  previousTile_ = 0;
}

// The order of the tests decides the message: a jump is refused before the used list is searched,
// and the dictionary is asked last. An empty or one-character text skips them all and only resets
// the combo.
Verdict WordInput::judgeWord(const std::string& text) {
  Word& w = g.word;
  const int64_t length = int64_t(text.size());
  if (length > 1 && (jump_.check(tilePath_) || jump_.state)) {
    w.clearCurrent();
    g.showMessage.noJump();
    return Verdict::Jump;
  }
  if (length > 1) {
    if (w.checkUsed(text)) {
      g.showMessage.alreadyUsed(text);
      return Verdict::Used;
    }
    if (app.myDict.contains(text)) return Verdict::Valid;
    g.showMessage.invalidWord(text);
    return Verdict::Invalid;
  }
  g.combo.reset();
  return Verdict::Short;
}

void WordInput::queueBigWin() {
  after(100, [this] { g.showAward.playBigWin(); });
}

void WordInput::payValidWord(const std::string& text) {
  Word& w = g.word;
  // Counted, with the records.
  const int64_t n = w.recordValid(text);
  // The combo check and the pending milestone.
  g.showAward.setComboShowing(false);
  // The combo points must be known before they are doubled, and doubled before settle adds them to
  // the pay.
  g.combo.check();
  g.showAward.setPending(pendingFor(n));
  // DOUBLE doubles the combo award only.
  if (boardKind(app.data.NTS) == BoardKind::Double && !g.matchGame.isOn && w.comboPoints() > 0)
    w.doubleComboPoints();
  // The letter bonus earned by the count before this word.
  const int64_t earned = w.settle();
  if (earned > 10000) queueBigWin();
  g.coins.win(earned);
  g.showMessage.updateDots();
  g.showMessage.updateCoins();
  app.data.CN = g.coins.total();
  // Level achievements: level floor(n / 5) reaching 20, 30, 40, 50.
  if (n >= 100) {
    Achievements& gca = g.achieveFlags();
    bool* const posted[4] = {&gca.L20, &gca.L30, &gca.L40, &gca.L50};
    bool* const earned[4] = {&gca.L20_GN, &gca.L30_GN, &gca.L40_GN, &gca.L50_GN};
    // The test is n >= 100, 150, 200 and 250 for k = 0 to 3. At n = 150 the first two flags are
    // set unless already posted, and the third still needs 200. The inner `earned` is the flag
    // array and hides the coin amount above.
    for (int k = 0; k < 4; ++k)
      if (!*posted[k] && n > 5 * (20 + 10 * k) - 1) *earned[k] = true;
  }
}

void WordInput::startTrace(int i) {
  g.word.startTrace(g.board.letter(std::clamp(g.board.tile(i).letterFrame, 1, 26)));
  g.showAward.newTrace();
  jump_.highlight = true;
  // A freeze left from the last trace must be lifted here, because addToTrace refuses tiles while
  // it is set.
  jump_.state = false;
  g.combo.newTrace();
}

void WordInput::addToTrace(int i) {
  Word& w = g.word;
  TileJumped& tj = jump_;
  // A finger moving within one tile sends many events; only the first adds it. This also keeps a
  // tile from entering a trace twice, so longNum never outgrows the path.
  if (g.board.selected(i) || tj.state) return;
  rt::Particles& p = app.rt.particles();
  previousTile_ = currentTile_;
  currentTile_ = i;
  g.board.select(i, true);
  w.addTile(i, g.board.tile(i).comboFrame);
  const int64_t n = w.longNum();
  tilePath_[int(n)] = i;
  // The tile that makes the jump is already in the path and the text; only the tiles after it are
  // refused.
  if (n > 1 && tj.check(tilePath_)) tj.state = true;
  w.setCurrent(w.create(tilePath_));
  g.showMessage.wordInProgress(w.current());
  float rate = 0;
  // Traces of 5 to 9 tiles use 18, 10 to 14 use 12, and 15 or more use 6. Shorter ones leave the
  // rate alone.
  if (n > 14)
    rate = 6;
  else if (n > 9)
    rate = 12;
  else if (n > 4)
    rate = 18;
  if (rate > 0)
    for (int k = 1; k <= kTileCount; ++k) p.setRate(star(k), "Twinkle", rate);
  p.start(star(i));
}

void WordInput::highlightTile(int i) {
  TileJumped& tj = jump_;
  if (!tj.highlight) return;
  if (g.board.liner()) {
    g.board.liner()->x = tileCenterX(i);
    g.board.liner()->y = tileCenterY(i);
    g.board.liner()->alpha = 1;
  }
  if (g.board.tile(i).tile) g.board.tile(i).tile->setFrame(2);
  // Cleared after the lighting above, so the jumping tile itself still lights and the ones after
  // it do not.
  if (tj.state) tj.highlight = false;
  // The word in progress is not counted yet, so this is the same number settle later reaches with
  // validCount_ - 1. The badges therefore match the bonus paid.
  if (checkPayout::checkWordBonus(g.word.validCount()) == checkPayout::Milestone::LetterBonus) {
    g.showAward.startTraceSound();
    if (g.txt.numX[i]) {
      g.txt.numX[i]->setText("+");
      g.txt.numX[i]->alpha = 1;
    }
    setAlpha(g.gfx.numX[i], 1);
  }
}

// The tile is added before the phase is looked at, so the one under the lifting finger belongs to
// the word. A plain tap thus starts, fills and ends a one-tile trace.
bool WordInput::tileTouch(int i, rt::TouchEvent& e) {
  if (!isTile(i)) return true;
  g.touchGroup.clearAwards();
  g.showMessage.hidePrevWord();
  g.showAward.rearmBigWin();
  if (g.word.startNew()) startTrace(i);
  addToTrace(i);
  highlightTile(i);
  if (e.phase == rt::TouchPhase::Ended || e.phase == rt::TouchPhase::Cancelled || e.phase == rt::TouchPhase::ProgramCancelled) wordEnd();
  return true;
}

void WordInput::dropTrace() {
  for (int i = 1; i <= kTileCount; ++i) {
    if (g.board.tile(i).tile) g.board.tile(i).tile->setFrame(1);
    g.board.select(i, false);
  }
  g.word.dropTrace();
  forgetTrace();
}

void WordInput::forgetTrace() {
  clearPath();
  currentTile_ = previousTile_ = 0;
  g.touchGroup.dropKept();
}

// An outer zone ends the trace on any event, a gap square only on a lift or cancel, so a finger
// may slide across gaps between tiles.
bool WordInput::zoneTouch(const EdgeZone& zone, rt::TouchEvent& e) {
  if (zone.isOuter || e.phase == rt::TouchPhase::Ended || e.phase == rt::TouchPhase::Cancelled) {
    setAlpha(g.board.liner(), 0);
    hideBadges(g);
    for (int i = 1; i <= kTileCount; ++i) app.rt.particles().stop(star(i));
    if (currentTile_ > 0) {
      // Copied because ending the word sets currentTile_ to 0 while the dispatch is still running.
      const int t = currentTile_;
      rt::TouchEvent end;
      end.phase = rt::TouchPhase::ProgramCancelled;
      end.x = e.x;
      end.y = e.y;
      end.xStart = e.xStart;
      end.yStart = e.yStart;
      end.id = e.id;
      // The end goes through the tile's own listener when it has one, otherwise straight to
      // tileTouch. The tile is already selected, so it is not added again and the event just ends
      // the word.
      if (auto& rect = g.board.touchZone().core[t].rect; rect && rect->hasTouchListener()) {
        end.target = rect.get();
        app.rt.dispatchTouch(*rect, end);
      } else {
        tileTouch(t, end);
      }
      currentTile_ = 0;
    }
  }
  // The zone over the game buttons lets their touches through.
  return &zone != &g.board.outerZone(2);
}

void WordInput::attach() {
  for (int i = 1; i <= kTileCount; ++i)
    if (auto& r = g.board.touchZone().core[i].rect)
      r->setTouchListener([this, i](rt::TouchEvent& e) { return tileTouch(i, e); });
  for (int n = 1; n <= 30; ++n) {
    // The listener keeps a reference to this zone, not a copy, so the board's zones must stay in
    // place while it is attached.
    const EdgeZone& z = g.board.touchZone().ignore[n];
    if (z.rect) z.rect->setTouchListener([this, &z](rt::TouchEvent& e) { return zoneTouch(z, e); });
  }
  for (int n = 1; n <= 4; ++n) {
    const EdgeZone& z = g.board.outerZone(n);
    if (z.rect) z.rect->setTouchListener([this, &z](rt::TouchEvent& e) { return zoneTouch(z, e); });
  }
}

// Covers the same ranges as attach; a zone added there must be added here too, or its listener
// would stay on after leave.
void WordInput::detach() {
  for (int i = 1; i <= kTileCount; ++i)
    if (auto& r = g.board.touchZone().core[i].rect) r->clearTouchListener();
  for (int n = 1; n <= 30; ++n)
    if (auto& r = g.board.touchZone().ignore[n].rect) r->clearTouchListener();
  for (int n = 1; n <= 4; ++n)
    if (auto& r = g.board.outerZone(n).rect) r->clearTouchListener();
}

}  // namespace tz
