/*
 * Drives the menu screen of a started app by taps and keys and checks what the player would see
 * and what the platform was asked to do. A test writes its saved record first, then makes the app
 * for one store, sets up the platform's answers and calls start, which reads both. After a tap,
 * advance moves the clock so that scene changes and delayed steps can run before the result is
 * read. Tests that loop over several stores call TearDown and clear dir at the top of each round,
 * so no round sees the files or the app of another. The tests of the first-run sign-in panel build
 * on the same fixture but start without a record.
 */
#include <gtest/gtest.h>

#include "extras/tips.h"
#include "match/stats.h"
#include "main/main.h"
#include "main/menu.h"
#include "shell/popup.h"
#include "support/app_fixture.h"

namespace {

using tz::Edition;
using tz::StoreBuild;
using tztest::flagsFor;

// Shared by the menu tests and, as a base, by those of the sign-in panel. The reference from
// startMenu belongs to the current app, so a test that calls TearDown has to fetch it again.
class MenuTest : public tztest::AppFixture {
 protected:
  // A started app on the menu; a record with SP 3 skips the sign-in panel.
  tz::Menu& startMenu(tz::BuildFlags f, const char* record = R"({"SP": 3, "MFX": true})") {
    // Must come before start, which reads the file. A null record writes none and leaves the app
    // to begin as on a first run.
    if (record) writeDoc("data.json", record);
    makeApp(f);
    start();
    EXPECT_EQ(rt->scenes().current(), "menu");
    return app->module<tz::Menu>();
  }
  // Reads the labels from the button objects in list order, so a swapped pair fails the compare.
  // It does not tell whether they are visible; showsText does that.
  std::vector<std::string> mainLabels() {
    std::vector<std::string> out;
    for (auto& b : app->module<tz::Menu>().mainButtons) out.push_back(b->label());
    return out;
  }
  // The wait lets the scene change finish, so that the new scene has been entered when this
  // returns.
  void leaveTo(const std::string& scene) {
    rt->scenes().gotoScene(scene);
    advance(500);
  }
};

// Loading is a step of the first menu visit in a run, guarded by loadFirstTime. The word count is
// a loose lower bound, so edits to the word list do not break the test, while the 19 sounds are
// counted exactly.
TEST_F(MenuTest, FirstLoadFillsTheWordListAndSoundsOnce) {
  startMenu(flagsFor(StoreBuild::Google));
  EXPECT_FALSE(app->sceneState.loadFirstTime);
  EXPECT_GT(app->myDict.size(), 1000u);
  ASSERT_EQ(app->sceneState.sounds.size(), 19u);
  // A key can be present with an empty handle, so the pointer is checked before the next lines
  // follow it.
  ASSERT_TRUE(app->sceneState.sounds["tapAudio"]);
  EXPECT_EQ(app->sceneState.sounds["tapAudio"]->path, "SND/oggTap.ogg");
  EXPECT_EQ(app->sceneState.sounds["badWordAudio"]->path, "SND/oggTap.ogg");
  EXPECT_EQ(app->sceneState.sounds["bigAudio"]->path, "SND/oggBigwin.ogg");
  EXPECT_TRUE(app->initAds);
  EXPECT_TRUE(rt->ads().started());
  EXPECT_EQ(rt->ads().calls()[0].params["provider"], "vungle");

  // Coming back to the menu loads nothing again.
  app->myDict.clear();
  // The dictionary was emptied by hand just before. If this second visit loaded the list again, it
  // would be full at the end.
  leaveTo("more");
  leaveTo("menu");
  EXPECT_TRUE(app->myDict.empty());
}

// The sound table gets all its 19 keys even when the files behind them are absent, so code that
// plays a sound has to cope with an empty handle.
TEST_F(MenuTest, AppleSoundsAndKindleStartsNoAdverts) {
  startMenu(flagsFor(StoreBuild::Apple));
  // Apple builds ask for the "aac" files (not shipped here: empty handles).
  EXPECT_EQ(app->sceneState.sounds.size(), 19u);
  EXPECT_EQ(app->storeBuild.soundFile("Prip"), "SND/aacPrip.aac");
  TearDown();
  dir.clear();
  startMenu(flagsFor(StoreBuild::Kindle));
  // On Kindle initAds is set although the advert service was not started: the flag says that the
  // step was passed, not that adverts are running.
  EXPECT_TRUE(app->initAds);
  EXPECT_FALSE(rt->ads().started());
}

// startMenu has no way to change the runtime's configuration, so the app is made here by hand,
// with a callback that points the resources at the documents folder. The missing list must not
// keep the menu from opening.
TEST_F(MenuTest, MissingWordListLeavesTheDictionaryEmpty) {
  writeDoc("data.json", R"({"SP": 3})");
  makeApp(flagsFor(StoreBuild::Google), {}, [this](rt::RuntimeConfig& c) {
    c.resourceDir = docs();  // no word list there
  });
  start();
  EXPECT_TRUE(app->myDict.empty());
  EXPECT_EQ(rt->scenes().current(), "menu");
}

// The rows for SP 9 and SP 10 stand on either side of the point where "TIPS & MORE" shortens to
// "MORE". Kindle differs in its first two labels, as it offers friends' scores in place of a
// match.
TEST_F(MenuTest, LabelsFollowTheBuildAndGamesPlayed) {
  struct Case {
    StoreBuild store;
    const char* record;
    std::vector<std::string> labels;
  } cases[] = {
      {StoreBuild::Google, R"({"SP": 9})", {"PLAY SOLO", "PLAY MATCH", "STORE", "TIPS & MORE"}},
      {StoreBuild::Apple, R"({"SP": 10})", {"PLAY SOLO", "PLAY MATCH", "STORE", "MORE"}},
      {StoreBuild::Kindle, R"({"SP": 3})", {"PLAY GAME", "FRIENDS SCORES", "STORE", "TIPS & MORE"}},
  };
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    startMenu(flagsFor(c.store), c.record);
    EXPECT_EQ(mainLabels(), c.labels);
    for (const auto& l : c.labels) EXPECT_TRUE(showsText(l)) << l;
    auto& b = app->module<tz::Menu>().mainButtons;
    // Positions are taken from the middle of the screen's height, 160. The first button lies at
    // 160 - 115 = 45 and the fourth at 225, which is 180 lower, or three steps of 60.
    EXPECT_FLOAT_EQ(b[0]->y, 160 - 115);
    EXPECT_FLOAT_EQ(b[3]->y, 160 - 115 + 180);
    EXPECT_EQ(b[0]->labelText()->fontSize(), 18);
  }
}

// Icons stand 60 apart and the row is centred on x 240: five of them reach from -120 to 120, four
// from -90 to 90. Leaving one out therefore moves the others, as the Google row shows.
TEST_F(MenuTest, IconRowPerBuild) {
  struct Case {
    StoreBuild store;
    std::map<std::string, float> xs;  // offsets from the centre; absent: hidden
  } cases[] = {
      {StoreBuild::Apple, {{"gamecenter", -120}, {"mail", -60}, {"stats", 0}, {"sms", 60}, {"settings", 120}}},
      {StoreBuild::Kindle, {{"quit", -120}, {"mail", -60}, {"stats", 0}, {"sms", 60}, {"settings", 120}}},
      {StoreBuild::Google, {{"quit", -90}, {"mail", -30}, {"stats", 30}, {"settings", 90}}},
  };
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    tz::Menu& m = startMenu(flagsFor(c.store));
    for (const auto& [key, off] : c.xs) {
      // Asserted first because indexing the map with a missing key would add an empty pointer,
      // which the next line would then follow.
      ASSERT_TRUE(m.iconButtons.count(key)) << key;
      EXPECT_FLOAT_EQ(m.iconButtons[key]->x, 240 + off) << key;
      EXPECT_FLOAT_EQ(m.iconButtons[key]->y, 160 + 125) << key;
      EXPECT_EQ(m.iconButtons[key]->alpha, 1) << key;
    }
    if (c.store == StoreBuild::Google) {
      // On Google the sms button still exists but is fully transparent; a tap on it must not draft
      // a message.
      EXPECT_EQ(m.iconButtons["sms"]->alpha, 0);
      tap(m.iconButtons["sms"]);
      EXPECT_TRUE(rt->native().smses().empty());
    }
  }
}

// Each row goes from the menu to a scene and back again. The Google row with SP 5 has to end in
// the same scene as the one with SP 6, with the tutorial on the way.
TEST_F(MenuTest, ButtonsLeadWhereTheyLead) {
  struct Case {
    StoreBuild store;
    int button;  // 0..3, or -1 for the settings icon
    const char* record;
    const char* scene;
  } cases[] = {{StoreBuild::Google, 1, R"({"SP": 3})", "matchGPGS"},
               {StoreBuild::Apple, 1, R"({"SP": 3})", "matchGC"},
               {StoreBuild::Google, 2, R"({"SP": 3})", "menu_store"},
               {StoreBuild::Google, 3, R"({"SP": 6})", "more"},
               {StoreBuild::Google, 3, R"({"SP": 5})", "more"},  // through the tutorial
               {StoreBuild::Kindle, 1, R"({"SP": 3})", "menu"},   // FRIENDS SCORES: nothing
               {StoreBuild::Google, -1, R"({"SP": 3})", "acOption"}};
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    tz::Menu& m = startMenu(flagsFor(c.store), c.record);
    // Both arms are turned into ObjectPtr to give the conditional a single type.
    tap(c.button >= 0 ? rt::ObjectPtr(m.mainButtons[c.button]) : rt::ObjectPtr(m.iconButtons["settings"]));
    advance(600);
    // Below six games the tutorial comes first; its X goes on to the scene.
    if (app->module<tz::Tips>().isOpen()) {
      tap(find("tips:close"));
      advance(600);
    }
    EXPECT_EQ(rt->scenes().current(), c.scene) << c.button << " " << c.record;
    // Button 1 marks a match on Google and Apple. On Kindle the same position holds FRIENDS
    // SCORES, so the flag has to stay off there.
    EXPECT_EQ(app->myMatch.isMatch, c.button == 1 && c.store != StoreBuild::Kindle);
    // Every screen leads back to the menu: the lobbies by their close button.
    if (std::string(c.scene) != "menu") {
      const std::string scene = c.scene;
      // The way out depends on the scene: a lobby's close button is looked for first, then the
      // close button by scene name, and a scene with neither gets a tap in the middle of the
      // screen.
      if (auto close = find("lobby:close"))
        tap(close);
      else if (scene == "more" || scene == "acOption")
        tap(find("button:close"));
      else if (scene == "menu_store")
        tap(find("shop close"));
      else
        tapAt(240, 160);
      advance(600);
      EXPECT_EQ(rt->scenes().current(), "menu");
      EXPECT_FALSE(app->myMatch.isMatch);  // the menu's enter clears it
    }
  }
}

// 5 and 6 lie on either side of the limit: with 5 the tutorial opens over the menu and its close
// button leads on to "more", with 6 the tap goes there directly.
TEST_F(MenuTest, TipsAndMoreOpensTheTutorialFirstBelowSixGames) {
  for (int sp : {5, 6}) {
    TearDown();
    dir.clear();
    tz::Menu& m = startMenu(flagsFor(StoreBuild::Google), sp == 5 ? R"({"SP": 5})" : R"({"SP": 6})");
    // The tutorial clears every particle effect when it closes.
    rt->particles().createType("marker", rt::ParticleProps{});
    tap(m.mainButtons[3]);
    advance(600);
    EXPECT_EQ(app->module<tz::Tips>().isOpen(), sp == 5) << sp;
    if (app->module<tz::Tips>().isOpen()) {
      EXPECT_EQ(rt->scenes().current(), "menu") << "the tutorial is up over the menu";
      EXPECT_EQ(m.view->alpha, 0) << "the menu is hidden under the tutorial";
      tap(find("tips:close"));
      advance(600);
    }
    EXPECT_EQ(rt->scenes().current(), "more") << sp;
    // With SP 6 the marker must survive, which shows that the tutorial was not opened and closed
    // unnoticed during the wait.
    EXPECT_EQ(rt->particles().hasType("marker"), sp == 6) << sp;
    EXPECT_FALSE(app->module<tz::Tips>().isOpen());
  }
}

// Stands in for the game scene: records that it was entered.
class EnteredScene : public rt::Scene {
 public:
  // Keeps a reference to the test's counter, which must therefore outlive the last call of
  // enter(). Counting, rather than setting a flag, lets a test notice a scene that was entered
  // twice.
  explicit EnteredScene(int& n) : n_(n) {}
  void enter() override { ++n_; }

 private:
  int& n_;
};

TEST_F(MenuTest, PlaySoloStopsTheMusicAndEntersTheGame) {
  tz::Menu& m = startMenu(flagsFor(StoreBuild::Google));
  int entered = 0;
  // Defined before the tap, so that the scene change lands in the counting scene and no real game
  // has to run.
  rt->scenes().define("game", [&] { return std::make_unique<EnteredScene>(entered); });
  // Music has to be playing at this point, or the check for silence after the tap would prove
  // nothing.
  ASSERT_FALSE(rt->audio().playingChannels().empty());
  // Set to the wrong value on purpose, so that the solo button has to clear it.
  app->myMatch.isMatch = true;
  tap(m.mainButtons[0]);
  // Checked before the clock moves: the tap itself stops the music and resets the flag, and the
  // scene follows later.
  EXPECT_TRUE(rt->audio().playingChannels().empty());
  EXPECT_FALSE(app->myMatch.isMatch);
  advance(600);
  EXPECT_EQ(rt->scenes().current(), "game");
  EXPECT_EQ(entered, 1);
}

// A saved matchSet.json is what changes the route. Without one the same button on an Apple build
// leads to the "matchGC" lobby; with one it goes straight into the game, still marked as a match.
TEST_F(MenuTest, PlayMatchOnAppleResumesASavedMatch) {
  writeDoc("matchSet.json", R"({"MT": 100})");
  tz::Menu& m = startMenu(flagsFor(StoreBuild::Apple));
  int entered = 0;
  rt->scenes().define("game", [&] { return std::make_unique<EnteredScene>(entered); });
  tap(m.mainButtons[1]);
  advance(600);
  EXPECT_TRUE(app->myMatch.isMatch);
  EXPECT_EQ(rt->scenes().current(), "game");
  EXPECT_EQ(entered, 1);
}

// Both texts are built around the web address from the settings, in one line for the sms and with
// blank lines for the mail. No recipient is filled in.
TEST_F(MenuTest, InvitationsAndTheirGuards) {
  tz::Settings s;
  s.productWebAddress = "https://example.test/tz";
  writeDoc("data.json", R"({"SP": 3})");
  makeApp(flagsFor(StoreBuild::Apple), s);
  start();
  tz::Menu& m = app->module<tz::Menu>();
  tap(m.iconButtons["sms"]);
  ASSERT_EQ(rt->native().smses().size(), 1u);
  EXPECT_EQ(rt->native().smses()[0].body,
            "I found this really interesting game called Tazzerin: https://example.test/tz  Let's "
            "play together!");
  EXPECT_TRUE(rt->native().smses()[0].to.empty());
  tap(m.iconButtons["mail"]);
  ASSERT_EQ(rt->native().mails().size(), 1u);
  const auto& mail = rt->native().mails()[0];
  EXPECT_TRUE(mail.to.empty());
  EXPECT_EQ(mail.subject, "Let's play Tazzerin!");
  EXPECT_EQ(mail.body,
            "I found this really interesting game called Tazzerin:\n\nhttps://example.test/tz\n\n"
            "Let's play together!");

  // Offline: the not-connected box, and nothing is drafted.
  online = false;
  tap(m.iconButtons["mail"]);
  EXPECT_TRUE(app->popup().OK.isShowing());
  EXPECT_TRUE(showsText(
      "It appears that you are\nnot connected to the\nInternet at this time.\nPlease try again later."));
  // The width tells the boxes apart: 260 is the not-connected box, 230 the one shown on the
  // simulator.
  EXPECT_EQ(app->popup().OK.box->width(), 260);
  EXPECT_EQ(rt->native().mails().size(), 1u);
}

// Fixes the order of the two guards. On the simulator an invitation is refused with the 230 wide
// box, but when the device is offline as well, the connection check comes first and its 260 wide
// box appears.
TEST_F(MenuTest, SimulatorHasNoInvitationsButOfflineWins) {
  writeDoc("data.json", R"({"SP": 3})");
  makeApp(flagsFor(StoreBuild::Kindle), {}, [](rt::RuntimeConfig& c) { c.environment = "simulator"; });
  start();
  tz::Menu& m = app->module<tz::Menu>();
  tap(m.iconButtons["sms"]);
  EXPECT_TRUE(showsText("Sorry, this feature is not available on Simulator."));
  EXPECT_EQ(app->popup().OK.box->width(), 230);
  // Closed before the next tap, so that the width read afterwards belongs to the new box and not
  // to this one.
  app->popup().closeOK();
  online = false;
  tap(m.iconButtons["mail"]);
  EXPECT_EQ(app->popup().OK.box->width(), 260);
  EXPECT_TRUE(rt->native().smses().empty());
}

// Takes the icon through both outcomes after a failed start-up sign-in: offline it brings up a
// box, online it signs in again and moves on to "menu_gc".
TEST_F(MenuTest, GameCenterIconGuardsAndStartsGameCenter) {
  writeDoc("data.json", R"({"SP": 3, "GCON": true})");
  makeApp(flagsFor(StoreBuild::Apple));
  rt->gameNetwork().initSucceeds = false;  // the start-up sign-in failed
  start();
  EXPECT_FALSE(app->GNInit);
  online = false;
  tap(app->module<tz::Menu>().iconButtons["gamecenter"]);
  EXPECT_TRUE(app->popup().OK.isShowing());
  app->popup().closeOK();
  online = true;
  // Clears the calls made during start, so that the "init" found below can come from this tap
  // alone.
  rt->gameNetwork().clearCalls();
  rt->gameNetwork().initSucceeds = true;
  tap(app->module<tz::Menu>().iconButtons["gamecenter"]);
  EXPECT_TRUE(rt->gameNetwork().called("init"));
  advance(600);
  EXPECT_EQ(rt->scenes().current(), "menu_gc");
  EXPECT_TRUE(app->GNInit);
}

// On Kindle the back key on the bare menu asks before it quits, and quitting takes the answer Yes.
TEST_F(MenuTest, ExitQuestionOnBack) {
  startMenu(flagsFor(StoreBuild::Kindle));
  EXPECT_TRUE(key("back"));
  auto alerts = rt->native().openAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Exit Game?");
  EXPECT_EQ(alerts[0].message, "Are you sure you want to exit this game?");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Yes", "No"}));
  // Back over the question answers it as its second button (No): it
  // closes, it is not asked twice, and nothing quits.
  key("back");
  EXPECT_TRUE(rt->native().openAlerts().empty());
  EXPECT_TRUE(rt->stage().overlayStack().empty());
  // Posted work is run before looking, because a quit takes effect there, as the Yes case below
  // does; checking sooner could miss a wrong one.
  rt->runPosted();
  EXPECT_FALSE(rt->quitRequested());
  key("back");
  // Alert buttons are counted from 1, so this is "Yes".
  rt->native().pressAlert(1);
  rt->runPosted();
  EXPECT_TRUE(rt->quitRequested());
}

// The back key over a box does what a tap on it (the OK box) or its second
// button (the question) does, the top box first, one a press.
TEST_F(MenuTest, BackWithABoxOpenClosesOnlyTheBox) {
  startMenu(flagsFor(StoreBuild::Google));
  int closed = 0, yes = 0, no = 0;
  app->popup().OK.show(200, 150, "Info", [&] { ++closed; });
  key("back");
  EXPECT_FALSE(app->popup().OK.isShowing());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(rt->native().openAlerts().empty());
  // Shown without a callback this time, so closed must still be 1 at the end.
  app->popup().OK.show(200, 150, "Info");
  // The No callback closes the question itself through closeYesNo(). Counting both answers shows
  // that one press gives one No and never a Yes.
  app->popup().YesNo.show(300, 200, "Q?", tz::YesNoKind::No, [&] { ++yes; }, [&] {
    ++no;
    app->popup().closeYesNo();
  });
  key("back");  // the question lies on top
  EXPECT_FALSE(app->popup().YesNo.isShowing());
  EXPECT_TRUE(app->popup().OK.isShowing());
  EXPECT_EQ(no, 1);
  key("back");
  EXPECT_FALSE(app->popup().OK.isShowing());
  EXPECT_EQ(yes, 0);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(rt->stage().overlayStack().empty());
  EXPECT_TRUE(rt->native().openAlerts().empty());
  key("back", "up");  // other phases are only swallowed
  EXPECT_TRUE(rt->native().openAlerts().empty());
  // With both boxes gone the key has its plain menu meaning again and asks the exit question, so
  // neither box left anything behind that swallows it.
  key("back");
  EXPECT_EQ(rt->native().openAlerts().size(), 1u);
}

// The same key that asks the exit question on Google and Kindle has no effect here.
TEST_F(MenuTest, AppleBuildsHaveNoKeyListener) {
  startMenu(flagsFor(StoreBuild::Apple));
  key("back");
  EXPECT_TRUE(rt->native().openAlerts().empty());
}

// One press is a step of 0.1, held between 0 and 1: 0.95 goes to 1.0 rather than 1.05, and twelve
// steps down from 1.0 stop at 0 rather than -0.2. Three steps up then give 0.3, compared with a
// tolerance because 0.1 has no exact float form.
TEST_F(MenuTest, VolumeStepsStayWithinZeroAndOne) {
  startMenu(flagsFor(StoreBuild::Google));
  rt->audio().setVolume(0.95f);
  EXPECT_FALSE(key("volumeUp"));  // passed on to the device too
  EXPECT_FLOAT_EQ(rt->audio().volume(), 1.0f);
  key("volumeUp");
  EXPECT_FLOAT_EQ(rt->audio().volume(), 1.0f);
  for (int i = 0; i < 12; ++i) key("volumeDown");
  EXPECT_FLOAT_EQ(rt->audio().volume(), 0.0f);
  key("volumeUp");
  key("volumeUp");
  key("volumeUp");
  EXPECT_NEAR(rt->audio().volume(), 0.3f, 1e-6);
  // The release of the key is swallowed, unlike the press, and must not add a second step.
  EXPECT_TRUE(key("volumeUp", "up"));
  EXPECT_NEAR(rt->audio().volume(), 0.3f, 1e-6);
}

// On Google the stats icon opens a sub-menu in place of the panel. Back then peels off one layer a
// press: panel, sub-menu, and at last the exit question.
TEST_F(MenuTest, GoogleStatsSubMenuAndTheBackKeyChain) {
  tz::Menu& m = startMenu(flagsFor(StoreBuild::Google));
  tap(m.iconButtons["stats"]);
  EXPECT_TRUE(m.statsMenuOpen());
  EXPECT_TRUE(showsText("MY STATS"));
  EXPECT_TRUE(showsText("GOOGLE PLAY"));
  // The menu's buttons are hidden by alpha and not removed, so closing the sub-menu only has to
  // turn them back on.
  EXPECT_EQ(m.mainButtons[0]->alpha, 0);
  EXPECT_EQ(m.iconButtons["stats"]->alpha, 0);
  // The stats panel over the sub-menu: back closes it as its close button
  // does, back to the sub-menu; the next press closes the sub-menu.
  ASSERT_TRUE(tap(find("statsSubMenu:MY STATS")));
  ASSERT_TRUE(app->module<tz::Stats>().statsOpen());
  key("back");
  EXPECT_FALSE(app->module<tz::Stats>().statsOpen());
  EXPECT_FALSE(find("statsPanel"));
  EXPECT_TRUE(m.statsMenuOpen());
  EXPECT_EQ(m.statsSubMenu->alpha, 1);
  key("back");
  EXPECT_FALSE(m.statsMenuOpen());
  EXPECT_EQ(m.mainButtons[0]->alpha, 1);
  EXPECT_FALSE(m.statsSubMenu);
  // Checked before the last press: neither of the two presses that closed a layer may also have
  // asked to exit.
  EXPECT_TRUE(rt->native().openAlerts().empty());
  key("back");
  EXPECT_EQ(rt->native().openAlerts().size(), 1u);
}

// The Google Play panel can be left by its close button or by the back key, and both have to end
// on the same visible sub-menu.
TEST_F(MenuTest, GooglePlayPanelReturnsToTheSubMenu) {
  tz::Menu& m = startMenu(flagsFor(StoreBuild::Google));
  m.showStats();
  ASSERT_TRUE(m.statsSubMenu);
  // The Google Play panel's close button brings the sub-menu back.
  rt::ButtonPtr google;
  // Looks through the sub-menu's own children and keeps the pointer. The same button is tapped
  // again after the panel has closed, which works because the sub-menu is hidden meanwhile and not
  // built anew.
  for (auto& c : m.statsSubMenu->children())
    if (c->name == "statsSubMenu:GOOGLE PLAY") google = std::static_pointer_cast<rt::Button>(c);
  ASSERT_TRUE(google);
  tap(google);
  EXPECT_TRUE(app->module<tz::Stats>().choiceOpen());
  tap(find("choice:close"));
  EXPECT_FALSE(app->module<tz::Stats>().choiceOpen());
  EXPECT_EQ(m.statsSubMenu->alpha, 1);
  EXPECT_TRUE(m.statsMenuOpen());
  // Back with the Google Play panel up shows the sub-menu again.
  tap(google);
  ASSERT_TRUE(app->module<tz::Stats>().choiceOpen());
  key("back");
  EXPECT_FALSE(app->module<tz::Stats>().choiceOpen());
  EXPECT_FALSE(find("choice:close"));
  ASSERT_TRUE(m.statsSubMenu);
  EXPECT_EQ(m.statsSubMenu->alpha, 1);
  // Its close button brings back the menu.
  rt::ButtonPtr close;
  for (auto& c : m.statsSubMenu->children())
    if (c->name == "statsSubMenu:close") close = std::static_pointer_cast<rt::Button>(c);
  tap(close);
  EXPECT_FALSE(m.statsMenuOpen());
  EXPECT_EQ(m.mainButtons[1]->alpha, 1);
  // Bringing the menu back must not simply show all icons: on Google the sms icon was hidden
  // before and has to stay so.
  EXPECT_EQ(m.iconButtons["sms"]->alpha, 0);
}

// Apple has no sub-menu, so closing the panel leads directly back to the menu. Here the sms icon
// does return to full alpha, as it belongs to the Apple row.
TEST_F(MenuTest, OtherBuildsOpenTheStatsPanelStraightAway) {
  tz::Menu& m = startMenu(flagsFor(StoreBuild::Apple));
  tap(m.iconButtons["stats"]);
  EXPECT_FALSE(m.statsSubMenu);
  EXPECT_TRUE(app->module<tz::Stats>().statsOpen());
  EXPECT_EQ(m.mainButtons[0]->alpha, 0);
  // Its close button runs the return step.
  tap(app->module<tz::Stats>().closeBtn);
  EXPECT_FALSE(app->module<tz::Stats>().statsOpen());
  EXPECT_EQ(m.mainButtons[0]->alpha, 1);
  EXPECT_EQ(m.iconButtons["sms"]->alpha, 1);
}

class SignInPanelTest : public MenuTest {
 protected:
  // A first Google run whose silent sign-in did not connect.
  void firstRun() {
    // No record is written, as one with SP 3 would skip the panel. The failing sign-in is set
    // after makeApp, which creates the fake network, and before start, which uses it.
    makeApp(flagsFor(StoreBuild::Google));
    rt->gameNetwork().initSucceeds = false;
    start();
  }
};

// While the panel is up the menu's own labels are not shown. Closing it raises SP from 0 to 0.5,
// and a second visit to the menu finds no panel.
TEST_F(SignInPanelTest, FirstRunShowsOnlyThePanelAndSkipClosesIt) {
  firstRun();
  tz::Menu& m = app->module<tz::Menu>();
  ASSERT_TRUE(m.friendPanel.group);
  EXPECT_TRUE(m.friendPanel.isActive);
  EXPECT_TRUE(showsText("SIGN IN"));
  EXPECT_TRUE(showsText("SKIP"));
  EXPECT_FALSE(showsText("PLAY SOLO"));
  tap(m.friendPanel.skipButton);
  EXPECT_FALSE(m.friendPanel.isActive);
  EXPECT_TRUE(showsText("PLAY SOLO"));
  EXPECT_FALSE(showsText("SIGN IN"));
  EXPECT_DOUBLE_EQ(app->data.SP, 0.5);
  // A later visit in the same run shows no panel.
  leaveTo("more");
  leaveTo("menu");
  EXPECT_FALSE(app->module<tz::Menu>().friendPanel.isActive);
  EXPECT_TRUE(showsText("PLAY SOLO"));
  EXPECT_FALSE(showsText("SIGN IN"));
}

// The panel waits for a fixed time and not for the answer: it is still active at 990 and gone at
// 1010, around a limit of 1000. The outcome shows in GNInit alone; SP becomes 0.5 either way, so a
// failed login does not hold the player at the panel.
TEST_F(SignInPanelTest, SignInClosesAfterASecondWhateverTheOutcome) {
  for (bool ok : {true, false}) {
    TearDown();
    dir.clear();
    firstRun();
    rt->gameNetwork().loginSucceeds = ok;
    tz::Menu& m = app->module<tz::Menu>();
    tap(m.friendPanel.signInButton);
    EXPECT_TRUE(rt->native().activityIndicator());
    ASSERT_TRUE(rt->gameNetwork().called("login"));
    EXPECT_TRUE(rt->gameNetwork().calls().back().params.is_object());
    advance(990);
    EXPECT_TRUE(m.friendPanel.isActive);
    advance(20);
    EXPECT_FALSE(m.friendPanel.isActive);
    EXPECT_FALSE(rt->native().activityIndicator());
    EXPECT_EQ(app->GNInit, ok);
    EXPECT_DOUBLE_EQ(app->data.SP, 0.5);
    EXPECT_TRUE(showsText("PLAY SOLO"));
  }
}

// A player answer with fields of the wrong type still signs the player in;
// the mistyped fields count as missing.
TEST_F(SignInPanelTest, MistypedPlayerAnswerStillSignsIn) {
  firstRun();
  rt->gameNetwork().loginSucceeds = true;
  // Set before the tap, since the login it starts reads the player from here.
  rt->gameNetwork().localPlayer = {{"playerID", 42}, {"alias", nullptr}};
  tap(app->module<tz::Menu>().friendPanel.signInButton);
  advance(1100);
  EXPECT_TRUE(app->GNInit);
  EXPECT_EQ(app->myMatch.userID, "");
  EXPECT_EQ(app->myMatch.userAlias, "");
  EXPECT_TRUE(rt->errors().empty());
}

// The close is still pending when the scene changes, and 1500 is well past its time. SP staying at
// 0 shows that its step was dropped, and the empty error list that it did not touch a menu that
// had been left.
TEST_F(SignInPanelTest, DelayedCloseDoesNothingOnceTheMenuIsLeft) {
  firstRun();
  tz::Menu& m = app->module<tz::Menu>();
  tap(m.friendPanel.signInButton);
  rt->scenes().gotoScene("more");
  advance(1500);
  EXPECT_EQ(rt->scenes().current(), "more");
  EXPECT_DOUBLE_EQ(app->data.SP, 0);
  EXPECT_TRUE(rt->errors().empty());
}

// Over this panel one press closes both layers, unlike boxes on the plain menu, which go one at a
// time. It counts as a skip, with the same 0.5 in SP.
TEST_F(SignInPanelTest, BackClosesThePanelAndABoxOverItTogether) {
  firstRun();
  tz::Menu& m = app->module<tz::Menu>();
  app->popup().OK.show(200, 150, "Over the panel");
  key("back");
  EXPECT_FALSE(m.friendPanel.isActive);
  EXPECT_FALSE(app->popup().OK.isShowing());
  EXPECT_DOUBLE_EQ(app->data.SP, 0.5);
  EXPECT_TRUE(showsText("PLAY SOLO"));
  EXPECT_TRUE(rt->native().openAlerts().empty());
}

// Uses a record with SP 3, so that the sign-in panel does not take the back key first.
TEST_F(SignInPanelTest, TutorialBackCloseDoesNotAsk) {
  tz::Menu& m = startMenu(flagsFor(StoreBuild::Google));
  app->module<tz::Tips>().showNow(nullptr, nullptr);
  ASSERT_TRUE(app->module<tz::Tips>().isOpen());
  // The tutorial was opened directly and not through the menu button, so the test hides the menu
  // itself; the back key then has to make it visible again.
  m.view->alpha = 0;
  key("back");
  EXPECT_FALSE(app->module<tz::Tips>().isOpen());
  EXPECT_EQ(m.view->alpha, 1);
  EXPECT_TRUE(rt->native().openAlerts().empty());
}

}  // namespace
