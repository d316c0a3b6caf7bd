// The solo clock and what happens when it runs out: the end question, the
// extend screen with its coin, gem, purchase and invitation offers, and the
// hand-over to the end of the game.
#include <vector>

#include "extras/tips.h"
#include "flow/flow.h"
#include "shell/popup.h"
#include "store/shop.h"

namespace tz {

// Puts the tile selection and the word being built back to their empty state. Indexes run from 1
// to 20 for tiles and 1 to 6 for combos, so slot 0 is left alone. A slot without a tile still has
// its selection and path cleared.
void resetSelection(GameModules& g) {
  for (int i = 1; i <= 20; ++i) {
    if (g.tiles[i].tile) g.tiles[i].tile->setFrame(1);
    g.touchZone.core[i].isSelected = false;
    g.word.comboTiles[i] = false;
    g.tilePath[i] = 0;
  }
  for (int k = 1; k <= 6; ++k) g.word.combo[k] = 0;
  g.word.startNew = true;
  g.word.points = 0;
  g.word.comboPoints = 0;
  g.word.longNum = 0;
  g.currentTile = 0;
  g.previousTile = 0;
}

namespace {

const char* kStoreUnavailable = "Store is not available\nat this time. Please\ntry again later.";

enum class Price { Coins, Gems, Hour };

struct Offer {
  std::string label;
  Price price;
  int64_t amount;   // coins or gems
  int64_t seconds;  // 0 for the store's hour
};

// Writes only the board record; coin and gem balances go through app.saveData. A failed write is
// logged and play goes on.
void saveRecord(App& app, GameModules& g) {
  nlohmann::json j;
  to_json(j, g.tileSet);
  if (!app.rt.storage().save("tileSet.json", j))
    app.log("tileSet.json: save failed; the board lives on in memory");
}

// Keeps an extend-screen object in its slot of the shared overlay array.
void keep(GameModules& g, size_t slot, const rt::ObjectPtr& o) {
  // The array only grows here, so longer arrays keep their size. A slot of 20 or more is ignored,
  // and removeExtend would then not find that object by slot.
  if (g.overlayElement.size() < 20) g.overlayElement.resize(20);
  if (slot < 20) g.overlayElement[slot] = o;
}

rt::ButtonPtr sheetButton(App& app, rt::Group* parent, const rt::SheetPtr& sheet, float w,
                          float h, float x, float y, const std::string& label, int sizeOffset,
                          std::function<void()> onRelease) {
  rt::ButtonLook look;
  look.sheet = sheet;
  look.upFrame = 1;
  look.overFrame = 2;
  look.width = w;
  look.height = h;
  look.label = label;
  look.font = app.myFont.name[3];
  look.fontSize = float(app.myFont.size + sizeOffset);
  return rt::newButton(parent, look, x, y, [f = std::move(onRelease)](rt::Button&) {
    if (f) f();
  });
}

}  // namespace

void initSoloClock(App& app, GameModules& g) {
  SoloGame& sg = g.soloGame;

  // Each tick takes one second off through checkNow. The handle is overwritten, so a clock already
  // running must be cancelled first, as showOver does.
  sg.startTimer = [&app, &g] {
    g.soloGame.timerOn = true;
    g.soloGame.checkTime = app.rt.timers().start(
        1000, [&g](const rt::TimerEvent&) { call(g.soloGame.checkNow); }, 0, g.owner);
  };

  sg.cancelTimer = [&app, &g] {
    g.soloGame.timerOn = false;
    if (g.soloGame.checkTime) app.rt.timers().cancel(g.soloGame.checkTime);
    g.soloGame.checkTime = 0;
  };

  // The repeating timer stays alive and only the flag drops, so checkNow ticks on without
  // counting. That is why resumeTimer sets the flag and starts no second timer.
  sg.pauseTimer = [&g] { g.soloGame.timerOn = false; };

  sg.resumeTimer = [&g] {
    if (g.soloGame.timerOn) return;
    g.soloGame.timerOn = true;
    // showTime skips a label that is not fully opaque, so the alpha has to come back for the
    // digits to move again.
    if (g.txt.timeLeft) g.txt.timeLeft->alpha = 1;
  };

  // The end comes one tick after zero is shown: from 2 the ticks give 1, then 0, and the third
  // tick takes the second branch. While paused neither branch runs.
  sg.checkNow = [&app, &g] {
    SoloGame& s = g.soloGame;
    if (s.time > 0 && s.timerOn) {
      --s.time;
    } else if (s.timerOn) {
      s.timerOn = false;
      s.time = 0;
      // Must be saved before showOver, which reloads the file and takes its time from MT. Old
      // seconds left there would bring up the end question instead of the extend screen.
      g.tileSet.MT = 0;
      saveRecord(app, g);
      if (app.rt.scenes().current() == "game") call(s.showOver);
    }
    call(s.showTime);
  };

  sg.showTime = [&g] {
    const TextPtr& t = g.txt.timeLeft;
    if (!t || t->alpha < 0.999f || g.txt.onBackCalled) return;
    t->setText(clockText(g.soloGame.time));
    // Anchored at the left edge, so the text keeps its starting point when its width changes.
    t->anchorX = 0;
    t->x = g.screen.W / 2 + 175;
  };

  // The board back in play after the end question's NO or a bought hour.
  auto resumeStep = [&app, &g] {
    g.txt.endNow = false;
    app.popup().closeYesNo();
    if (g.gfx.dotGroup) g.gfx.dotGroup->alpha = 1;
    call(g.touchGroup.showAll);
    call(g.soloGame.startTimer);
    call(g.soloGame.showTime);  // the new time at once, not a second later
  };

  // Serves both an empty clock and a game left early. After stopping the clock and hiding the
  // board it picks one way on: resume with a bought hour, ask whether to end, offer more time, or
  // end at once.
  sg.showOver = [&app, &g, resumeStep] {
    SoloGame& s = g.soloGame;
    const bool iap = app.flags.isIAP;
    // 1.
    call(s.cancelTimer);
    if (iap) app.myIAP.buy60Min = nullptr;
    // 2. The file may hold seconds that the store's hour added.
    rt::LoadResult r = app.rt.storage().load("tileSet.json");
    if (r.ok() && r.value.is_object()) {
      // Read into a separate record first, so a board that fails the check never replaces the one
      // in memory.
      TileSetRecord fresh;
      from_json(r.value, fresh);
      if (validBoard(fresh.CLTT, fresh.CCB)) g.tileSet = fresh;
      else app.log("tileSet.json: unsound board on reload; the record in memory is kept");
    } else {
      app.log("tileSet.json: not readable at the end of the clock; the record in memory is kept");
    }
    // The choice further down rests on this value: above zero leads to the end question, zero to
    // the offers or the end.
    s.time = g.tileSet.MT;
    // 3.
    if (g.showMessage.giftOn) {
      // The pending step is run once, then replaced so that it cannot run again later.
      if (app.doNext) app.doNext();
      app.doNext = doNothing;
    }
    // 4.
    if (g.tileLiner) g.tileLiner->alpha = 0;
    if (g.gfx.dotGroup) g.gfx.dotGroup->alpha = 0;
    if (g.showAward.multiAudio) {
      app.rt.audio().stop();
      g.showAward.multiAudio = false;
    }
    auto& parts = app.rt.particles();
    for (int i = 1; i <= 20; ++i) {
      if (g.txt.numX[i]) g.txt.numX[i]->alpha = 0;
      if (g.gfx.numX[i]) g.gfx.numX[i]->alpha = 0;
      const std::string e = "STAR_" + std::to_string(i);
      if (parts.hasEmitter(e)) {
        parts.stop(e);
        parts.setRate(e, "Twinkle", 38);
      }
    }
    // 5.
    call(g.touchGroup.hideAll);
    // 6.
    if (iap && app.myIAP.bought60min == true) {
      app.rt.after(
          10,
          [&app, &g, resumeStep] {
            app.myIAP.bought60min.reset();
            app.myIAP.buy60Min = nullptr;
            // The clock and board come back before the parked steps run, the same order that
            // extend keeps.
            resumeStep();
            g.soloGame.runParked();
          },
          g.owner);
    } else if (s.time > 0) {
      g.txt.endNow = true;
      app.popup().YesNo.show(
          260, 200, "Are you sure you want to end this game?", 1,
          [&g] { call(g.soloGame.endNow); }, resumeStep);
    } else if (iap) {
      app.myIAP.bought60min.reset();
      app.myIAP.buy60Min = nullptr;
      call(s.createScreen);
    } else if (g.tileSet.MMT < 2100) {
      call(s.createScreen);
    } else {
      app.sceneState.scene.clear();
      app.sceneState.temp = nullptr;
      resetSelection(g);
      call(s.endNow);
    }
  };

  sg.endNow = [&app, &g] {
    g.txt.endNow = false;
    if (g.showAward.multiAudio) {
      app.rt.audio().stop();
      g.showAward.multiAudio = false;
    }
    app.popup().closeYesNo();
    dropObject(g.txt.timeLeft);
    call(g.userStats.endGame, true);
  };

  // Clears slots 19 down to 1 and leaves slot 0. An empty array fails the first test, so the loop
  // body never runs. The three extendNow objects are dropped separately because they belong to the
  // invitation and sit outside the array.
  sg.removeExtend = [&g] {
    for (size_t k = std::min<size_t>(g.overlayElement.size(), 20); k-- > 1;) {
      dropObject(g.overlayElement[k]);
    }
    SoloGame& s = g.soloGame;
    for (rt::ObjectPtr* o : {&s.extendNow1, &s.extendNow2, &s.extendNow3}) dropObject(*o);
    dropObject(s.extendGroup);
    resetSelection(g);
    s.extendOn = false;
  };

  // Every way to more time ends the same: clock on, board back, parked steps run.
  auto extend = [&app, &g](int64_t seconds, bool saveData) {
    SoloGame& s = g.soloGame;
    s.time += seconds;
    g.tileSet.MT = s.time;
    g.tileSet.MMT += seconds;
    saveRecord(app, g);
    // Paid offers pass true because a balance has just changed; the invitation changes none and
    // passes false.
    if (saveData) app.saveData();
    call(s.removeExtend);
    call(s.startTimer);
    call(g.touchGroup.showAll);
    call(s.showTime);
    s.runParked();
  };

  auto closeQuestion = [&app, &g] {
    app.popup().closeYesNo();
    g.showMessage.popup = false;
    app.doNext = doNothing;
  };

  auto notEnoughGems = [&app, &g, closeQuestion] {
    // getNow calls this on YES, so the extend screen goes only when the player heads for the shop.
    // On NO it stays up with its offers.
    app.sceneState.temp = [&g] { call(g.soloGame.removeExtend); };
    if (app.flags.isIAP) app.myIAP.bought60min.reset();
    g.showMessage.popup = true;
    // Gives doNext the same effect as answering NO.
    app.doNext = [closeQuestion] {
      closeQuestion();
      return true;
    };
    app.popup().YesNo.show(260, 200, "You don't have enough gems. Do you want to get some?", 1,
                           [&g] { call(g.soloGame.getNow); }, closeQuestion);
  };

  sg.getNow = [&app, &g] {
    g.showMessage.popup = false;
    app.popup().closeYesNo();
    if (app.flags.isIAP) app.myIAP.bought60min.reset();
    // Has to run before the next lines: the step may be removeExtend, which turns extendOn off,
    // and temp is about to be given a new step.
    if (app.sceneState.temp) app.sceneState.temp();
    g.soloGame.extendOn = true;
    app.sceneState.scene = "game";
    // Left as the step for coming back from the shop: showOver reads the record again and, with no
    // time left, builds the offers anew.
    app.sceneState.temp = [&g] { call(g.soloGame.showOver); };
    if (app.flags.isIAP) {
      app.shop().create();
      app.myIAP.buy = true;
    } else {
      app.shop().noIAP();
    }
  };

  auto buyHour = [&app, &g] {
    // An unset connection check counts as offline. This return comes before anything is removed,
    // so the extend screen is still there behind the message.
    if (!app.myDevice.networkConnection || !app.myDevice.networkConnection() ||
        app.myDevice.isSimulator) {
      app.popup().OK.show(240, 160, kStoreUnavailable);
      return;
    }
    g.soloGame.showInvite = false;
    call(g.soloGame.removeExtend);
    // Marks a purchase as begun but not completed. The flag and the callback are both set before
    // the store is called, so they are ready whenever it answers. If showOver then finds the flag
    // still false and no time left, it shows the offers again.
    app.myIAP.bought60min = false;
    app.myIAP.buy = true;
    app.myIAP.buy60Min = [&g] { call(g.soloGame.showOver); };
    app.shop().buy60Min();
  };

  // Runs on the tap over the invitation overlay and grants 300 seconds. It also turns the activity
  // indicator off, since the tap may come before the five second timer does so.
  auto inviteReward = [&app, &g, extend] {
    app.rt.native().setActivityIndicator(false);
    g.soloGame.showInvite = false;
    extend(300, false);
    app.doNext = doNothing;
  };

  auto invite = [&app, &g, inviteReward](bool sms) {
    if (!app.myDevice.networkConnection || !app.myDevice.networkConnection()) {
      g.showMessage.popup = true;
      auto close = [&app, &g] {
        app.popup().closeOK();
        g.showMessage.popup = false;
      };
      app.doNext = [close] {
        close();
        return true;
      };
      app.popup().OK.show(260, 190, kNotConnectedText, close);
      return;
    }
    if (app.myDevice.isSimulator) {
      app.popup().OK.show(230, 180, kSimulatorOnlyText);
      return;
    }
    app.rt.native().setActivityIndicator(true);
    SoloGame& s = g.soloGame;
    // Hidden rather than dropped; removeExtend takes the group away once the reward is given.
    if (s.extendGroup) s.extendGroup->alpha = 0;
    const std::string intro = "I found this really interesting game called Tazzerin: " +
                              app.settings.productWebAddress;
    if (sms) {
      rt::SmsDraft d;
      d.body = intro + "  Let me know what you think!";
      app.rt.native().showSms(d);
    } else {
      rt::MailDraft m;
      m.subject = "Let's play Tazzerin!";
      m.body = intro + "\n\nLet me know what you think!";
      app.rt.native().showMail(m);
    }
    const float W = g.screen.W, H = g.screen.H;
    rt::Group* view = g.localGroup.group.get();
    auto back = rt::newImageRect(view, "PNG/darkblue320x140.png", 320, 140);
    back->x = W / 2;
    back->y = H / 2;
    back->alpha = 0.45f;
    s.extendNow1 = back;
    auto text = rt::newText(view, "", W / 2, H / 2, app.myFont.name[1],
                            float(app.myFont.size + 12));
    text->name = "extendNow2";
    s.extendNow2 = text;
    rt::ButtonLook look;
    // An invisible button over a 480 by 360 area. It accepts a tap from the start, even though the
    // text asking for one appears only after five seconds.
    look.upFile = look.overFile = "PNG/transparent.png";
    look.width = 480;
    look.height = 360;
    auto tap = rt::newButton(view, look, W / 2, H / 2, [inviteReward](rt::Button&) {
      inviteReward();
    });
    tap->name = "extendNow3";
    s.extendNow3 = tap;
    app.rt.after(
        5000,
        [&app, &g] {
          // An early tap has already dropped the text, so the pointer may be null or the object
          // removed; in both cases nothing is left to do.
          auto t = std::dynamic_pointer_cast<rt::Text>(g.soloGame.extendNow2);
          if (!t || t->removed()) return;
          t->setText("TAP TO CONTINUE");
          app.rt.native().setActivityIndicator(false);
        },
        g.owner);
  };

  // Picks the offers from MMT, lays them out in one row, then adds the invitation and the refusal.
  // Everything is kept in numbered slots so that removeExtend can find it.
  sg.createScreen = [&app, &g, extend, notEnoughGems, buyHour, invite] {
    SoloGame& s = g.soloGame;
    s.extendOn = true;
    const float W = g.screen.W, H = g.screen.H;
    const std::string font = app.myFont.name[3];
    const int base = app.myFont.size;
    const bool iap = app.flags.isIAP;
    // This only forgets the old pointers, so an earlier extend screen must have gone through
    // removeExtend first.
    g.overlayElement.assign(20, nullptr);

    auto grp = rt::newGroup(g.localGroup.group.get());
    grp->name = "extendGroup";
    s.extendGroup = grp;
    auto box = rt::newImageRect(grp.get(), "PNG/darkblue400x290.png", 380, 270);
    box->x = W / 2;
    box->y = H / 2;
    box->alpha = 0.5f;
    keep(g, 1, box);
    auto title = rt::newImageRect(grp.get(), "PNG/gameOver2.png", 180, 60);
    title->x = W / 2;
    title->y = H / 2 - 100;
    keep(g, 2, title);
    auto head = rt::newText(grp.get(), "Extend game by...", W / 2, H / 2 - 58, font,
                            float(base + 14));
    keep(g, 3, head);

    const int64_t m = g.tileSet.MMT;
    // The invitation comes up at exactly 300 seconds when the whole part of SP divides by 7, for
    // example 14 or 14.9. The flag then stays set until an offer is taken, the invitation is
    // rewarded or the player refuses.
    if (int64_t(app.data.real("SP")) % 7 == 0 && m == 300) s.showInvite = true;

    // One balance is tested and charged for the coin offer: the counter's.
    std::vector<Offer> offers;
    // Up to 180 seconds there is a single offer: 5000 coins when the counter holds that many,
    // otherwise 15 gems.
    if (m <= 180) {
      if (g.coins.total >= 5000)
        offers = {{"3 minutes", Price::Coins, 5000, 180}};
      else
        offers = {{"3 minutes", Price::Gems, 15, 180}};
    } else if (iap) {
      if (m <= 300)
        offers = {{"5 min", Price::Gems, 25, 300},
                  {"30 min", Price::Gems, 150, 1800},
                  {"60 min", Price::Hour, 0, 0}};
      else if (m < 2100)
        offers = {{"5 min", Price::Gems, 25, 300}, {"60 min", Price::Hour, 0, 0}};
      else
        offers = {{"60 minutes", Price::Hour, 0, 0}};
    } else {
      if (m <= 300)
        offers = {{"5 min", Price::Gems, 25, 300}, {"30 min", Price::Gems, 150, 1800}};
      else
        offers = {{"5 min", Price::Gems, 25, 300}};
    }
    const bool invitable = s.showInvite && m > 180 && m < 2100;
    // One offer inside the invitation's range happens only without the store and above 300
    // seconds; the two then share the row.
    const bool inviteOnRow = invitable && offers.size() == 1;

    const float rowY = H / 2 + 12;
    // Must hold one position per offer, since the loop below indexes both lists together. Buttons
    // are 100 wide, so steps of 115 leave gaps of 15 and steps of 120 leave gaps of 20.
    std::vector<float> xs;
    if (inviteOnRow)
      xs = {W / 2 + 100};
    else if (offers.size() == 1)
      xs = {W / 2};
    else if (offers.size() == 2)
      xs = {W / 2 - 60, W / 2 + 60};
    else
      xs = {W / 2 - 115, W / 2, W / 2 + 115};

    // The fullest case is three offers with the invitation: two gem offers take slots 4 to 11, the
    // hour 12 to 14, the invitation 15 to 17 and the refusal 18. That stays under the 20 slots;
    // another row of objects would not.
    size_t slot = 4;
    for (size_t k = 0; k < offers.size(); ++k) {
      // Copied so that the tap handler holds its own offer; the list is gone when this function
      // returns.
      const Offer o = offers[k];
      auto onTap = [&app, &g, o, extend, notEnoughGems, buyHour] {
        switch (o.price) {
          case Price::Coins:
            if (g.coins.total < o.amount) return;  // the balance fell since the build
            g.soloGame.showInvite = false;
            g.coins.total -= o.amount;
            // The counter, the stored value and the label change together, and before extend,
            // whose saveData call then follows the new balance.
            app.data.set("CN", g.coins.total);
            if (g.txt.coins) g.txt.coins->setText(formatCommas(g.coins.total));
            extend(o.seconds, true);
            break;
          case Price::Gems:
            // Gems are read at the moment of the tap, so a balance changed since the screen was
            // built is respected. Nothing is charged when they fall short.
            if (app.data.num("GLD") < o.amount) {
              notEnoughGems();
              return;
            }
            g.soloGame.showInvite = false;
            app.data.set("GLD", app.data.num("GLD") - o.amount);
            extend(o.seconds, true);
            break;
          case Price::Hour:
            buyHour();
            break;
        }
      };
      auto b = sheetButton(app, grp.get(), g.gfx.btnSheet3, 100, 65, xs[k], rowY, "", 10, onTap);
      b->name = "offer:" + o.label;
      keep(g, slot++, b);
      auto label = rt::newText(grp.get(), o.label, xs[k], rowY - 14, font, float(base + 10));
      keep(g, slot++, label);
      if (o.price == Price::Hour) {
        auto t = rt::newText(grp.get(), "Buy Now", xs[k], rowY + 14, font, float(base + 8));
        t->color = rt::Color::rgb(1, 1, 0);
        keep(g, slot++, t);
      } else {
        const bool coin = o.price == Price::Coins;
        auto icon = rt::newSprite(grp.get(), g.gfx.coinGemSheet, g.gfx.coinGemData);
        icon->setFrame(coin ? 1 : 2);
        icon->x = xs[k] - 28;
        icon->y = rowY + 14;
        keep(g, slot++, icon);
        auto t = rt::newText(grp.get(), formatCommas(o.amount), xs[k] + 10, rowY + 14, font,
                             float(base + 8));
        t->color = coin ? rt::Color::rgb(1, 1, 0) : rt::Color::rgb(0, 1, 0);
        keep(g, slot++, t);
      }
    }

    float noX = W / 2;
    const float bottomY = H / 2 + 100;
    if (invitable) {
      // Values 26 to 50 choose SMS and 1 to 25 email, an even split of the range.
      const bool sms = app.rt.random().range(1, 50) > 25;
      // The button is 185 wide. In the row it ends at W/2 + 32.5 and the offer starts at W/2 + 50.
      // At the bottom it ends at W/2 + 17.5, and the refusal, moved to W/2 + 105, starts at W/2 +
      // 45.
      const float ix = inviteOnRow ? W / 2 - 60 : W / 2 - 75;
      const float iy = inviteOnRow ? rowY : bottomY - 5;
      if (!inviteOnRow) noX = W / 2 + 105;
      auto b = sheetButton(app, grp.get(), g.gfx.btnSheet4, 185, 65, ix, iy, "", 10,
                           [invite, sms] { invite(sms); });
      b->name = "invite";
      keep(g, slot++, b);
      keep(g, slot++, rt::newText(grp.get(), "5 min", ix, iy - 14, font, float(base + 10)));
      auto t = rt::newText(grp.get(), sms ? "Invite Friends by SMS" : "Invite Friends by Email", ix,
                           iy + 14, font, float(base + 4));
      t->color = rt::Color::rgb(1, 1, 0);
      keep(g, slot++, t);
    }

    auto no = sheetButton(app, grp.get(), g.gfx.btnSheet2, 120, 40, noX, bottomY, "NO THANKS", 6,
                          [&app, &g] {
                            // Refusing also gives up the invitation and any purchase state, so a
                            // later showOver starts without them. The screen is removed before
                            // endNow hands over to the end of the game.
                            g.soloGame.showInvite = false;
                            app.sceneState.scene.clear();
                            app.sceneState.temp = nullptr;
                            if (app.flags.isIAP) {
                              app.myIAP.buy60Min = nullptr;
                              app.myIAP.bought60min.reset();
                            }
                            call(g.soloGame.removeExtend);
                            call(g.soloGame.endNow);
                          });
    no->name = "NO THANKS";
    keep(g, slot++, no);
  };
}

}  // namespace tz
