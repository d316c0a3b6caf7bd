/*
 * Drives the acOption and more scenes of a complete app the way a player would, by taps and keys,
 * and checks the sound switch, the mail and web links, the restore question, the panels and the
 * ways out. Each test first calls startOn, which writes a saved record, starts the app on it and
 * goes to the scene; the other helpers work on the scene that is current then. Results are read
 * from the scene's labels, the popups, the saved data.json and what the runtime recorded of
 * sounds, mails, opened addresses and store calls. Tests that loop over cases call TearDown
 * themselves before the next startOn, so that no case sees the app of the one before. The
 * connection is played by the flag online, which a test changes just before the tap that should
 * notice it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "extras/ac_option.h"
#include "extras/more.h"
#include "extras/tips.h"
#include "platform/backends/headless.h"
#include "shell/popup.h"
#include "support/app_fixture.h"

namespace {

using tz::Edition;
using tz::StoreBuild;
using tztest::flagsFor;

class SettingsScenes : public tztest::AppFixture {
 protected:
  // The order matters: the record has to be on disk before the app starts, and the 500 ms let the
  // scene change finish before the current scene is checked. The default record names neither SFX
  // nor MFX, and the switch then starts at Sound On.
  void startOn(const std::string& scene, const char* record = R"({"SP": 3})",
               tz::BuildFlags f = flagsFor(StoreBuild::Google), bool simulator = false) {
    writeDoc("data.json", record);
    makeApp(f, {}, [simulator](rt::RuntimeConfig& c) {
      // Set while the runtime is still being configured; without the flag the environment keeps
      // its own value.
      if (simulator) c.environment = "simulator";
    });
    start();
    rt->scenes().gotoScene(scene);
    advance(500);
    ASSERT_EQ(rt->scenes().current(), scene);
  }
  // Valid only while acOption is the current scene: on another scene the cast gives null, and null
  // is dereferenced here. The same holds for more() and its scene.
  tz::AcOption& settings() { return *dynamic_cast<tz::AcOption*>(rt->scenes().currentScene()); }
  tz::More& more() { return *dynamic_cast<tz::More*>(rt->scenes().currentScene()); }
  // Fails with the name when no such object is found, and so never taps a null one. It returns
  // nothing because ASSERT_TRUE can only be used in a void function.
  void press(const std::string& name) {
    auto o = find(name);
    ASSERT_TRUE(o) << name;
    tap(o);
  }
  std::string soundLabel() { return settings().soundSwitch().label->text(); }
  int soundIcon() { return settings().soundSwitch().icon->frame(); }
  // Counts the starts of the theme in the play history, not whether it sounds now. Tests compare
  // the count before and after a tap to see a restart.
  int themePlays() {
    return static_cast<int>(std::count_if(
        rt->audio().played().begin(), rt->audio().played().end(),
        [](const rt::PlayRecord& r) { return r.path == "SND/oggTheme.ogg"; }));
  }
  // Asks only whether channel 1, the theme's, is busy at this moment.
  bool themeOnItsChannel() {
    auto c = rt->audio().playingChannels();
    return std::find(c.begin(), c.end(), 1) != c.end();
  }
  // Gives "" when no box is up, so one comparison can check both the text of a box and its
  // absence.
  std::string okText() {
    return app->popup().OK.isShowing() ? app->popup().OK.text->text() : std::string();
  }
};

// Four records give three states, because SFX decides first: with SFX false the switch reads Sound
// Off with icon 6 whether MFX is true or false. Music Off needs SFX true and MFX false.
TEST_F(SettingsScenes, SwitchShowsTheStateItFindsOnEntry) {
  struct Case {
    const char* record;
    const char* label;
    int icon;
  } cases[] = {{R"({"SP": 3, "SFX": true, "MFX": true})", "Sound On", 5},
               {R"({"SP": 3, "SFX": true, "MFX": false})", "Music Off", 8},
               {R"({"SP": 3, "SFX": false, "MFX": false})", "Sound Off", 6},
               {R"({"SP": 3, "SFX": false, "MFX": true})", "Sound Off", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    TearDown();
    startOn("acOption", c.record);
    EXPECT_EQ(soundLabel(), c.label);
    EXPECT_EQ(soundIcon(), c.icon);
    EXPECT_TRUE(showsText("Settings & More"));
  }
}

// Follows one full turn of the switch, as SFX/MFX: true/true, then true/false, false/false and
// back to true/true. The theme stops at the first tap and starts again at the third, hence exactly
// one more play than before.
TEST_F(SettingsScenes, ThreeTapsCycleTheSwitchAndTheRecordIsSavedOnLeaving) {
  startOn("acOption", R"({"SP": 3, "SFX": true, "MFX": true})");
  ASSERT_TRUE(themeOnItsChannel());
  const int before = themePlays();
  struct Step {
    const char* label;
    bool sfx, mfx, theme;
  } steps[] = {{"Music Off", true, false, false},
               {"Sound Off", false, false, false},
               {"Sound On", true, true, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    tap(settings().soundSwitch().button);
    EXPECT_EQ(soundLabel(), s.label);
    EXPECT_EQ(app->data.SFX, s.sfx);
    EXPECT_EQ(app->data.MFX, s.mfx);
    EXPECT_EQ(themeOnItsChannel(), s.theme);
  }
  EXPECT_EQ(themePlays(), before + 1) << "the theme starts again, looped, on its channel";
  // Reads the last play of any sound, so the theme has to start after whatever else the tap plays.
  EXPECT_EQ(rt->audio().played().back().loops, -1);
  EXPECT_TRUE(settings().hasChanged);
  // Not saved until the scene is left.
  EXPECT_EQ(readDoc("data.json")["MFX"], true);
  // Three taps brought the switch back to where it began, so a fourth is needed to make the record
  // differ from the file: SFX stays true and MFX becomes false.
  tap(settings().soundSwitch().button);  // Music Off
  press("button:close");
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_EQ(readDoc("data.json")["MFX"], false);
  EXPECT_EQ(readDoc("data.json")["SFX"], true);
}

TEST_F(SettingsScenes, LeavingWithoutATapWritesNothing) {
  startOn("acOption");
  // With the file gone, a save of any content would show, even one that wrote the same values
  // again.
  std::filesystem::remove(std::filesystem::path(docs()) / "data.json");
  press("button:close");
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_FALSE(docExists("data.json"));
}

// Here Sound Off goes with music that is still playing, so the tap has only SFX to change. A
// second start would raise the count of plays.
TEST_F(SettingsScenes, SoundOnDoesNotRestartAThemeThatStillPlays) {
  // Sound effects off, music left on: the theme plays from start-up.
  startOn("acOption", R"({"SP": 3, "SFX": false, "MFX": true})");
  ASSERT_TRUE(themeOnItsChannel());
  const int before = themePlays();
  tap(settings().soundSwitch().button);
  EXPECT_EQ(soundLabel(), "Sound On");
  EXPECT_TRUE(app->data.SFX);
  EXPECT_TRUE(app->data.MFX);
  EXPECT_EQ(themePlays(), before);
  EXPECT_TRUE(themeOnItsChannel());
}

TEST_F(SettingsScenes, MissingThemeStillTurnsSoundOn) {
  startOn("acOption", R"({"SP": 3, "SFX": false, "MFX": false})");
  // Stands for a theme that could not be loaded: the switch and MFX must still change, with the
  // channel left silent.
  app->themeAudio = nullptr;
  tap(settings().soundSwitch().button);
  EXPECT_EQ(soundLabel(), "Sound On");
  EXPECT_TRUE(app->data.MFX);
  EXPECT_FALSE(themeOnItsChannel());
}

// The mail opens only when the app is online and outside the simulator. Otherwise the box names
// the reason and no mail is recorded.
TEST_F(SettingsScenes, FeedbackMailBehindItsGuardsInBothScenes) {
  struct Case {
    const char* scene;
    bool online, simulator;
    const char* box;  // "" when the mail opens
  } cases[] = {{"acOption", false, false, tz::kNotConnectedText},
               {"acOption", true, true, tz::kSimulatorOnlyText},
               {"acOption", true, false, ""},
               {"more", false, false, tz::kNotConnectedText},
               {"more", true, true, tz::kSimulatorOnlyText},
               {"more", true, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.online ? " online" : " offline") +
                 (c.simulator ? " simulator" : ""));
    TearDown();
    startOn(c.scene, R"({"SP": 3})", flagsFor(StoreBuild::Google), c.simulator);
    // Set after the start and right before the press, so the guard meets the value of this case.
    online = c.online;
    press("button:Feedback");
    EXPECT_EQ(okText(), c.box);
    if (std::string(c.box).empty()) {
      // Exactly one, although an earlier case may have opened a mail too: the list belongs to the
      // runtime of this case.
      ASSERT_EQ(rt->native().mails().size(), 1u);
      const rt::MailDraft& m = rt->native().mails()[0];
      EXPECT_EQ(m.to, std::vector<std::string>{app->settings.emailVorn});
      EXPECT_EQ(m.subject, "Feedback on Tazzerin");
      EXPECT_EQ(m.body, "Here's my feedback: ");
    } else {
      EXPECT_TRUE(rt->native().mails().empty());
    }
  }
}

// Runs in the simulator throughout, to show that the links, unlike the feedback mail, are not held
// back by it.
TEST_F(SettingsScenes, WebLinksTestTheConnectionOnly) {
  startOn("acOption", R"({"SP": 3})", flagsFor(StoreBuild::Google), true);
  online = false;
  press("link:Privacy Policy");
  EXPECT_EQ(okText(), tz::kNotConnectedText);
  // Without closing it, the next check could read the box of the first link and pass for the
  // second.
  app->popup().closeOK();
  press("link:Vornwick Games");
  EXPECT_EQ(okText(), tz::kNotConnectedText);
  app->popup().closeOK();
  EXPECT_TRUE(rt->native().urls().empty());
  online = true;  // in the simulator too
  press("link:Privacy Policy");
  press("link:Vornwick Games");
  // Compares the whole list, so the order of the presses counts and nothing else may have been
  // opened.
  EXPECT_EQ(rt->native().urls(), (std::vector<std::string>{app->settings.privacyPageAddress,
                                                           app->settings.makerSiteAddress}));
  EXPECT_FALSE(app->popup().OK.isShowing());
}

// A desktop with nothing to open a link or mail: the box says so and shows
// the address, where before nothing at all happened.
TEST_F(SettingsScenes, AnAddressNothingOpensShowsABoxWithTheAddress) {
  // The box texts include their line breaks; the web address is itself split over two lines after
  // a dot.
  struct Case {
    const char* scene;
    const char* control;
    const char* failure;  // "" when the address opens
    const char* box;
  } cases[] = {
      {"acOption", "button:Feedback", "no program to open it",
       "No mail program could\nopen a mail to\nsupport@vornwick.example"},
      {"more", "button:Feedback", "no program to open it",
       "No mail program could\nopen a mail to\nsupport@vornwick.example"},
      {"acOption", "link:Privacy Policy", "no program to open it",
       "No program could open\nthis address:\nhttps://www.vornwick.\nexample/privacy"},
      {"acOption", "link:Privacy Policy", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.control);
    TearDown();
    startOn(c.scene);
    // An empty reason lets the address open. The cast to a reference throws if the app runs on
    // another backend, so a wrong setup cannot go unnoticed.
    dynamic_cast<rt::HeadlessBackend&>(rt->backend()).openFailure = c.failure;
    press(c.control);
    advance(50);  // the report reaches the loop on its next frame
    EXPECT_EQ(okText(), c.box);
    // Compares two truth values: the log line must be there with a failure and must be absent
    // without one.
    EXPECT_EQ(rt->log().contains("could not open"), std::string(c.failure) != "");
  }
}

// Takes the question through three answers: NO, YES while offline and YES while online. Only the
// last may reach the store.
TEST_F(SettingsScenes, RestoreAsksFirstAndThenAsksTheStore) {
  struct Case {
    Edition edition;
    bool mentionsAds;
  } cases[] = {{Edition::Standard, true}, {Edition::Pro, false}};
  for (const Case& c : cases) {
    TearDown();
    startOn("acOption", R"({"SP": 3})", flagsFor(StoreBuild::Apple, c.edition));
    press("link:Restore");
    ASSERT_TRUE(app->popup().YesNo.isShowing());
    const std::string q = app->popup().YesNo.text->text();
    EXPECT_EQ(q.front(), '\n');
    // The question speaks of removed ads in the Standard edition and must not do so in Pro.
    EXPECT_EQ(q.find("removed ads") != std::string::npos, c.mentionsAds);
    EXPECT_EQ(app->popup().YesNo.no->label(), "NO");
    tap(app->popup().YesNo.no);
    EXPECT_FALSE(app->popup().YesNo.isShowing());
    EXPECT_FALSE(rt->store().called("restore"));
    press("link:Restore");
    // The connection goes away while the question is already up, which shows that it is tested on
    // YES and not only when the link is pressed.
    online = false;
    tap(app->popup().YesNo.yes);
    EXPECT_FALSE(app->popup().YesNo.isShowing());
    EXPECT_EQ(okText(), tz::kNotConnectedText);
    EXPECT_FALSE(rt->store().called("restore"));
    app->popup().closeOK();
    online = true;
    press("link:Restore");
    tap(app->popup().YesNo.yes);
    EXPECT_TRUE(rt->store().called("restore"));
    EXPECT_FALSE(app->popup().OK.isShowing());
  }
  // Without purchases there is nothing to restore.
  TearDown();
  // The last argument switches purchases off; the scene must then leave out the link as well as
  // its text.
  startOn("acOption", R"({"SP": 3})", flagsFor(StoreBuild::Google, Edition::Standard, false));
  EXPECT_FALSE(settings().hasRestore());
  EXPECT_FALSE(find("link:Restore"));
  EXPECT_FALSE(showsText("Restore"));
}

// The question is asked in the simulator too; the refusal comes only after YES.
TEST_F(SettingsScenes, RestoreInTheSimulatorShowsItsBox) {
  startOn("acOption", R"({"SP": 3})", flagsFor(StoreBuild::Google), true);
  press("link:Restore");
  tap(app->popup().YesNo.yes);
  EXPECT_EQ(okText(), tz::kSimulatorOnlyText);
  EXPECT_FALSE(rt->store().called("restore"));
}

TEST_F(SettingsScenes, APanelLocksTheSceneUntilItsOwnXCloses) {
  for (const char* scene : {"acOption", "more"}) {
    SCOPED_TRACE(scene);
    TearDown();
    startOn(scene);
    const bool isSettings = std::string(scene) == "acOption";
    // Held from before the panel opens, so that the same group can be checked while it is hidden
    // and when it is shown again.
    rt::GroupPtr content = isSettings ? settings().content() : more().content();
    rt::ObjectPtr games = find("button:Games");
    press("button:Games");
    ASSERT_TRUE(find("moregames"));
    EXPECT_EQ(content->alpha, 0);
    // The scene's buttons do nothing meanwhile, even when called.
    const size_t mails = rt->native().mails().size();
    // Calls the handlers directly, since taps on a hidden scene would not prove that the handlers
    // themselves respect the lock. A toggle that got through would show as another label or as
    // hasChanged.
    if (isSettings) {
      settings().toggleSound();
      settings().feedback();
      settings().closeScene();
      settings().openPrivacy();
      settings().openMakerSite();
      settings().askRestore();
      settings().showAbout();
      EXPECT_TRUE(rt->native().urls().empty());
      EXPECT_FALSE(app->popup().YesNo.isShowing());
      EXPECT_FALSE(find("vornwick"));
      EXPECT_EQ(soundLabel(), "Sound On");
      EXPECT_FALSE(settings().hasChanged);
    } else {
      more().feedback();
      more().showTips();
      more().closeScene();
      EXPECT_FALSE(app->module<tz::Tips>().isOpen());
    }
    // Gives a scene change time to happen, in case closeScene had started one despite the lock.
    advance(500);
    EXPECT_EQ(rt->scenes().current(), scene);
    EXPECT_EQ(rt->native().mails().size(), mails);
    press("moregames:close");
    EXPECT_FALSE(find("moregames"));
    EXPECT_EQ(content->alpha, 1);
    // Opening a second panel proves that closing the first one released the lock.
    press("button:More");
    ASSERT_TRUE(find("vornwick"));
    EXPECT_EQ(content->alpha, 0);
    press("vornwick:close");
    EXPECT_EQ(content->alpha, 1);
    EXPECT_FALSE(find("vornwick"));
  }
}

// One back key does three things here: it removes the panel, saves the changed switch and returns
// to the menu.
TEST_F(SettingsScenes, BackKeyWithAPanelUpRemovesItSavesAndLeaves) {
  startOn("acOption");
  tap(settings().soundSwitch().button);  // Music Off
  press("button:More");
  ASSERT_TRUE(find("vornwick"));
  EXPECT_TRUE(key("back", "down"));
  key("back", "up");
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_FALSE(find("vornwick"));
  EXPECT_EQ(readDoc("data.json")["MFX"], false);
  // The scene's listener went with it: the menu hears the volume key again.
  const float v = rt->audio().volume();
  // A known start makes the step visible: 0.5 plus one step of 0.1 gives 0.6. The old volume is
  // put back at the end.
  rt->audio().setVolume(0.5f);
  EXPECT_FALSE(key("volumeUp"));
  EXPECT_FLOAT_EQ(rt->audio().volume(), 0.6f);
  rt->audio().setVolume(v);
}

TEST_F(SettingsScenes, BackKeyActsOnItsUpPhaseToo) {
  startOn("more");
  // No "down" came before, so the scene must act on the release alone.
  EXPECT_TRUE(key("back", "up"));
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "menu");
}

// A key that returns true counts as handled, so the volume must stay at 0.5. On the menu the same
// key returns false and raises it.
TEST_F(SettingsScenes, BothScenesSwallowEveryKey) {
  for (const char* scene : {"acOption", "more"}) {
    SCOPED_TRACE(scene);
    TearDown();
    startOn(scene);
    rt->audio().setVolume(0.5f);
    EXPECT_TRUE(key("volumeUp"));
    EXPECT_TRUE(key("volumeDown", "up"));
    EXPECT_FLOAT_EQ(rt->audio().volume(), 0.5f);
    EXPECT_EQ(rt->scenes().current(), scene);
  }
}

// A single back key closes what is on top and leaves the scene as well, once with a box up and
// once with a panel.
TEST_F(SettingsScenes, BackKeyClosesBoxesAndPanelsAndLeaves) {
  startOn("acOption");
  online = false;
  press("button:Feedback");
  ASSERT_TRUE(app->popup().OK.isShowing());
  key("back");
  advance(500);
  EXPECT_FALSE(app->popup().OK.isShowing());
  EXPECT_EQ(rt->scenes().current(), "menu");

  TearDown();
  startOn("more");
  press("button:Games");
  key("back");
  advance(500);
  EXPECT_FALSE(find("moregames"));
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(SettingsScenes, TipsOpensTheTutorialOverTheLockedScene) {
  startOn("more");
  press("button:Tips");
  ASSERT_TRUE(app->module<tz::Tips>().isOpen());
  EXPECT_EQ(more().content()->alpha, 0);
  EXPECT_TRUE(showsText("The goal is to win as\nmany coins as you can\nby creating words."));
  // Closing the tutorial by its own button unlocks the scene and stays on it, unlike the back key
  // below.
  tap(app->module<tz::Tips>().closeTip().button);
  EXPECT_FALSE(app->module<tz::Tips>().isOpen());
  EXPECT_EQ(more().content()->alpha, 1);
  // Its back key removes the tutorial and goes to the menu.
  press("button:Tips");
  ASSERT_TRUE(app->module<tz::Tips>().isOpen());
  key("back");
  // Checked before time advances: the tutorial goes at once, while the change to the menu needs
  // the next 500 ms.
  EXPECT_FALSE(app->module<tz::Tips>().isOpen());
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_FALSE(find("tips"));
  EXPECT_TRUE(rt->errors().empty());
}

// The title must vanish on leaving and return on the second visit, and the close button must work
// again then.
TEST_F(SettingsScenes, EveryVisitBuildsTheSceneAnew) {
  startOn("more");
  press("button:close");
  advance(500);
  ASSERT_EQ(rt->scenes().current(), "menu");
  EXPECT_FALSE(showsText("Tips & More"));
  rt->scenes().gotoScene("more");
  advance(500);
  EXPECT_TRUE(showsText("Tips & More"));
  press("button:close");
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "menu");
}

}  // namespace
