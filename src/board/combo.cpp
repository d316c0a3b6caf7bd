// Gem combos and the award cascade. Every step is chained on one-shot timers
// of the scene's owner, so leaving the scene stops a cascade mid-way.
#include "board/combo.h"

#include <algorithm>
#include <vector>

#include "board/score_fx.h"

namespace tz {

using nlohmann::json;

namespace {

// A missing key, a non-boolean value or a j that is no object reads as false.
bool isFlag(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

void play(App& app, const rt::SoundHandle& s) {
  if (s) app.rt.audio().play(s);
}

// Each award pauses the clock of the running mode; comboHandOver resumes it after a cascade, once
// awardCount is back to zero.
void pauseClock(GameModules& g) {
  if (g.matchGame.isOn)
    call(g.matchGame.pauseTimer);
  else
    call(g.soloGame.pauseTimer);
}

void resumeClock(GameModules& g) {
  if (g.matchGame.isOn)
    call(g.matchGame.resumeTimer);
  else
    call(g.soloGame.resumeTimer);
}

// These are the flags comboHandOver opens overlays for, without the letter bonus.
bool chestPending(const ShowAward& a) {
  return a.showSpecialOne || a.showSpecialTwo || a.showSpecialThree || a.showSpecialFour;
}

// NTS 3 doubles combo coins in solo play; a match ignores it.
bool doubleBoost(App& app, GameModules& g) {
  return app.data.num("NTS") == 3 && !g.matchGame.isOn;
}

// fn may hold g by reference, since the game tables live for the whole run.
void after(App& app, GameModules& g, int64_t ms, std::function<void()> fn) {
  app.rt.timers().after(ms, std::move(fn), g.owner);
}

void tween(App& app, GameModules& g, const rt::ObjectPtr& o, rt::Tween t) {
  // Sprites that were not built are skipped, so callers pass tile pointers unchecked.
  if (!o) return;
  t.owner = g.owner;
  app.rt.to(o, std::move(t));
}

// Coins won by an award are kept at once: player record and board record.
void saveWinnings(App& app, GameModules& g) {
  // Coins and achievements both go into app.data before saveData, so one save carries the two
  // together.
  app.data.set("CN", g.coins.total);
  storeAchievements(app, g);
  app.saveData();
  if (g.matchGame.isOn)
    call(g.matchGame.gc.saveNow);
  else
    call(g.saveTileSet);
}

// Declared ahead because awardAnimation schedules it, while its own body starts the next
// awardAnimation through combo.showNow.
void cascadeStep(App& app, GameModules& g);

// One award animation; `all` animates every tile of the word (five kinds).
void awardAnimation(App& app, GameModules& g, std::array<bool, 7> kinds, bool all) {
  // A round runs on a fixed timetable: gems shrink from 500 to 700 ms, coins burst at 950, addGems
  // re-deals at 1000 with tweens that end by 1800, and cascadeStep counts the result at 2000.
  // Changing one delay means checking the others.
  pauseClock(g);
  ++g.touchGroup.awardCount;
  g.showAward.comboShowing = true;
  g.combo.noMore = false;
  ++g.combo.awarded;
  std::vector<int> animated;
  for (int i = 1; i <= 20; ++i) {
    if (!g.word.comboTiles[i]) continue;
    const int k = g.tiles[i].comboFrame;
    // A wild (6) on the word shrinks along with whichever kinds paid; the masks passed in never
    // set its slot.
    if (!all && !(k >= 1 && k <= 6 && (kinds[k] || k == 6))) continue;
    animated.push_back(i);
    if (g.tiles[i].letter) g.tiles[i].letter->alpha = 0;
    if (g.tiles[i].combo) g.tiles[i].combo->alpha = 1;
  }
  call(g.touchGroup.endTouchNow);

  after(app, g, 100, [&app, &g] { play(app, g.sounds.comboAudio); });
  for (int i : animated) {
    rt::Tween t;
    t.delay = 500;
    t.time = 200;
    t.xScale = t.yScale = 0.01f;
    t.alpha = 0;
    tween(app, g, g.tiles[i].combo, t);
  }
  // The gems have vanished: the coin burst follows unless a chest waits.
  after(app, g, 700, [&app, &g] {
    if (chestPending(g.showAward)) return;
    after(app, g, 250, [&app, &g] {
      // comboPoints is read when this timer fires, so it must keep the round's amount until the
      // check at 2000 ms clears it.
      call(g.scoreFx.showCoins, g.word.comboPoints);
      if (doubleBoost(app, g)) app.rt.particles().start("BOOST");
    });
  });
  after(app, g, 1000, [&g] { call(g.combo.addGems); });
  after(app, g, 2000, [&app, &g] { cascadeStep(app, g); });
}

void cascadeStep(App& app, GameModules& g) {
  Word& w = g.word;
  // awarded counts the animations since the last reset, so after the fifth no check is made and
  // the cascade ends.
  if (g.combo.awarded < 5)
    call(g.combo.check);
  else
    g.combo.noMore = true;

  if (!g.combo.noMore) {
    // Doubling comes before the sums, so total, payout, pointsEarned and the bonus popup agree: an
    // award of 1000 adds 2000 to each counter.
    if (doubleBoost(app, g)) w.comboPoints *= 2;
    g.coins.total += w.comboPoints;
    g.coins.currentPayout += w.comboPoints;
    w.pointsEarned += w.comboPoints;
    call(g.showMessage.coinsPostComboAward);
    saveWinnings(app, g);
    if (w.pointsEarned > 10000) {
      after(app, g, 100, [&app, &g] {
        if (g.showAward.bigWinPlayed) return;
        g.showAward.bigWinPlayed = true;
        play(app, g.sounds.bigAudio);
      });
    }
    // The round gives its count back before showNow starts the next animation, which takes a new
    // one, so awardCount does not pile up over a cascade.
    g.touchGroup.awardCount = std::max(0, g.touchGroup.awardCount - 1);
    g.showAward.comboShowing = false;
    call(g.combo.showNow, w.comboPoints);
    return;
  }

  // The cascade ends.
  app.data.set("CN", g.coins.total);
  storeAchievements(app, g);
  app.saveData();
  g.touchGroup.awardCount = std::max(0, g.touchGroup.awardCount - 1);
  g.showAward.comboShowing = false;
  // While the extend screen is up the hand-over is parked, but the reset below still runs at once.
  g.soloGame.runOrPark([&app, &g] { comboHandOver(app, g, true); });
  call(g.combo.reset);
}

}  // namespace

// The award doubles with each gem from three on: 3 give 1000, 4 give 2000, 5 give 4000, 9 give
// 64000. From 10 on it stays at 128000, which also bounds the shift.
int64_t comboBaseAward(int n) {
  if (n < 3) return 0;
  if (n >= 10) return 128000;
  return int64_t(1000) << (n - 3);
}

json& sceneAchievements(App& app, GameModules& g) {
  // The flags are copied from GCA while the scene's own set is empty. Later changes stay in
  // g.achieveFlags until storeAchievements writes them back.
  if (!g.achieveFlags.is_object() || g.achieveFlags.empty()) g.achieveFlags = app.data.ref("GCA");
  if (!g.achieveFlags.is_object()) g.achieveFlags = json::object();
  return g.achieveFlags;
}

void storeAchievements(App& app, GameModules& g) { app.data.set("GCA", sceneAchievements(app, g)); }

void comboHandOver(App& app, GameModules& g, bool afterCascade) {
  // At most one overlay opens per call, the letter bonus first, and play is not resumed in that
  // case.
  ShowAward& a = g.showAward;
  if (a.letterbonusShowing) return call(a.letterbonus);
  if (a.showSpecialOne) return call(a.specialOne);
  if (a.showSpecialTwo) return call(a.specialTwo);
  if (a.showSpecialThree) return call(a.specialThree);
  if (a.showSpecialFour) return call(a.specialFour);
  if (afterCascade) {
    after(app, g, 10, [&g] {
      // If awardCount was raised during the 10 ms, the clock and touch are left as they are.
      if (g.touchGroup.awardCount != 0) return;
      resumeClock(g);
      call(g.touchGroup.resumeTouchNow);
    });
  } else {
    // rotateGems does not pause the clock, so only touch is given back.
    after(app, g, 100, [&g] { call(g.touchGroup.resumeTouchNow); });
  }
}

void initCombo(App& app, GameModules& g) {
  Combo& c = g.combo;

  // Works from the gem counts in w.combo and leaves its results for the other steps: comboPoints
  // and noMore for cascadeStep, comboData for showNow, symbolMatched for addGems.
  c.check = [&app, &g] {
    Word& w = g.word;
    Combo& cb = g.combo;
    w.comboPoints = 0;
    cb.noMore = true;
    for (int k = 1; k <= 5; ++k) cb.symbolMatched[k] = false;
    const int64_t nts = app.data.num("NTS");
    const bool solo = !g.matchGame.isOn;
    const bool pair = solo && nts == 4;
    const bool wild = solo && nts == 5 && w.combo[6] >= 1;
    // The wild adds one gem to the lowest kind that has at least two. With two of kind 2, three of
    // kind 4 and a wild, kind 2 pays as three (1000), kind 4 pays 1000, and comboPoints becomes
    // 2000.
    int wildKind = 0;
    if (wild)
      for (int k = 1; k <= 5 && !wildKind; ++k)
        if (w.combo[k] >= 2) wildKind = k;
    int paying = 0;
    for (int k = 1; k <= 5; ++k) {
      // With NTS 4 a bare pair pays 1000, as much as three gems; comboBaseAward alone gives a pair
      // nothing.
      const int n = w.combo[k];
      int64_t award = 0;
      if (k == wildKind)
        award = comboBaseAward(n + 1);
      else if (pair && n == 2)
        award = 1000;
      else
        award = comboBaseAward(n);
      w.comboAward[k] = award;
      g.txt.comboData[k] = award > 0 ? 1 : 0;
      if (award > 0) {
        cb.symbolMatched[k] = true;
        w.comboPoints += award;
        ++paying;
      }
    }
    g.txt.comboData[6] = paying;
    g.showAward.comboShowing = paying > 0;
    if (paying > 0) cb.noMore = false;

    json& gca = sceneAchievements(app, g);
    // The raw counts decide here, so a pair raised to three by the wild does not set SY3_GN.
    for (int k = 1; k <= 5; ++k) {
      if (w.combo[k] == 3) gca["SY3_GN"] = true;
      if (w.combo[k] == 4) gca["SY4_GN"] = true;
    }
    if (paying >= 2 && !isFlag(gca, "SY23")) gca["SY23_GN"] = true;
  };

  // Picks the animation by the number of kinds that check left in comboData. That animation
  // schedules the next cascadeStep, so with no paying kind the chain stops here.
  c.showNow = [&g](int64_t bonus) {
    std::vector<int> kinds;
    for (int k = 1; k <= 5; ++k)
      if (g.txt.comboData[k]) kinds.push_back(k);
    const int n = int(kinds.size());
    if (n >= 2) g.showAward.comboShowing = true;
    switch (n) {
      case 1: call(g.showAward.one, kinds[0]); break;
      case 2: call(g.showAward.two, kinds[0], kinds[1]); break;
      case 3: call(g.showAward.three, kinds[0], kinds[1], kinds[2]); break;
      case 4: call(g.showAward.four, kinds[0], kinds[1], kinds[2], kinds[3]); break;
      case 5: call(g.showAward.five); break;
      default: break;
    }
    if (bonus > 0) call(g.scoreFx.showBonus, bonus);
  };

  auto mark = [](std::initializer_list<int> ks) {
    std::array<bool, 7> m{};
    for (int k : ks)
      if (k >= 1 && k <= 5) m[k] = true;
    return m;
  };
  g.showAward.one = [&app, &g, mark](int a) { awardAnimation(app, g, mark({a}), false); };
  g.showAward.two = [&app, &g, mark](int a, int b) { awardAnimation(app, g, mark({a, b}), false); };
  g.showAward.three = [&app, &g, mark](int a, int b, int d) {
    awardAnimation(app, g, mark({a, b, d}), false);
  };
  g.showAward.four = [&app, &g, mark](int a, int b, int d, int e) {
    awardAnimation(app, g, mark({a, b, d, e}), false);
  };
  // The mask can stay empty because all makes awardAnimation skip the kind test.
  g.showAward.five = [&app, &g] { awardAnimation(app, g, {}, true); };

  c.addGems = [&app, &g] {
    Word& w = g.word;
    // Taken before the counts are cleared further down.
    const bool wordWild = w.combo[6] > 0;
    for (int i = 1; i <= 20; ++i) {
      Tile& t = g.tiles[i];
      bool ofWord = w.comboTiles[i];
      if (t.comboFrame == 6 && wordWild) {
        g.combo.symbolMatched[6] = true;
        ofWord = true;
      }
      // The range test also guards the index into symbolMatched.
      if (!ofWord || t.comboFrame < 1 || t.comboFrame > 6 || !g.combo.symbolMatched[t.comboFrame])
        continue;
      // A wild only pulses and stays wild; a paid gem gets a random kind 1 to 5, possibly the same
      // one again.
      if (t.comboFrame != 6) t.setCombo(int(app.rt.random().range(1, 5)));
      if (t.combo) {
        t.combo->alpha = 1;
        rt::Tween up;
        up.time = 250;
        up.xScale = up.yScale = 1.2f;
        tween(app, g, t.combo, up);
      }
    }
    after(app, g, 500, [&app, &g] {
      // Running over the whole board brings back the gems and letters that awardAnimation hid,
      // without a record of which they were.
      for (int i = 1; i <= 20; ++i) {
        rt::Tween back;
        back.time = 300;
        back.xScale = back.yScale = 1;
        back.alpha = 0.85f;
        tween(app, g, g.tiles[i].combo, back);
        rt::Tween letter;
        letter.time = 300;
        letter.alpha = 1;
        tween(app, g, g.tiles[i].letter, letter);
      }
    });
    // Count the word's gems afresh for the next check.
    w.combo.fill(0);
    // The selection must last until reset, because it says which tiles count. If a word with gems
    // 2, 2, 2, 5, 5 has its three 2s re-dealt as 5, 1, 3, the next check finds three 5s and pays
    // 1000.
    for (int i = 1; i <= 20; ++i) {
      const int k = g.tiles[i].comboFrame;
      if (g.touchZone.core[i].isSelected && k >= 1 && k <= 6) ++w.combo[k];
    }
  };

  // Clears the per-word state, so it may run only after the last round: addGems still needs
  // comboTiles and isSelected. Zeroing awarded gives the next word its own five awards.
  c.reset = [&g] {
    for (int i = 1; i <= 20; ++i) {
      if (g.tiles[i].tile) g.tiles[i].tile->setFrame(1);
      g.touchZone.core[i].isSelected = false;
    }
    g.word.comboTiles.fill(false);
    g.tilePath.fill(0);
    g.word.combo.fill(0);
    g.word.comboPoints = 0;
    g.combo.awarded = 0;
  };

  c.rotateGems = [&app, &g] {
    call(g.touchGroup.endTouchNow);
    g.word.combo.fill(0);
    call(g.combo.reset);

    // Draw the new top row, column by column; a wild gem climbs back to the
    // top of its own column.
    std::array<int, 6> top{};
    // Tiles 16 to 20 are the bottom row, whose gems drop off the board; this keeps a wild there
    // from being lost.
    for (int col = 1; col <= 5; ++col)
      top[col] = g.tiles[15 + col].comboFrame == 6 ? 6 : int(app.rt.random().range(1, 5));
    std::array<int, 21> old{};
    for (int i = 1; i <= 20; ++i) old[i] = g.tiles[i].comboFrame;
    // Reading from the snapshot moves each gem down one row of five: the gem of tile 3 lands on
    // tile 8.
    for (int i = 20; i >= 6; --i) g.tiles[i].setCombo(old[i - 5]);
    for (int col = 1; col <= 5; ++col) g.tiles[col].setCombo(top[col]);

    // A copy of the board slides its gems down one row while the board
    // itself is hidden.
    rt::GroupPtr copy;
    rt::Group* parent = g.tileGroup ? g.tileGroup->parent() : nullptr;
    // Without a parent or tile sheet there is no slide, but the timers below still finish the
    // rotation.
    if (parent && g.gfx.tileSheet) {
      copy = rt::newGroup(parent);
      copy->name = "rotateCopy";
      copy->x = g.tileGroup->x;
      copy->y = g.tileGroup->y;
      for (int i = 1; i <= 20; ++i) {
        auto bg = rt::newSprite(copy.get(), g.gfx.tileSheet, g.gfx.tileData);
        bg->setFrame(1);
        bg->alpha = 0.85f;
        bg->x = tileCenterX(i);
        bg->y = tileCenterY(i);
      }
      // The 62 is the row distance of tileCenterY. New top gems start one row above and fade in,
      // while the old bottom row fades out as it slides away.
      auto gem = [&](int kind, int i, float dy, float a0, float a1) {
        auto s = rt::newSprite(copy.get(), g.gfx.comboSheet[6], g.gfx.comboData);
        s->setFrame(kind);
        s->x = tileCenterX(i);
        s->y = tileCenterY(i) + dy;
        s->alpha = a0;
        rt::Tween t;
        t.time = 500;
        t.y = s->y + 62;
        t.alpha = a1;
        tween(app, g, s, t);
      };
      for (int col = 1; col <= 5; ++col) gem(top[col], col, -62, 0, 0.85f);
      for (int i = 1; i <= 20; ++i) gem(old[i], i, 0, 0.85f, i > 15 ? 0.f : 0.85f);
      if (g.gfx.letterSheet)
        for (int i = 1; i <= 20; ++i) {
          auto l = rt::newSprite(copy.get(), g.gfx.letterSheet, g.gfx.letterData);
          l->setFrame(g.tiles[i].letterFrame);
          l->x = tileCenterX(i);
          l->y = tileCenterY(i);
        }
    }
    if (g.tileGroup) g.tileGroup->isVisible = false;
    // The copy was added to the same parent last, so the score effects are raised above it again.
    if (g.scoreFx.group) g.scoreFx.group->toFront();

    // The delay equals the 500 ms slide, so the real board, already holding the new gems, appears
    // just as the copy's gems reach their places.
    after(app, g, 500, [&g, copy] {
      if (copy) copy->removeSelf();
      if (g.tileGroup) g.tileGroup->isVisible = true;
      if (g.matchGame.isOn)
        call(g.matchGame.gc.saveNow);
      else
        call(g.saveTileSet);
    });
    after(app, g, 1000, [&app, &g] {
      g.soloGame.runOrPark([&app, &g] { comboHandOver(app, g, false); });
    });
  };
}

}  // namespace tz
