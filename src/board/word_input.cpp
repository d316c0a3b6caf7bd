// Word input and the word end.
#include "board/word_input.h"

#include <algorithm>

#include "board/checkPayout.h"
#include "board/combo.h"
#include "board/milestones.h"
#include "board/score_fx.h"
#include "store/shop.h"

namespace tz {

namespace {

const std::string kStar[21] = {"",        "STAR_1",  "STAR_2",  "STAR_3",  "STAR_4",  "STAR_5",
                               "STAR_6",  "STAR_7",  "STAR_8",  "STAR_9",  "STAR_10", "STAR_11",
                               "STAR_12", "STAR_13", "STAR_14", "STAR_15", "STAR_16", "STAR_17",
                               "STAR_18", "STAR_19", "STAR_20"};

void play(App& app, const rt::SoundHandle& s, int channel = 0, int loops = 0) {
  if (s) app.rt.audio().play(s, channel, loops);
}

void setAlpha(const rt::ObjectPtr& o, float a) {
  if (o) o->alpha = a;
}

void hideBadges(GameModules& g) {
  for (int i = 1; i <= 20; ++i) {
    setAlpha(g.gfx.numX[i], 0);
    setAlpha(g.txt.numX[i], 0);
  }
}

std::string& currentText(GameModules& g) { return g.word.word[g.word.count]; }

bool isFlag(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

void wordEnd(App& app, GameModules& g);

// The prompts and the S-tile offer after a valid word (solo games only).
void promptsAndOffers(App& app, GameModules& g, int64_t n) {
  const bool gf1 = app.data.flag("GF1");
  const int64_t t = g.soloGame.time;
  // This branch returns even when t is 60 or less and nothing is shown, so a count such as 98 with
  // GF1 unset and GLD under 1000 never reaches the tile offer.
  if (!gf1 && n >= 17 && n != 20 && n != 25 && n != 30 && app.data.num("GLD") < 1000) {
    if (t > 60) call(g.showMessage.giftPowerup);
    return;
  }
  if ((n == 89 || n == 189) && gf1) {
    if (t > 60) call(g.showMessage.tryPowerup);
    return;
  }
  const bool offerCount = n % 100 == 98 && n >= 98 && n <= 598;
  // The network probe blocks, so it is tested last.
  if (offerCount && t > 60 && app.flags.isIAP && !app.myIAP.validProducts.empty() &&
      app.myDevice.networkConnection && app.myDevice.networkConnection()) {
    app.sceneState.localGroup = g.localGroup.group;
    app.myIAP.tileS = g.powerUp.tileS;
    app.myIAP.resumeTimer = g.soloGame.resumeTimer;
    call(g.soloGame.pauseTimer);
    app.shop().offerTileS();
  }
}

// Payment comes first because its combo check settles comboShowing, which decides here between the
// gem rotation and the award cascade, and because the save and the popups use the totals it leaves
// behind.
void validWord(App& app, GameModules& g, const std::string& text) {
  Word& w = g.word;
  payValidWord(app, g, text);
  const int64_t n = w.validCount;

  // 13. The achievement flags and the coins go to the player record.
  storeAchievements(app, g);
  app.saveData();

  // 14. Gems: the rotation, or the award cascade.
  g.combo.rotateOn = false;
  if (!g.showAward.comboShowing) {
    g.combo.rotateOn = true;
    // Input stays off until the rotation has run, so no trace starts in
    // the gap before it.
    call(g.touchGroup.endTouchNow);
    app.rt.timers().after(100, [&g] { call(g.combo.rotateGems); }, g.owner);
  } else {
    call(g.combo.showNow, int64_t(0));
  }

  // 15, 16. The message line, then the board save that records it.
  call(g.showMessage.wordCreated, text);
  if (g.matchGame.isOn && !g.combo.rotateOn)
    call(g.matchGame.gc.saveNow);
  else
    call(g.saveTileSet);

  // 17, 18. Effects.
  call(g.scoreFx.showWord, text, w.pointsEarned, w.comboPoints + w.letterBonus);
  call(g.scoreFx.showCoins, w.pointsEarned);
  if (g.showAward.comboShowing && app.data.num("NTS") == 3 && !g.matchGame.isOn)
    app.rt.particles().start("BOOST");

  // 19.
  if (!g.matchGame.isOn) promptsAndOffers(app, g, n);
}

// Ends the trace whatever its outcome: effects off, then the verdict and payment, then the trace
// counters back to zero. The zeroing has to stay last, since payValidWord reads points and
// longNum. startNew tells the next tileTouch to open a new word.
void wordEnd(App& app, GameModules& g) {
  Word& w = g.word;
  // 1. Clean-up.
  w.pointsEarned = 0;
  g.txt.inProgress = false;
  setAlpha(g.tileLiner, 0);
  if (g.showAward.multiAudio) {
    app.rt.audio().stop(0);
    g.showAward.multiAudio = false;
  }
  call(g.showMessage.done);
  rt::Particles& p = app.rt.particles();
  hideBadges(g);
  for (int i = 1; i <= 20; ++i) {
    p.stop(kStar[i]);
    p.setRate(kStar[i], "Twinkle", 38);
  }

  // 2, 3. The verdict.
  const std::string text = currentText(g);
  w.length = int64_t(text.size());
  if (judgeWord(app, g, text) == Verdict::Valid) validWord(app, g, text);

  // 4.
  w.startNew = true;
  w.letterBonus = 0;
  w.points = 0;
  w.longNum = 0;
  g.currentTile = 0;
  g.previousTile = 0;
}

}  // namespace

// True when some tile of the path has no other path tile among its up to eight neighbours; the
// order of the path does not count. Tiles 1, 2, 8 pass, as 8 touches 2 diagonally, while 1, 2, 4
// fail because 4 touches neither. A single tile also gives true, so tileTouch asks only from the
// second tile on.
bool jumpCheck(const std::array<int, 21>& path) {
  bool in[21] = {};
  for (int s = 1; s <= 20; ++s)
    if (path[s] >= 1 && path[s] <= 20) in[path[s]] = true;
  for (int s = 1; s <= 20; ++s) {
    const int t = path[s];
    if (t < 1 || t > 20) continue;
    const int r = (t - 1) / 5, c = (t - 1) % 5;
    bool neighbour = false;
    for (int dr = -1; dr <= 1 && !neighbour; ++dr)
      for (int dc = -1; dc <= 1 && !neighbour; ++dc) {
        if (!dr && !dc) continue;
        const int rr = r + dr, cc = c + dc;
        // Without the column test tile 5 would count 6 as its right neighbour: row 0, column 5
        // gives 0 * 5 + 5 + 1 = 6.
        if (rr < 0 || rr > 3 || cc < 0 || cc > 4) continue;
        if (in[rr * 5 + cc + 1]) neighbour = true;
      }
    if (!neighbour) return true;
  }
  return false;
}

// Tests run in the order jump, repeat, dictionary, and the first that refuses shows its message. A
// text of one character or none is not treated as an attempt at a word: it only resets the combo.
Verdict judgeWord(App& app, GameModules& g, const std::string& text) {
  Word& w = g.word;
  const int64_t length = int64_t(text.size());
  if (length > 1 && (jumpCheck(g.tilePath) || g.tileJumped.state)) {
    currentText(g).clear();
    call(g.showMessage.noJump);
    return Verdict::Jump;
  }
  if (length > 1) {
    w.used = std::find(w.usedWords.begin(), w.usedWords.end(), text) != w.usedWords.end();
    if (w.used) {
      call(g.showMessage.alreadyUsed, text);
      return Verdict::Used;
    }
    if (app.myDict.contains(text)) return Verdict::Valid;
    call(g.showMessage.invalidWord, text);
    return Verdict::Invalid;
  }
  call(g.combo.reset);
  return Verdict::Short;
}

// Takes a word that judgeWord found valid. The count goes up before anything is worked out, so n
// includes this word, and the combo check runs before comboPoints is doubled and added up.
void payValidWord(App& app, GameModules& g, const std::string& text) {
  Word& w = g.word;
  w.length = int64_t(text.size());
  // 1.
  w.usedWords.push_back(text);
  w.validCount += 1;
  const int64_t n = w.validCount;
  // 2. Records.
  if (w.longWord < w.longNum) {
    w.longWord = w.longNum;
    app.data.set("LW", w.longNum);
  }
  if (w.wordCount < n) {
    w.wordCount = n;
    app.data.set("WC", n);
  }
  // 3-5. Combo check and the pending milestone.
  const std::string kind = checkPayout::checkWordBonus(n);
  g.showAward.comboShowing = false;
  call(g.combo.check);
  if (kind == "letterbonus") {
    g.showAward.letterbonusShowing = true;
  } else if (kind == "special") {
    if (n == 25)
      g.showAward.showSpecialOne = true;
    else if (n == 50)
      g.showAward.showSpecialTwo = true;
    else if (n == 75)
      g.showAward.showSpecialThree = true;
    else
      g.showAward.showSpecialFour = true;
  }
  // 6. DOUBLE doubles the combo award only.
  if (app.data.num("NTS") == 3 && !g.matchGame.isOn && w.comboPoints > 0) w.comboPoints *= 2;
  // 7. The letter bonus earned by the count before this word.
  w.letterBonus = 0;
  // With n = 6 the bonus rests on count 5: if that was a letterbonus count, a word of 4 characters
  // earns 4 * letterBonus(5).
  if (checkPayout::checkWordBonus(n - 1) == "letterbonus")
    w.letterBonus = w.length * checkPayout::letterBonus(n - 1);
  // 8, 9.
  w.pointsEarned = w.points + w.comboPoints + w.letterBonus;
  if (w.pointsEarned > 10000) {
    app.rt.timers().after(
        100,
        [&app, &g] {
          if (g.showAward.bigWinPlayed) return;
          g.showAward.bigWinPlayed = true;
          play(app, g.sounds.bigAudio);
        },
        g.owner);
  }
  // 10, 11.
  g.coins.total += w.pointsEarned;
  g.coins.currentPayout += w.pointsEarned;
  call(g.showMessage.updateDots);
  call(g.showMessage.updateCoins);
  app.data.set("CN", g.coins.total);
  // 12. Level achievements: level floor(n / 5) reaching 20, 30, 40, 50.
  if (n >= 100) {
    static const char* const posted[4] = {"L20", "L30", "L40", "L50"};
    static const char* const earned[4] = {"L20_GN", "L30_GN", "L40_GN", "L50_GN"};
    nlohmann::json& gca = sceneAchievements(app, g);
    // The thresholds are 99, 149, 199 and 249, so level 20 is earned with word 100. A level whose
    // posted flag is already true is not marked again.
    for (int k = 0; k < 4; ++k)
      if (!isFlag(gca, posted[k]) && n > 5 * (20 + 10 * k) - 1) gca[earned[k]] = true;
  }
}

// Runs for each event on tile i. Joining comes before the end test and does not look at the phase,
// so a finger lifted on a tile not yet crossed still adds that tile before the word is judged.
bool tileTouch(App& app, GameModules& g, int i, rt::TouchEvent& e) {
  if (i < 1 || i > 20) return true;
  Word& w = g.word;
  TileJumped& tj = g.tileJumped;
  // 1.
  g.touchGroup.awardCount = 0;
  call(g.showMessage.hidePrevWord);
  g.showAward.bigWinPlayed = false;

  // 2. A new trace.
  if (w.startNew) {
    w.comboPoints = 0;
    w.word.erase(w.count);
    w.count += 1;
    w.word[w.count] = g.letters[size_t(std::clamp(g.tiles[i].letterFrame, 1, 26))];
    w.startNew = false;
    ShowAward& a = g.showAward;
    a.comboShowing = a.letterbonusShowing = false;
    a.showSpecialOne = a.showSpecialTwo = a.showSpecialThree = a.showSpecialFour = false;
    tj.highlight = true;
    tj.state = false;
    g.combo.awarded = 0;
  }

  // 3. The tile joins the trace.
  CoreZone& z = g.touchZone.core[i];
  rt::Particles& p = app.rt.particles();
  // isSelected lets a tile join once however many events it gets; after a jump no further tile
  // joins until a new trace clears the state.
  if (!z.isSelected && !tj.state) {
    g.previousTile = g.currentTile;
    g.currentTile = i;
    z.isSelected = true;
    w.comboTiles[i] = true;
    w.points += 20;
    w.longNum += 1;
    // longNum is raised first, so the path starts at index 1, as jumpCheck and create expect.
    g.tilePath[size_t(w.longNum)] = i;
    if (w.longNum > 1 && jumpCheck(g.tilePath)) tj.state = true;
    currentText(g) = w.create ? w.create(g.tilePath) : std::string();
    call(g.showMessage.wordInProgress, currentText(g));
    // Longer traces twinkle at a lower rate: 5 to 9 tiles 18, 10 to 14 tiles 12, from 15 on 6.
    // Below 5 the rate stays as it is, and wordEnd sets 38 again.
    float rate = 0;
    if (w.longNum > 14)
      rate = 6;
    else if (w.longNum > 9)
      rate = 12;
    else if (w.longNum > 4)
      rate = 18;
    if (rate > 0)
      for (int k = 1; k <= 20; ++k) p.setRate(kStar[k], "Twinkle", rate);
    p.start(kStar[i]);
    const int kind = g.tiles[i].comboFrame;
    if (kind >= 1 && kind <= 6) w.combo[size_t(kind)] += 1;
  }

  // 4. Highlight.
  if (tj.highlight) {
    if (g.tileLiner) {
      g.tileLiner->x = tileCenterX(i);
      g.tileLiner->y = tileCenterY(i);
      g.tileLiner->alpha = 1;
    }
    if (g.tiles[i].tile) g.tiles[i].tile->setFrame(2);
    // Switched off after the drawing above, so the tile that made the jump still lights up and
    // later ones do not.
    if (tj.state) tj.highlight = false;
    // validCount does not include the word being traced yet, so this asks the same question as
    // payValidWord does with n - 1.
    if (checkPayout::checkWordBonus(w.validCount) == "letterbonus") {
      if (!g.showAward.multiAudio) {
        g.showAward.multiAudio = true;
        play(app, g.sounds.multiAudio, 30, -1);
      }
      if (g.txt.numX[i]) {
        g.txt.numX[i]->setText("+");
        g.txt.numX[i]->alpha = 1;
      }
      setAlpha(g.gfx.numX[i], 1);
    }
  }

  // 5.
  if (e.phase == "ended" || e.phase == "cancelled" || e.phase == "iCancelled") wordEnd(app, g);
  return true;
}

// An outer zone ends the trace on any event, a gap square only when the finger lifts or the touch
// is cancelled. That way a finger may slide across gaps from tile to tile.
bool zoneTouch(App& app, GameModules& g, const EdgeZone& zone, rt::TouchEvent& e) {
  if (zone.isOuter || e.phase == "ended" || e.phase == "cancelled") {
    setAlpha(g.tileLiner, 0);
    hideBadges(g);
    for (int i = 1; i <= 20; ++i) app.rt.particles().stop(kStar[i]);
    // currentTile is 0 once the word has ended, so further events in the zone do not end it twice.
    if (g.currentTile > 0) {
      const int t = g.currentTile;
      rt::TouchEvent end;
      end.phase = "iCancelled";
      end.x = e.x;
      end.y = e.y;
      end.xStart = e.xStart;
      end.yStart = e.yStart;
      end.id = e.id;
      if (auto& rect = g.touchZone.core[t].rect; rect && rect->hasTouchListener()) {
        end.target = rect.get();
        app.rt.dispatchTouch(*rect, end);
      } else {
        // With no listener on the tile, the end event goes straight to tileTouch, so the word is
        // still judged.
        tileTouch(app, g, t, end);
      }
      g.currentTile = 0;
    }
  }
  // The zone over the game buttons lets their touches through.
  return &zone != &g.outerZone[2];
}

void initWordInput(App& app, GameModules& g) {
  (void)app;
  g.tileJumped.check = [](const std::array<int, 21>& path) { return jumpCheck(path); };
  g.word.create = [&g](const std::array<int, 21>& path) {
    std::string s;
    for (int k = 1; k <= 20; ++k) {
      const int t = path[k];
      // Entries outside 1..20 are skipped, so the unused zeros at the end of the path add nothing.
      if (t < 1 || t > 20) continue;
      s += g.letters[size_t(std::clamp(g.tiles[t].letterFrame, 1, 26))];
    }
    return s;
  };
}

void initWords(App& app, GameModules& g) {
  initWordInput(app, g);
  initCombo(app, g);
  initMilestones(app, g);
  initScoreFx(app, g);
}

// The listeners keep app, g and the zone by reference, so they must be taken off with
// detachWordInput before any of these goes away.
void attachWordInput(App& app, GameModules& g) {
  for (int i = 1; i <= 20; ++i)
    if (auto& r = g.touchZone.core[i].rect)
      r->setTouchListener([&app, &g, i](rt::TouchEvent& e) { return tileTouch(app, g, i, e); });
  for (int n = 1; n <= 30; ++n) {
    EdgeZone& z = g.touchZone.ignore[n];
    if (z.rect) z.rect->setTouchListener([&app, &g, &z](rt::TouchEvent& e) { return zoneTouch(app, g, z, e); });
  }
  for (int n = 1; n <= 4; ++n) {
    EdgeZone& z = g.outerZone[n];
    if (z.rect) z.rect->setTouchListener([&app, &g, &z](rt::TouchEvent& e) { return zoneTouch(app, g, z, e); });
  }
}

void detachWordInput(GameModules& g) {
  for (int i = 1; i <= 20; ++i)
    if (auto& r = g.touchZone.core[i].rect) r->clearTouchListener();
  for (int n = 1; n <= 30; ++n)
    if (auto& r = g.touchZone.ignore[n].rect) r->clearTouchListener();
  for (int n = 1; n <= 4; ++n)
    if (auto& r = g.outerZone[n].rect) r->clearTouchListener();
}

}  // namespace tz
