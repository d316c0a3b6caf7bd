// Every text the player can see stays inside the box it is drawn on and
// clear of the other texts and buttons on that box. The walk opens each
// screen, panel and message box of the game headless and reads the layout
// the renderer draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/backends/render.h"
#include "game/game_visit.h"
#include "shell/format_commas.h"
#include "shell/popup.h"
#include "store/top_spin.h"
#include "support/app_fixture.h"
#include "support/known_board.h"
#include "support/box_call_sites.h"
#include "support/layout_check.h"
#include "game/end_game.h"
#include "game/help_box.h"
#include "game/score_fx.h"
#include "game/show_award.h"
#include "game/word_input.h"
#include "game/game_board.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "match/stats.h"
#include "extras/tips.h"
#include "store/show_ads.h"
#include "store/transactions.h"
#include "game/touch_group.h"
#include "shell/app.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;
using tztest::layoutFaults;
using tztest::str;

// Runs the real app and checks its screens. A test gets to a screen with startApp and goTo, or
// with startGame for a running board, and then calls expectFits for each state worth looking at.
// Nothing here takes the app down at the start of startApp, so a test that starts several calls
// TearDown between them.
class TextFit : public tztest::AppFixture {
 protected:
  void startApp(tz::BuildFlags f = flagsFor(StoreBuild::Google),
                const char* record = R"({"SP": 3})", bool signInFails = false) {
    // The record is written before the app is made, and the sign-in switch is set between makeApp
    // and start, because both must be in place when the app runs.
    writeDoc("data.json", record);
    makeApp(f);
    rt->gameNetwork().initSucceeds = !signInFails;
    // Laid out with the fonts the renderer draws, as in the program.
    rt::installTextMeasurer(*rt);
    start();
  }
  // Checks what is on screen now, naming the place in the failure, as the
  // player sees it in a window at 1x and at 2x.
  void expectFits(const std::string& where) {
    // Adds one failure per fault and goes on, so a single run lists what is wrong at both scales.
    // The scale matters because the slack allowed is counted in window pixels; see
    // TheSlackIsInTheWindowsPixels.
    for (float scale : {1.f, 2.f})
      for (const std::string& f : layoutFaults(*rt, scale))
        ADD_FAILURE() << where << " at " << scale << "x: " << f;
  }
  // The game scene entered from a started app, with coins and gems to spend,
  // past the first games' tutorial and the boost choice.
  tz::GameVisit& startGame(const char* record = R"({"SP": 10, "CN": 6000, "GLD": 500})") {
    // Drops an app that may already run, so a test can call this more than once. The board is
    // written after that and before the new start; its first number is the seconds left on the
    // clock, here 120.
    TearDown();
    // A saved board: a board of its own skips the first game's help pages.
    writeTileSet(tztest::knownTileSet(120, 60));
    startApp(flagsFor(StoreBuild::Google), record);
    goTo("game");
    advance(3000);
    // The choice does not come up for every record, so it is checked when it does, then left
    // through its play button. The second wait gives the board time to come in.
    if (app->module<tz::TopSpin>().choiceOn) {
      expectFits("boost choice");
      tap(find("boostPlay"));
      advance(3000);
    }
    return game();
  }
  void goTo(const std::string& scene) {
    rt->scenes().gotoScene(scene);
    advance(1000);
    // A fatal assertion only leaves this function, not the test that called it. A failed change of
    // scene is therefore reported here, while the caller's next check still runs on the old
    // screen.
    ASSERT_EQ(rt->scenes().current(), scene);
  }
};

// The check itself, on small stages built to show each fault.
class TextFitCheck : public tztest::HeadlessAppFixture {
 protected:
  void SetUp() override {
    newApp(1, flagsFor(StoreBuild::Google));
    // Installed before a case builds its texts, so that they are measured with the fonts the
    // renderer draws.
    rt::installTextMeasurer(*rt);
  }

 public:
  // This and panel are public because the cases' lambdas call them through a plain TextFitCheck
  // reference. A test body belongs to a derived class, which could not reach protected members
  // that way.
  rt::Group& layer() { return rt->stage().overlays(); }
  std::shared_ptr<rt::Rect> panel(float x, float y, float w, float h) {
    // Placed by its centre: panel(240, 160, 200, 100) covers 140 to 340 across and 110 to 210
    // down. The fill is opaque, so it hides what was drawn before it unless a case lowers its
    // alpha.
    auto r = rt::newRect(&layer(), x, y, w, h);
    r->fill = rt::Color::rgb(0.2f, 0.2f, 0.2f);
    return r;
  }
};

// Each case builds a small stage and names a piece of the one fault it must give. An empty string
// means that the check must stay silent, which guards against false alarms as much as the others
// guard against misses.
TEST_F(TextFitCheck, FindsTextsLeavingTheirBoxOrOverlapping) {
  struct Case {
    const char* what;
    std::function<void(TextFitCheck&)> build;
    const char* fault;  // empty: fits
  } cases[] = {
      {"a short text inside a panel",
       [](TextFitCheck& f) {
         f.panel(240, 160, 200, 100);
         rt::newText(&f.layer(), "Hello", 240, 160, "", 16);
       },
       ""},
      {"a long line past the panel's right edge",
       [](TextFitCheck& f) {
         // Centred on a panel that runs only from 190 to 290, the line sticks out, and that still
         // has to be reported as a single fault.
         f.panel(240, 160, 100, 60);
         rt::newText(&f.layer(), "A rather long line of text", 240, 160, "", 16);
       },
       "leaves rect"},
      {"a text past the screen's left edge",
       [](TextFitCheck& f) { rt::newText(&f.layer(), "+60 coins", 10, 100, "", 16); },
       "leaves the screen"},
      {"wrapped lines below a box with a height",
       [](TextFitCheck& f) {
         f.panel(240, 160, 200, 100);
         auto t = rt::newText(&f.layer(), "one two three four five six seven", 240, 160, "", 16);
         // At 80 wide the seven words need several lines, while the box is only 20 high, about one
         // line at this size.
         t->setWrapBox(80, 20);
       },
       "is cut"},
      {"two texts on one panel",
       [](TextFitCheck& f) {
         f.panel(240, 160, 300, 100);
         // The centres are 30 apart across and 5 down, so the words run into each other although
         // both lie inside the panel.
         rt::newText(&f.layer(), "First words", 230, 160, "", 16);
         rt::newText(&f.layer(), "Second words", 260, 165, "", 16);
       },
       "overlaps"},
      {"a shadow under its text",
       [](TextFitCheck& f) {
         f.panel(240, 160, 300, 100);
         // The same words in black, one pixel off and drawn first, are a shadow. The check must
         // not take the pair for two texts that overlap.
         rt::newText(&f.layer(), "Shadowed", 241, 161, "", 16)->color = rt::Color::rgb(0, 0, 0);
         rt::newText(&f.layer(), "Shadowed", 240, 160, "", 16);
       },
       ""},
      {"a text under a button on the same panel",
       [](TextFitCheck& f) {
         f.panel(240, 160, 300, 200);
         // The text is centred at 200 and the button covers 190 to 220, so the button, drawn
         // later, lies over the words.
         auto t = rt::newText(&f.layer(), "Are you sure you want to leave?", 240, 200, "", 14);
         rt::ButtonLook look;
         look.upFile = "PNG/none.png";
         look.width = 80;
         look.height = 30;
         look.label = "YES";
         rt::newButton(&f.layer(), look, 240, 205);
       },
       "runs under the button"},
      {"a text under a half-transparent panel with a text of its own",
       [](TextFitCheck& f) {
         // Drawing order decides here. The first text lies under the panel but shows through at
         // half alpha, so it clashes with the text above. With the opaque panel of the next case
         // the first text is hidden and the same positions are fine.
         rt::newText(&f.layer(), "Level 1", 240, 160, "", 16);
         f.panel(240, 160, 300, 100)->alpha = 0.5f;
         rt::newText(&f.layer(), "+80 coins", 240, 162, "", 16);
       },
       "overlaps"},
      {"a text under an opaque panel with a text of its own",
       [](TextFitCheck& f) {
         rt::newText(&f.layer(), "Level 1", 240, 160, "", 16);
         f.panel(240, 160, 300, 100);
         rt::newText(&f.layer(), "+80 coins", 240, 162, "", 16);
       },
       ""},
      {"a short last line beside a picture in the corner it leaves free",
       [](TextFitCheck& f) {
         f.panel(240, 160, 400, 200);
         auto t = rt::newText(&f.layer(), "A first line that runs wide\nshort", 140, 120, "", 16);
         t->anchorX = 0;
         t->anchorY = 0;
         // The picture covers 310 to 350 across and 140 to 160 down, beside the short second line.
         // Judged by one rectangle around both lines it would count as a clash, so the check has
         // to go line by line.
         f.panel(330, 150, 40, 20)->fill = rt::Color::rgb(0.8f, 0.2f, 0.2f);
       },
       ""},
      {"a button label wider than the button",
       [](TextFitCheck& f) {
         rt::ButtonLook look;
         look.upFile = "PNG/none.png";
         look.width = 40;
         look.height = 30;
         look.label = "3 minutes";
         look.fontSize = 18;
         // The label is set at size 18 on a face only 40 wide. The fault speaks of an image
         // because the button's face is one.
         rt::newButton(&f.layer(), look, 240, 160);
       },
       "leaves image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Walks a copy of the list, since removeSelf takes each object out of the list it would
    // otherwise be walking. Emptying the layer keeps one case's objects out of the next.
    for (auto& ch : std::vector<rt::ObjectPtr>(layer().children())) ch->removeSelf();
    c.build(*this);
    const std::vector<std::string> faults = layoutFaults(*rt);
    if (std::string(c.fault).empty()) {
      // The message is built only when the expectation fails, and then the list has a first entry
      // to show.
      EXPECT_TRUE(faults.empty()) << faults.front();
    } else {
      // Exactly one fault: a second would mean that the same mistake is reported twice or that the
      // case shows more than it should. The next line also needs the entry to exist.
      ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "no fault" : faults.back());
      EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
  }
}

// The slack is in the window's pixels: an overhang of 1.5 content pixels is
// a pixel and a half at 1x, but three at 2x.
TEST_F(TextFitCheck, TheSlackIsInTheWindowsPixels) {
  rt::newText(&layer(), "Edge", 0, 100, "", 16)->anchorX = 0;
  // Glyphs need not start exactly at the text's x, so the layout is read once to learn where they
  // do.
  const rt::DrawnLayout l = rt::drawnLayout(rt->stage(), rt::installTextMeasurer(*rt), rt->config().resourceDir);
  ASSERT_EQ(l.texts.size(), 1u);
  // Moved so its glyphs start 1.5 left of the screen.
  auto& t = *std::dynamic_pointer_cast<rt::Text>(layer().children().back());
  // Takes off the measured start and then 1.5 more. If the glyphs began at 1 with x at 0, x
  // becomes -2.5 and they begin at -1.5.
  t.x = float(t.x) - l.texts[0].bounds.x0 - 1.5f;
  EXPECT_TRUE(layoutFaults(*rt, 1).empty());
  const std::vector<std::string> at2 = layoutFaults(*rt, 2);
  ASSERT_EQ(at2.size(), 1u);
  EXPECT_NE(at2[0].find("leaves the screen"), std::string::npos) << at2[0];
}

TEST_F(TextFit, MenuAndEveryScene) {
  // A fresh app for each, as a player enters it from the menu.
  for (const char* scene : {"menu", "menu_store", "acOption", "more", "matchGPGS", "matchGC",
                            "menu_gc", "game"}) {
    SCOPED_TRACE(scene);
    TearDown();
    startApp();
    // startApp already ends in the menu, so only the other scenes have to be entered. The game is
    // entered here without a saved board, unlike in startGame.
    if (std::string(scene) != "menu") goTo(scene);
    expectFits(scene);
  }
}

TEST_F(TextFit, AppleAndKindleMenus) {
  for (StoreBuild b : {StoreBuild::Apple, StoreBuild::Kindle}) {
    TearDown();
    startApp(flagsFor(b));
    expectFits("menu");
  }
}

TEST_F(TextFit, SignInPanelAndExitQuestion) {
  // A first run whose silent sign-in did not connect.
  startApp(flagsFor(StoreBuild::Google), R"({"SP": 0})", true);
  // Makes sure that the panel is really up; otherwise the check would pass on a plain menu.
  ASSERT_TRUE(showsText("SIGN IN"));
  expectFits("sign-in panel");
  TearDown();
  // The defaults give a record with games played and a sign-in that works, so no panel stands in
  // the way of the back key's question.
  startApp();
  key("back");
  ASSERT_TRUE(showsText("Are you sure you want to exit this game?"));
  expectFits("exit question");
}

TEST_F(TextFit, GameBoardAndItsMessages) {
  tz::GameVisit& g = startGame();
  expectFits("board");
  struct Line {
    const char* what;
    std::function<void(tz::GameVisit&)> show;
  } lines[] = {
      {"jump", [](tz::GameVisit& v) { v.showMessage.noJump(); }},
      {"not a word", [](tz::GameVisit& v) { v.showMessage.invalidWord("QWERTYUI"); }},
      {"used", [](tz::GameVisit& v) { v.showMessage.alreadyUsed("STREAMS"); }},
      {"in progress", [](tz::GameVisit& v) { v.showMessage.wordInProgress("STREAMERS"); }},
      {"made", [](tz::GameVisit& v) {
         v.word.addWin(1800);
         v.showMessage.wordCreated("STREAMERS");
       }},
  };
  for (const Line& l : lines) {
    g.showMessage.done();  // the next word's trace clears the line
    l.show(g);
    expectFits(std::string("message line: ") + l.what);
  }
  // Every 5th word's mark.
  g.word.resume(4, g.word.usedWords());
  g.showMessage.updateDots();
  g.showMessage.done();
  g.showMessage.noJump();
  expectFits("message line beside the mark");
}

TEST_F(TextFit, WordPopupSlidesClearOfTheDots) {
  tz::GameVisit& g = startGame();
  g.scoreFx.showWord("TEA", 60, 0);
  // Looks at 31 moments, 50 ms apart, because the popup moves and a clash may last only part of
  // its way.
  for (int t = 0; t <= 1500; t += 50) {
    expectFits("word popup at " + std::to_string(t) + " ms");
    advance(50);
  }
  g.scoreFx.showWord("STREAMERS", 180, 240);
  for (int t = 0; t <= 1500; t += 50) {
    expectFits("word popup with bonus at " + std::to_string(t) + " ms");
    advance(50);
  }
}

TEST_F(TextFit, HelpCardsAndPowerups) {
  tz::GameVisit& g = startGame();
  // The pick hints, centred across their card.
  for (const char* s : {"Select a tile you\nwant to change.", "Select a tile you\nwant to change\nthe letter to S.",
                        "Select two tiles\nyou want to swap."}) {
    g.helpBox.show(200, 170, s);
    expectFits(s);
    const rt::DrawnLayout l = rt::drawnLayout(rt->stage(), rt::installTextMeasurer(*rt), rt->config().resourceDir);
    auto t = std::find_if(l.texts.begin(), l.texts.end(), [&](const rt::DrawnText& d) { return d.text->text() == s; });
    // The iterator is used on the next line, so the card's text must have been found. It points
    // into l, which has to live as long as it does.
    ASSERT_NE(t, l.texts.end());
    // The free space left and right of the words may differ by 3 at most: 12 and 10 pass, 12 and 8
    // do not.
    EXPECT_NEAR(t->bounds.x0 - t->boxBounds.x0, t->boxBounds.x1 - t->bounds.x1, 3) << s;
    g.helpBox.close();
  }
  g.helpBox.show(310, 230, "Please spin before\nyou use powerup.");
  expectFits("spin first");
  g.helpBox.close();
  g.powerUp.show();
  advance(500);
  expectFits("powerup panel");
  using tz::PowerId;
  for (PowerId id : {PowerId::Swap, PowerId::Vowels, PowerId::Gemstone, PowerId::TopFlip,
                     PowerId::SideFlip}) {
    g.powerUp.power.help(id);
    advance(100);
    expectFits(std::string("powerup help ") + tz::Power::label(id));
    // Takes each help card away at once, so that the next one is not laid out on top of it.
    g.powerUp.power.removeNow();
  }
}

TEST_F(TextFit, ExtendScreenForEveryOffer) {
  struct Case {
    int64_t granted;
    const char* record;
    bool iap;
  } cases[] = {{120, R"({"SP": 10, "CN": 6000, "GLD": 500})", true},
               {120, R"({"SP": 10, "CN": 100, "GLD": 500})", true},
               {300, R"({"SP": 10, "CN": 100, "GLD": 500})", true},
               {1800, R"({"SP": 10, "CN": 100, "GLD": 500})", true},
               {2100, R"({"SP": 10, "CN": 100, "GLD": 500})", true},
               {300, R"({"SP": 14, "CN": 100, "GLD": 500})", true},  // with the invite
               {300, R"({"SP": 10, "CN": 100, "GLD": 500})", false},
               {1800, R"({"SP": 10, "CN": 100, "GLD": 500})", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.granted) + " " + c.record);
    TearDown();
    // Two seconds left: the clock runs out and the screen comes up.
    auto board = tztest::knownTileSet(2, 60);
    // The granted seconds come from the saved board, so they are put into it before the app starts
    // and reads it.
    board["MMT"] = c.granted;
    writeTileSet(board);
    startApp(flagsFor(StoreBuild::Google, tz::Edition::Standard, c.iap), c.record);
    goTo("game");
    advance(3000);
    if (app->module<tz::TopSpin>().choiceOn) {
      tap(find("boostPlay"));
      advance(3000);
    }
    // Waits in half-second steps, ten seconds at most, and stops as soon as the screen is on. The
    // assertion after it tells a screen that never came from one that does not fit.
    for (int k = 0; k < 20 && !game().soloGame.extendOn; ++k) advance(500);
    ASSERT_TRUE(game().soloGame.extendOn);
    advance(500);
    expectFits("extend screen after " + std::to_string(c.granted) + " s");
  }
}

TEST_F(TextFit, LetterBonus) {
  tz::GameVisit& g = startGame();
  // A big word's coin burst is still in the air when the 5th word's bonus opens.
  g.scoreFx.showCoins(2000);
  advance(400);
  g.word.resume(5, g.word.usedWords());
  g.showAward.letterbonus();
  for (int t = 0; t < 1500; t += 100) {
    expectFits("letter bonus");
    const rt::DrawnLayout l = rt::drawnLayout(rt->stage(), rt::installTextMeasurer(*rt), rt->config().resourceDir);
    for (const rt::DrawnText& title : l.texts) {
      if (title.text->text() != "Level 1") continue;
      // The general check is about texts and buttons; this one also keeps flying pieces, marked as
      // effects, off the title. Here any overlap at all fails, with no slack.
      for (const rt::DrawnBox& b : l.boxes)
        EXPECT_FALSE(b.effect && tztest::overlap(title.bounds, b.bounds) > 0)
            << "a coin flies over the title at " << t << " ms " << str(b.bounds);
    }
    advance(100);
  }
}

// The 5th word, traced by a finger: its coin line is still in the air when
// the letter bonus opens on its half-transparent panel.
TEST_F(TextFit, TheFifthWordsLetterBonusAsItOpens) {
  tz::GameVisit& g = startGame();
  // The word must be in the dictionary to count. Tiles 6, 7 and 8 of the known board are traced
  // for it, and with four words resumed it becomes the fifth.
  app->myDict.insert("DOG");
  g.word.resume(4, {"CAT", "W1", "W2", "W3"});
  tztest::dragThrough(*rt, g, {6, 7, 8});
  bool opened = false;
  for (int t = 0; t <= 1600; t += 100) {
    // Stays true once the overlay has been seen, even if it is gone later. Without it the loop
    // would pass just as well if the bonus never opened.
    opened = opened || find("letterBonusOverlay") != nullptr;
    expectFits("letter bonus at " + std::to_string(t) + " ms after the word");
    advance(100);
  }
  EXPECT_TRUE(opened);
}

// The 89th word brings the hint over the powerup button.
TEST_F(TextFit, TheHintAfterTheEightyNinthWord) {
  tz::GameVisit& g = startGame(R"({"SP": 10, "CN": 6000, "GLD": 500, "GF1": true})");
  app->myDict.insert("DOG");
  std::vector<std::string> used{"CAT"};
  // Adds W1 to W87 after CAT, which makes 88 words and matches the count given to resume. The
  // traced word is then the 89th.
  for (int k = 1; k < 88; ++k) used.push_back("W" + std::to_string(k));
  g.word.resume(88, used);
  tztest::dragThrough(*rt, g, {6, 7, 8});
  advance(2000);
  ASSERT_TRUE(showsText("Tap here to use Powerups!"));
  expectFits("hint");
}

// The screens and boxes over a running board, each as the player meets it.
TEST_F(TextFit, ScreensAndBoxesOverTheBoard) {
  tz::GameVisit& g = startGame();
  // Opens one thing, lets it settle, checks it and closes it. The 600 ms at the end let the
  // closing finish before the next step opens something on the same board.
  auto step = [&](const std::string& what, const std::function<void()>& open,
                  const std::function<void()>& close, int64_t settle = 1500) {
    SCOPED_TRACE(what);
    open();
    advance(settle);
    expectFits(what);
    close();
    advance(600);
  };
  for (int chest = 1; chest <= 4; ++chest)
    step("chest " + std::to_string(chest),
         [&] {
           g.word.resume(10 * chest, g.word.usedWords());
           if (chest == 1) g.showAward.specialOne();
           if (chest == 2) g.showAward.specialTwo();
           if (chest == 3) g.showAward.specialThree();
           if (chest == 4) g.showAward.specialFour();
         },
         [&] { g.showAward.removeOverlay(); g.touchGroup.showAll(); });
  step("stats panel", [&] { g.userStats.show(); }, [&] { rt->stage().overlayStack().back(); });
  step("gem gift", [&] { g.showMessage.giftPowerup(); }, [&] { g.showMessage.closeGift(); }, 300);
  step("hint", [&] { g.showMessage.tryPowerup(); }, [&] { g.showMessage.closeTry(); }, 300);
  step("rating request", [&] { g.showMessage.reviewRequest(nullptr); }, [&] { g.showMessage.removeReviewNow(); }, 300);
  for (int nts : {1, 3, 4, 5}) {
    // The notice depends on this value, so it is set before each one opens. It goes back to 0
    // afterwards so that the later steps run without a boost.
    app->data.NTS = nts;
    step("boost notice " + std::to_string(nts), [&] { g.showMessage.boost(nullptr); },
         [&] { g.showMessage.removeBoostNow(); }, 300);
  }
  app->data.NTS = 0;
  // The tutorial steps close nothing, because each next page is reached from the one still open.
  // The loop ends when the tips close or after page 8, and back then takes down what is left.
  step("tutorial page 1", [&] { g.showMessage.help([] {}); }, [] {}, 500);
  for (int page = 2; page <= 8 && app->module<tz::Tips>().isOpen(); ++page)
    step("tutorial page " + std::to_string(page), [&] { app->module<tz::Tips>().onNextTip(); }, [] {}, 500);
  rt->stage().overlayStack().back();
  advance(500);
  step("purchase sheet", [&] { rt->store().purchase(tz::productId(2)); },
       [&] { rt->stage().overlayStack().back(); }, 300);
}

// Each chest's prizes as they show after a pick, the largest among them.
TEST_F(TextFit, ChestPrizesAfterAPick) {
  tz::GameVisit& g = startGame();
  const float W = rt->stage().contentWidth(), H = rt->stage().contentHeight();
  // The closed chests, from the screen's centre, as each chest lays them out.
  const std::vector<std::vector<std::pair<float, float>>> at = {
      {{-110, 60}, {0, 60}, {110, 60}},
      {{-130, 60}, {-45, 60}, {45, 60}, {130, 60}},
      {{-120, 20}, {0, 20}, {130, 20}, {-60, 90}, {60, 90}},
      {{-120, 20}, {-20, 20}, {80, 20}, {-80, 100}, {20, 100}, {120, 100}}};
  bool largest = false;
  // Eight rounds give many picks in which the largest prize can turn up; the last check needs to
  // see it just once.
  for (int round = 0; round < 8; ++round)
    for (int chest = 1; chest <= 4; ++chest) {
      SCOPED_TRACE("chest " + std::to_string(chest));
      g.word.resume(25 * chest, g.word.usedWords());
      if (chest == 1) g.showAward.specialOne();
      if (chest == 2) g.showAward.specialTwo();
      if (chest == 3) g.showAward.specialThree();
      if (chest == 4) g.showAward.specialFour();
      advance(1500);
      for (const auto& [dx, dy] : at[size_t(chest - 1)]) {
        // The number of picks can be smaller than the number of places. Once the overlay is gone,
        // further taps would land on the board.
        if (!find("chestOverlay") && !find("letterBonusOverlay")) break;
        tapAt(W / 2 + dx, H / 2 + dy);
        advance(800);
        for (const std::string& t : texts())
          if (t.find("(largest)") != std::string::npos) largest = true;
        expectFits("chest " + std::to_string(chest) + " after a pick");
        tapAt(W / 2, H - 20);  // on to the next pick
        advance(600);
      }
      // Picks may be left over, so the overlay is removed and touch given back before the next
      // chest opens.
      g.showAward.removeOverlay();
      g.touchGroup.showAll();
      advance(300);
    }
  EXPECT_TRUE(largest) << "no pick showed the largest prize";
}

// A combo on a DOUBLE board: the flying "x2" badges stay under the message
// line, its word and its coins.
TEST_F(TextFit, DoublesBadgesLeaveTheMessageLineClear) {
  tz::GameVisit& g = startGame();
  app->data.NTS = 3;
  app->myDict.insert("COD");
  // C O D down the first column, whose gems are all alike.
  g.board.setLetter(6, tztest::letterIndex('O'));
  g.board.setLetter(11, tztest::letterIndex('D'));
  tztest::dragThrough(*rt, g, {1, 6, 11});
  int badges = 0;
  for (int t = 0; t <= 1500; t += 50) {
    const rt::DrawnLayout l =
        rt::drawnLayout(rt->stage(), rt::installTextMeasurer(*rt), rt->config().resourceDir);
    for (const rt::DrawnBox& b : l.boxes) {
      // Keeps only the flying pieces that belong to the badges' own group; coins and other effects
      // are passed over.
      if (!b.effect || !b.object->parent() || b.object->parent()->name != "particles:BOOST") continue;
      ++badges;
      for (const rt::DrawnText& d : l.texts)
        if (d.bounds.y1 < 70 && d.alpha >= 0.2f && tztest::overlap(d.bounds, b.bounds) > tztest::kSlack)
          ADD_FAILURE() << "a badge " << str(b.bounds) << " over \"" << d.text->text() << "\" "
                        << str(d.bounds) << " at " << t << " ms";
    }
    advance(50);
  }
  // With no badge seen, the loop above would have compared nothing.
  EXPECT_GT(badges, 0) << "no badge flew";
}

// The settings and Tips & More panels, page by page.
TEST_F(TextFit, SettingsAndTipsAndMorePanels) {
  for (const char* scene : {"acOption", "more"})
    for (const char* panel : {"moregames", "vornwick"}) {
      SCOPED_TRACE(std::string(scene) + " " + panel);
      TearDown();
      startApp();
      goTo(scene);
      ASSERT_TRUE(tap(find(std::string(panel) == "moregames" ? "button:Games" : "button:More")));
      advance(500);
      for (int page = 1; page <= 4; ++page) {
        expectFits(std::string(scene) + " " + panel + " page " + std::to_string(page));
        auto next = find(std::string(panel) + ":next");
        // On the last page the next button is gone or invisible, which ends the walk before the
        // limit of four.
        if (!next || next->effectiveAlpha() <= 0) break;
        tap(next);
        advance(300);
      }
    }
}

// The editions page of a build without purchases.
TEST_F(TextFit, EditionsPage) {
  startApp(flagsFor(StoreBuild::Google, tz::Edition::Standard, false));
  goTo("menu_store");
  advance(500);
  expectFits("editions page");
}

// The word burst and the cascade's bonus figure swell only as far as the
// screen is wide, and stay between its edges, however long the word.
TEST_F(TextFit, BigFiguresStayOnTheScreen) {
  tz::GameVisit& g = startGame();
  const float W = rt->stage().contentWidth();
  auto onScreen = [&](const std::string& what) {
    for (int t = 0; t <= 1300; t += 50) {
      const rt::DrawnLayout l =
          rt::drawnLayout(rt->stage(), rt::installTextMeasurer(*rt), rt->config().resourceDir);
      for (const rt::DrawnText& d : l.texts) {
        // Looks at the two swelling figures by name and with no slack: their glyphs must lie
        // between 0 and the content width at each of the 27 moments.
        if (d.text->name != "wordBurst" && d.text->name != "bonusPopup") continue;
        EXPECT_GE(d.bounds.x0, 0) << what << " \"" << d.text->text() << "\" at " << t << " ms";
        EXPECT_LE(d.bounds.x1, W) << what << " \"" << d.text->text() << "\" at " << t << " ms";
      }
      advance(50);
    }
  };
  g.scoreFx.showWord("WEALTHIEST", 200, 2000);
  onScreen("a long word and its bonus");
  g.scoreFx.showBonus(2000);
  onScreen("the cascade's bonus");
}

TEST_F(TextFit, BoostChoice) {
  // Where the player meets it: NEW GAME on the end screen, over the hidden board.
  tz::GameVisit& g = startGame(R"({"SP": 10, "GLD": 500})");
  ASSERT_TRUE(tap(g.btn.spin.button));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  // The end screen takes a while to make its buttons active, so NEW GAME is tapped only after
  // that, or after five seconds at most.
  for (int k = 0; k < 50 && !g.userStats.btnActive; ++k) advance(100);
  ASSERT_TRUE(tap(find("NEW GAME")));
  advance(1000);
  ASSERT_TRUE(app->module<tz::TopSpin>().choiceOn);
  expectFits("boost choice");
  // Its working buttons read as such: see-through faces, solid labels.
  for (const char* b : {"boostPlay", "boostPlayWith", "boostAddGems"}) {
    SCOPED_TRACE(b);
    auto button = std::dynamic_pointer_cast<rt::Button>(find(b));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->fields.value("isActive", false));
    // The effective alpha takes in the parents' too. The label must come out at exactly 1 while
    // the face is below it, so the fade has to sit on the face and not on the whole button.
    EXPECT_FLOAT_EQ(button->labelText()->effectiveAlpha(), 1);
    EXPECT_LT(button->upFace()->effectiveAlpha(), 1);
  }
}

// Every message box at its call sites in the game, at the size each asks for,
// with every text it can show.
TEST_F(TextFit, EveryMessageBoxOfTheGamesCallSites) {
  // Reads the calls out of the game's sources, so a new box is checked without being listed here.
  // Texts made by a function cannot be read that way; the map supplies a long sample for each,
  // such as "250,000" from formatCommas.
  const std::vector<tztest::BoxCall> calls = tztest::boxCallSites(
      std::string(TZ_SOURCE_DIR) + "/src",
      {{"openFailedText",
        [] { return tz::openFailedText("https://www.vornwick.example/tazzerin/help?topic=links&from=game"); }},
       {"formatCommas", [] { return tz::formatCommas(250000); }}});
  // A wrong source path would give no calls, and the loop below would pass without checking a box.
  ASSERT_FALSE(calls.empty());
  startApp();
  tz::Popup& p = app->popup();
  for (const tztest::BoxCall& c : calls) {
    SCOPED_TRACE(c.where);
    // A call whose text could not be worked out fails here, instead of slipping by with nothing to
    // show.
    EXPECT_FALSE(c.texts.empty()) << "its text is not read";
    for (const std::string& text : c.texts) {
      if (c.question)
        p.YesNo.show(c.width, c.height, text, c.cancel ? tz::YesNoKind::Cancel : tz::YesNoKind::No);
      else
        p.OK.show(c.width, c.height, text);
      advance(50);
      expectFits(c.where + " \"" + text + "\"");
      // Both kinds are closed whichever was shown, so that no box is left under the next one.
      p.closeOK();
      p.closeYesNo();
    }
  }
}

// Every message box the game shows, at the size it asks for.
TEST_F(TextFit, EveryMessageBox) {
  const std::string product = "Tazzerin";
  struct Box {
    float w, h;
    std::string text;
    int kind;  // 0: information box, 1: YES/NO, 2: YES/CANCEL
  } boxes[] = {
      {260, 200, "Are you sure you want to end this game?", 1},
      {260, 200, "You don't have enough gems. Do you want to get some?", 1},
      {260, 200, "Are you sure you want to end this game and submit your score now?", 1},
      {240, 160, "Store is not available\nat this time. Please\ntry again later.", 0},
      {260, 190, tz::kNotConnectedText, 0},
      {230, 180, tz::kSimulatorOnlyText, 0},
      {200, 140, "You don't have enough coins.", 0},
      {380, 260,
       "\nAre you sure you want to restore? Only do this if you purchased permanent Powerups "
       "but they're not showing up.",
       1},
      {380, 290,
       "\nAre you sure you want to restore? Only do this if you purchased permanent Powerups "
       "but they're not showing up, or if you removed ads but they still show up.",
       1},
      {240, 160, "Something went wrong.  Please try again.", 0},
      {320, 200, "Do you want to quit without waiting for the final score from Alexandrina?", 1},
      {260, 180, "Sign in to Google+ to see Achievements.", 1},
      {260, 180, "Sign in to Google+ to see Leaderboards", 1},
      {260, 180, "Sign in to Google+ to create a match game.", 1},
      {260, 180, "Sign in to Google+ to join a match game.", 1},
      {340, 260,
       "If you can't connect, you may have disabled Game Center.  Please exit and shutdown " +
           product + ".  Go to Game Center app, sign out and sign back in before returning to " +
           product + ".",
       0},
      {220, 160, "You are not signed\nin to Game Center.\nPlease sign in first.", 0},
      {230, 180, "Sorry, you can't start a game without an opponent.", 0},
      {260, 190, "It appears that the store\nis not available at this\ntime. Please try again\nlater.", 0},
      {220, 150, "Sorry, you don't have enough coins to trade.", 0},
      {260, 200, "Do you want to trade your 25,000 coins for 100 gems?", 1},
      {240, 160, "Your transaction was\ncancelled. Visit the\nstore to remove ads.", 0},
      {230, 160, "Server connection\ntimed out. Please\ntry again later.", 0},
      {250, 230,
       "Cannot connect to server.  Please try this Boost another time.  If problem persists, "
       "upgrade to latest version.",
       0},
      {280, 210, "You don't have enough\ngems. Do you want to\nbuy some?", 1},
  };
  startApp();
  tz::Popup& p = app->popup();
  for (const Box& b : boxes) {
    // The trace carries the box's text, since expectFits is given the same place name for all of
    // them.
    SCOPED_TRACE(b.text);
    if (b.kind == 0)
      p.OK.show(b.w, b.h, b.text);
    else
      p.YesNo.show(b.w, b.h, b.text, b.kind == 1 ? tz::YesNoKind::No : tz::YesNoKind::Cancel);
    advance(50);
    expectFits("message box");
    p.closeOK();
    p.closeYesNo();
  }
}

}  // namespace
