/*
 * Tests two paged panels, MoreGames and Vornwick, and the store and site addresses behind their
 * links. The fixture starts an app with made-up settings and builds both panels directly on it, so
 * no scene has to open them. Taps on arrows and icons then show in the page number, the texts, the
 * addresses handed to the native layer and the count of tap sounds. The last test and part of
 * another call the address helpers without a panel, to check how malformed settings are treated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "extras/moregames.h"
#include "extras/vornwick.h"
#include "support/app_fixture.h"

namespace {

using tz::Edition;
using tz::StoreBuild;
using tztest::flagsFor;

// A store entry is an Apple id and a package split by a bar, and Apple builds use the first half,
// Google and Kindle builds the second. A site entry is an address with an optional shown name
// after the bar; without one the host of the address is shown.
tz::Settings sisterSettings() {
  tz::Settings s;
  s.appStoreId = "555000111";
  s.googlePackage = "com.vornwick.tazzerin";
  s.sisterAppStoreIds = {"111|com.vornwick.windlecot", "222|com.vornwick.fathomlark",
                         "333|com.vornwick.skirrowfen"};
  s.sisterSiteAddresses = {"https://play.drossamer.example/", "https://pellucor.example/web",
                           "https://ostrevane.example|Ostrevane.example"};
  return s;
}

class Panels : public tztest::AppFixture {
 protected:
  // The record is written before the app is made, so that the app starts with it. Sounds are
  // cleared after the start, which lets taps() count from zero for the panels alone.
  void startApp(tz::BuildFlags f = flagsFor(StoreBuild::Google), const char* record = R"({"SP": 3})",
                tz::Settings s = sisterSettings()) {
    writeDoc("data.json", record);
    makeApp(f, std::move(s));
    start();
    rt->audio().clearRecords();
    moregames = std::make_unique<tz::MoreGames>(*app);
    vornwick = std::make_unique<tz::Vornwick>(*app);
  }
  // Both panels were built on *app, so they go before the base class takes the app down. Tests
  // also call this between cases, and resetting an empty pointer does nothing.
  void TearDown() override {
    moregames.reset();
    vornwick.reset();
    AppFixture::TearDown();
  }
  // Counts plays of the tap sound since startApp cleared the records; other sounds are left out.
  int taps() const {
    return static_cast<int>(std::count_if(rt->audio().played().begin(), rt->audio().played().end(),
                                          [](const rt::PlayRecord& r) { return r.path == "SND/oggTap.ogg"; }));
  }
  // Looks at the object's own alpha and visibility only, not at its parents, and takes a null
  // pointer as not shown.
  bool shown(const rt::ObjectPtr& o) { return o && o->alpha > 0 && o->isVisible; }
  std::unique_ptr<tz::MoreGames> moregames;
  std::unique_ptr<tz::Vornwick> vornwick;
  int closes = 0;
};

TEST_F(Panels, MoreGamesPagesWalkTheThreeProducts) {
  startApp();
  tz::MoreGames& m = *moregames;
  m.showNow([this] { ++closes; });
  EXPECT_TRUE(m.isOpen());
  EXPECT_EQ(taps(), 1) << "opening shows page 1 with the tap sound";
  EXPECT_TRUE(showsText("Windlecot!"));
  EXPECT_TRUE(showsText("Tap the icon to\ndownload it now!"));
  EXPECT_FALSE(shown(m.backArrow()));
  // The arrow object exists on page 1 although it is hidden, so a tap can still be aimed at it.
  tap(m.backArrow());
  EXPECT_EQ(m.page(), 1) << "the hidden back arrow takes no tap";
  tap(m.nextArrow());
  tap(m.nextArrow());
  EXPECT_TRUE(showsText("Skirrowfen!"));
  EXPECT_FALSE(shown(m.nextArrow()));
  tap(m.nextArrow());
  EXPECT_EQ(m.page(), 3);
  tap(m.backArrow());
  EXPECT_TRUE(showsText("Fathomlark!"));
  // Both arrows show on the middle page, at less than full alpha.
  EXPECT_FLOAT_EQ(m.nextArrow()->alpha, 0.75f);
  EXPECT_FLOAT_EQ(m.backArrow()->alpha, 0.75f);
  // One sound for opening, two for the steps forward and one for the step back make 4. The taps on
  // hidden arrows add none.
  EXPECT_EQ(taps(), 4);
  EXPECT_EQ(static_cast<rt::ImageRect&>(*m.icon()).file, "PNG/icon-fm.png");
  // Its X leaves nothing of the panel and runs the close step once.
  tap(m.closeButton());
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(m.isOpen());
  EXPECT_FALSE(find("moregames"));
  EXPECT_FALSE(find("moregames:icon"));
  EXPECT_FALSE(showsText("Fathomlark!"));
  EXPECT_FALSE(showsText("Tap the icon to\ndownload it now!"));
}

TEST_F(Panels, RemoveRunsNoCloseStepAndReopeningStartsOnPageOne) {
  startApp();
  tz::MoreGames& m = *moregames;
  m.showNow([this] { ++closes; });
  tap(m.nextArrow());
  tap(m.nextArrow());
  // Taking the panel down from code, unlike a tap on its X, must leave the close step alone.
  m.removeMore();
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(find("moregames"));
  m.showNow([this] { ++closes; });
  EXPECT_EQ(m.page(), 1);
  EXPECT_TRUE(showsText("Windlecot!"));
  EXPECT_FALSE(showsText("Skirrowfen!"));
}

TEST_F(Panels, StoreIconOpensTheShownProductOnEachBuild) {
  struct Case {
    StoreBuild store;
    const char* url;
  } cases[] = {{StoreBuild::Apple, "itms-apps://itunes.apple.com/app/id222"},
               {StoreBuild::Google, "market://details?id=com.vornwick.fathomlark"},
               {StoreBuild::Kindle, "amzn://apps/android?p=com.vornwick.fathomlark"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    TearDown();
    startApp(flagsFor(c.store));
    moregames->showNow(nullptr);
    tap(moregames->nextArrow());
    online = false;  // the store links test no connection
    tap(moregames->link());
    // The whole list is compared, so a second opening of the same page would fail as well.
    EXPECT_EQ(rt->native().urls(), std::vector<std::string>{c.url});
    EXPECT_TRUE(moregames->isOpen()) << "the panel stays on its page";
    EXPECT_EQ(moregames->page(), 2);
  }
}

TEST_F(Panels, MalformedStoreSettingsOpenNothing) {
  tz::Settings s = sisterSettings();
  // The first entry has a letter in its id and a shell command after its package, the second has
  // no bar, the third is empty. The loop taps page 1 and so tries the first entry's id on Apple
  // and its package on Google.
  s.sisterAppStoreIds = {"12a4|com.vornwick.windlecot;rm -rf", "999", ""};
  for (StoreBuild b : {StoreBuild::Apple, StoreBuild::Google}) {
    TearDown();
    startApp(flagsFor(b), R"({"SP": 3})", s);
    moregames->showNow(nullptr);
    tap(moregames->link());
    EXPECT_TRUE(rt->native().urls().empty());
  }
  // Page 2's entry has an Apple id and no package: only Apple builds open it.
  EXPECT_EQ(tz::storePageUrl(tz::StorePolicy(StoreBuild::Apple), tz::sisterApp(s, 1)),
            "itms-apps://itunes.apple.com/app/id999");
  // An empty string is how storePageUrl says that this build has nothing to open.
  EXPECT_EQ(tz::storePageUrl(tz::StorePolicy(StoreBuild::Google), tz::sisterApp(s, 1)), "");
}

TEST_F(Panels, SoundsOffMeansSilentPanels) {
  // With sounds on, the same steps would give four: two from MoreGames, whose opening sounds too,
  // and two from Vornwick's arrows.
  startApp(flagsFor(StoreBuild::Google), R"({"SP": 3, "SFX": false})");
  moregames->showNow(nullptr);
  tap(moregames->nextArrow());
  moregames->removeMore();
  vornwick->showNow(nullptr);
  tap(vornwick->nextArrow());
  tap(vornwick->backArrow());
  EXPECT_EQ(taps(), 0);
}

TEST_F(Panels, AboutPanelArrowsStopAtBothEnds) {
  startApp();
  tz::Vornwick& v = *vornwick;
  v.showNow([this] { ++closes; });
  EXPECT_EQ(taps(), 0) << "no sound at opening";
  EXPECT_TRUE(showsText("TAZZERIN"));
  EXPECT_FALSE(shown(v.backArrow()));
  for (int i = 0; i < 3; ++i) tap(v.nextArrow());
  EXPECT_EQ(v.page(), 4);
  EXPECT_TRUE(showsText("OSTREVANE"));
  // The name comes from the part after the bar in the third site entry, capital letter included,
  // and not from the host.
  EXPECT_TRUE(showsText("Ostrevane is playable over the\nweb. Visit us at\nOstrevane.example\nand check it out."));
  EXPECT_FALSE(shown(v.nextArrow()));
  tap(v.nextArrow());
  EXPECT_EQ(v.page(), 4);
  tap(v.backArrow());
  EXPECT_EQ(v.page(), 3);
  EXPECT_FLOAT_EQ(v.nextArrow()->alpha, 0.85f);
  tap(v.backArrow());
  tap(v.backArrow());
  EXPECT_EQ(v.page(), 1);
  EXPECT_FALSE(shown(v.backArrow()));
  // Three steps forward and three back give 6. The opening and the tap on the hidden arrow at page
  // 4 are silent.
  EXPECT_EQ(taps(), 6);
  EXPECT_FALSE(showsText("OSTREVANE"));
  v.remove();
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(find("vornwick"));
}

TEST_F(Panels, TheSharedIconSpotActsOnlyForThePageShown) {
  startApp();
  tz::Vornwick& v = *vornwick;
  v.showNow(nullptr);
  // Page 1 is the rating page and the sites start at page 2, so page 3 belongs to the second site
  // entry.
  tap(v.nextArrow());
  tap(v.nextArrow());
  ASSERT_EQ(v.page(), 3);
  // Four links lie on one spot; the tap lands on whichever is on top.
  rt::Point spot = v.pageGroup(1).link->localToContent({0, 0});
  for (int p = 2; p <= 4; ++p) {
    rt::Point q = v.pageGroup(p).link->localToContent({0, 0});
    EXPECT_FLOAT_EQ(q.x, spot.x);
    EXPECT_FLOAT_EQ(q.y, spot.y);
  }
  tapAt(spot.x, spot.y);
  EXPECT_EQ(rt->native().urls(), std::vector<std::string>{"https://pellucor.example/web"});
  EXPECT_TRUE(showsText("Pellucor is playable over the\nweb. Visit us at\npellucor.example\nand check it out."));
  // The hidden pages' links do nothing even when a touch reaches them.
  for (int p : {1, 2, 4}) {
    rt::Button& b = *v.pageGroup(p).link;
    // The phases are dispatched straight to each hidden button, past the hit test, so its handler
    // itself has to check which page is shown.
    for (rt::TouchPhase phase : {rt::TouchPhase::Began, rt::TouchPhase::Ended}) {
      rt::TouchEvent e;
      e.phase = phase;
      e.x = spot.x;
      e.y = spot.y;
      rt->dispatchTouch(b, e);
    }
    // Ends the touch after each page, so that nothing held by a hidden link carries over into the
    // real tap below.
    rt->stage().releaseTouch(0);
  }
  EXPECT_EQ(rt->native().urls().size(), 1u);
  tapAt(spot.x, spot.y);
  // The shown page's link still works after the touches on its hidden neighbours.
  EXPECT_EQ(rt->native().urls().size(), 2u);
}

TEST_F(Panels, RatePageFollowsTheBuild) {
  // The app's own id and package are used here, not those of the sister products. Both Apple
  // editions share one address that asks for a review, and the Kindle one carries an extra
  // parameter that Google's lacks.
  struct Case {
    StoreBuild store;
    Edition edition;
    const char* url;
  } cases[] = {{StoreBuild::Apple, Edition::Standard,
                "itms-apps://itunes.apple.com/app/id555000111?action=write-review"},
               {StoreBuild::Apple, Edition::Pro,
                "itms-apps://itunes.apple.com/app/id555000111?action=write-review"},
               {StoreBuild::Google, Edition::Standard, "market://details?id=com.vornwick.tazzerin"},
               {StoreBuild::Kindle, Edition::Standard,
                "amzn://apps/android?p=com.vornwick.tazzerin&showAll=1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    TearDown();
    startApp(flagsFor(c.store, c.edition));
    vornwick->showNow(nullptr);
    tap(vornwick->pageGroup(1).link);
    EXPECT_EQ(rt->native().urls(), std::vector<std::string>{c.url});
  }
}

TEST_F(Panels, SiteSettingsAreCheckedBeforeUse) {
  tz::Settings s;
  // The first entry has a scheme that is not a web address, and the second has a space in its
  // path. The third is plain http, which is accepted.
  s.sisterSiteAddresses = {"javascript:alert(1)", "https://ok.example/a b", "http://fine.example"};
  // A malformed entry is never used: the example site stands in, name and all.
  for (int k : {0, 1}) {
    // An app with default settings supplies the expected value, so the test need not spell out the
    // built-in sites.
    EXPECT_EQ(tz::sisterSite(s, k).address, tz::sisterSite(tz::Settings{}, k).address) << k;
    EXPECT_EQ(tz::sisterSite(s, k).shownName, tz::sisterSite(tz::Settings{}, k).shownName) << k;
    EXPECT_FALSE(tz::sisterSite(s, k).shownName.empty()) << k;
  }
  EXPECT_EQ(tz::sisterSite(s, 2).address, "http://fine.example");
  // With no bar in the entry, the shown name is the address without its scheme.
  EXPECT_EQ(tz::sisterSite(s, 2).shownName, "fine.example");
  // Without settings of its own the build shows its example sites.
  EXPECT_FALSE(tz::sisterSite(tz::Settings{}, 0).address.empty());
}

}  // namespace
