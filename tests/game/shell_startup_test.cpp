/*
 * Starts the app headless under different build flags, saved records and service answers, then
 * checks the state it reaches: fonts, store, game network, first scene and log. A test writes its
 * record first, builds the app with makeApp, sets the switches of the runtime's services, and only
 * then runs the app, either with registerScenes and runMain or through start. From there advance
 * moves the clock and runPosted handles queued events, so a timing check knows the moment it looks
 * at. The two plain tests need no app and call displayConfig or Settings::load directly.
 */
#include <gtest/gtest.h>

#include "shell/config.h"
#include "main/main.h"
#include "main/menu.h"
#include "store/purchase_requests.h"
#include "store/transactions.h"
#include "support/app_fixture.h"
#include "support/local_server.h"
#include "support/temp_dir.h"

namespace {

using tz::Edition;
using tz::StoreBuild;
using tztest::flagsFor;

class StartupTest : public tztest::AppFixture {
 protected:
  bool storeCalled(const std::string& what) const { return rt->store().called(what); }
};

// One build to start. The name ends up in the test's name, and purchases goes both into the build
// flags and into the results expected of the store.
struct BuildCase {
  const char* name;
  StoreBuild store;
  Edition edition;
  bool purchases;
};

class StartupBuildTest : public StartupTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(StartupBuildTest, EveryBuildStartsInItsOwnWay) {
  const BuildCase c = GetParam();
  makeApp(flagsFor(c.store, c.edition, c.purchases));
  // runMain enters the first scene itself, so the scenes have to be registered before it.
  tz::registerScenes(*app);
  tz::runMain(*app);
  tz::App& a = *app;
  const bool apple = c.store == StoreBuild::Apple, kindle = c.store == StoreBuild::Kindle;

  // Slot 1 is the same in every build; slots 2 and 3 take the font's spelling with spaces or
  // hyphen on Apple only.
  EXPECT_EQ(a.myFont.name[1], "Coaster");
  EXPECT_EQ(a.myFont.name[3], apple ? "Distro-Bold" : "DISTROB");
  EXPECT_EQ(a.myFont.name[2], apple ? "Fat Freddie Contour" : "FatFreddieContour");
  EXPECT_EQ(a.myFont.size, 10);
  EXPECT_EQ(a.boost, tz::Boost::None);
  EXPECT_FALSE(a.GNInit);  // answers come later
  EXPECT_TRUE(rt->stage().overlayStack().empty()) << "nothing covers the first screen";
  EXPECT_EQ(rt->push().hasListener(), !kindle);

  // The store: its record, its start and the product list.
  EXPECT_EQ(a.myIAP.filled, c.purchases);
  EXPECT_EQ(rt->store().started(), c.purchases);
  if (c.purchases) {
    // Asserted rather than expected, because the next lines index this list up to slot 10.
    ASSERT_EQ(a.myIAP.productsForSale.size(), 11u);
    EXPECT_EQ(a.myIAP.productsForSale[0], "com.vornwick.tazzerin.adfree");
    EXPECT_EQ(a.myIAP.productsForSale[10], "com.vornwick.tazzerin.xtend60");
    EXPECT_FALSE(a.module<tz::Purchases>().busy()) << "no request in flight";
    EXPECT_EQ(rt->store().storeName(), apple ? "apple" : kindle ? "" : "google");
    EXPECT_EQ(storeCalled("loadProducts"), kindle);  // Kindle asks at once
    // Brackets the one-second delay: at 999 ms only Kindle has asked for its products, at 1001 ms
    // the other stores have too.
    advance(999);
    EXPECT_EQ(storeCalled("loadProducts"), kindle);
    advance(2);
    EXPECT_TRUE(storeCalled("loadProducts"));
    if (kindle) {
      EXPECT_EQ(a.myIAP.kindleProducts.size(), 11u);
    }
  } else {
    // Well past the second after which a build with purchases would have asked.
    advance(1500);
    EXPECT_FALSE(storeCalled("loadProducts"));
  }

  // The game network: Google at once, Apple waits for the start event, Kindle none.
  EXPECT_EQ(rt->gameNetwork().called("init"), c.store == StoreBuild::Google);
  // The start event is what Apple waits for, but the case writes no record with GCON set, so even
  // then no init follows. GameCenterSignsInOnlyWithAPlayer covers the other side.
  rt->systemEvent("applicationStart");
  rt->runPosted();
  EXPECT_EQ(rt->gameNetwork().called("init"), c.store == StoreBuild::Google);  // GCON false
  EXPECT_EQ(rt->scenes().current(), "menu");
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits or underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(
    Builds, StartupBuildTest,
    ::testing::Values(BuildCase{"AppleStandard", StoreBuild::Apple, Edition::Standard, true},
                      BuildCase{"ApplePro", StoreBuild::Apple, Edition::Pro, true},
                      BuildCase{"GoogleDeluxe", StoreBuild::Google, Edition::Deluxe, true},
                      BuildCase{"GoogleNoPurchases", StoreBuild::Google, Edition::Standard, false},
                      BuildCase{"KindleStandard", StoreBuild::Kindle, Edition::Standard, true},
                      BuildCase{"KindlePro", StoreBuild::Kindle, Edition::Pro, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(StartupTest, SimulatorStartsNoStoreAndNoNetwork) {
  // The environment is set through the hook on the runtime's config, so it is in place before the
  // app runs.
  makeApp(flagsFor(StoreBuild::Google), {}, [](rt::RuntimeConfig& c) { c.environment = "simulator"; });
  start(2000);
  EXPECT_TRUE(app->myIAP.filled);
  EXPECT_TRUE(app->myIAP.productsForSale.empty());
  EXPECT_FALSE(rt->store().started());
  EXPECT_FALSE(rt->gameNetwork().called("init"));
  // The same Google build outside the simulator gets "DISTROB" here, so the environment wins over
  // the store.
  EXPECT_EQ(app->myFont.name[3], "Distro-Bold");  // simulator fonts
}

TEST_F(StartupTest, GoogleSilentSignInLoadsThePlayer) {
  makeApp(flagsFor(StoreBuild::Google));
  rt->gameNetwork().localPlayer = {{"playerID", "G-42"}, {"alias", "Ann"}};
  start();
  EXPECT_TRUE(rt->gameNetwork().called("login"));
  // Call 0 is init, which makes the login call 1. It must not be marked as started by the player.
  EXPECT_FALSE(rt->gameNetwork().calls()[1].params["userInitiated"].get<bool>());
  EXPECT_TRUE(app->GNInit);
  EXPECT_EQ(app->myMatch.userID, "G-42");
  EXPECT_EQ(app->myMatch.userAlias, "Ann");
}

// Round 0 fails at init, so login is never called. Round 1 passes init and fails at login. Both
// must end with no user ID.
TEST_F(StartupTest, GoogleSignInFailuresLeaveThePlayerSignedOut) {
  for (int failAt = 0; failAt < 2; ++failAt) {
    makeApp(flagsFor(StoreBuild::Google));
    rt->gameNetwork().initSucceeds = failAt != 0;
    rt->gameNetwork().loginSucceeds = false;
    start();
    EXPECT_FALSE(app->GNInit) << failAt;
    EXPECT_TRUE(app->myMatch.userID.empty());
    EXPECT_EQ(rt->gameNetwork().called("login"), failAt == 1);
  }
}

TEST_F(StartupTest, GameCenterSignsInOnlyWithAPlayer) {
  writeDoc("data.json", R"({"GCON": true, "SP": 3})");
  makeApp(flagsFor(StoreBuild::Apple));
  // Requests now stay pending until the test answers them, which lets it look at the state between
  // two answers.
  rt->gameNetwork().autoAnswer = false;
  start();
  ASSERT_TRUE(rt->gameNetwork().called("init"));
  EXPECT_EQ(rt->gameNetwork().calls()[0].params["provider"], "gamecenter");
  // A sign-in view about to show, and the start answer itself, are not a player.
  rt::ServiceEvent showSignIn;
  showSignIn.type = "showSignIn";
  rt->gameNetwork().injectInitEvent(showSignIn);
  advance(1);
  EXPECT_FALSE(app->GNInit);
  // Answering init is what makes the app ask for the local player; that request is the one left
  // pending below.
  ASSERT_TRUE(rt->gameNetwork().answerPending(rt::ServiceEvent{"init", "", true, false, 0, ""}));
  advance(1);
  EXPECT_FALSE(app->GNInit);
  ASSERT_EQ(rt->gameNetwork().pendingCount(), 1u);  // the local player request
  rt::ServiceEvent player{"loadLocalPlayer", "", {{"playerID", "A-1"}, {"alias", "Bo"}}, false, 0, ""};
  rt->gameNetwork().answerPending(player);
  advance(1);
  EXPECT_TRUE(app->GNInit);
  EXPECT_EQ(app->myMatch.userAlias, "Bo");
  // A later error signs the player out.
  rt::ServiceEvent err;
  err.isError = true;
  err.errorCode = 3;
  rt->gameNetwork().injectInitEvent(err);
  advance(1);
  EXPECT_FALSE(app->GNInit);
}

TEST_F(StartupTest, SuspendOnGoogleStopsTheTheme) {
  makeApp(flagsFor(StoreBuild::Google));
  start();
  // Without a theme playing first, the empty list at the end would prove nothing.
  ASSERT_FALSE(rt->audio().playingChannels().empty());
  rt->systemEvent("applicationSuspend");
  rt->runPosted();
  EXPECT_TRUE(rt->audio().playingChannels().empty());
}

// Only a Google build with no record and no connection gets the 5 ms fade; changing any one of the
// three gives 400 ms.
TEST_F(StartupTest, FirstSceneFadeAndBackground) {
  struct Case {
    StoreBuild store;
    const char* record;
    bool connected;
    int64_t fade;
  } cases[] = {{StoreBuild::Google, nullptr, false, 5},
               {StoreBuild::Google, nullptr, true, 400},
               {StoreBuild::Google, R"({"SP": 4})", false, 400},
               {StoreBuild::Apple, nullptr, false, 400},
               {StoreBuild::Kindle, nullptr, false, 400}};
  for (const auto& c : cases) {
    // Several apps run in one test, so the previous one is taken down by hand, and its directory
    // is dropped so that a case without a record does not find the last one's.
    TearDown();
    dir.clear();
    if (c.record) writeDoc("data.json", c.record);
    makeApp(flagsFor(c.store));
    rt->gameNetwork().connected = c.connected;
    rt->gameNetwork().initSucceeds = false;  // keep the connection as set
    tz::registerScenes(*app);
    tz::runMain(*app);
    EXPECT_EQ(rt->scenes().current(), "menu");
    EXPECT_TRUE(rt->scenes().changing() || c.fade == 0);
    // Looks one millisecond before the end, then 19 after it: at 4 and 24 ms for the short fade,
    // at 399 and 419 for the long one.
    advance(c.fade - 1);
    EXPECT_TRUE(rt->scenes().changing()) << c.fade;
    advance(20);
    EXPECT_FALSE(rt->scenes().changing()) << c.fade;
    auto& bg = rt->stage().background();
    ASSERT_EQ(bg.numChildren(), 1u);
    auto img = std::dynamic_pointer_cast<rt::ImageRect>(bg.children()[0]);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->file, "PNG/bg_mountain.png");
    EXPECT_EQ(img->width(), 570);
    EXPECT_EQ(img->height(), 380);
    // The middle of the 480 by 320 content, which the 570 by 380 picture exceeds both ways.
    EXPECT_EQ(img->x, 240);
    EXPECT_EQ(img->y, 160);
  }
}

// Both the model and the height count: an iPad or a desktop stays at the normal width however tall
// it is, and so does an iPhone of 960.
TEST(DisplayConfig, TallIPhonesGetTheWideContent) {
  EXPECT_TRUE(tz::displayConfig("iPhone", 1136).iPhone5);
  EXPECT_EQ(tz::displayConfig("iPhone", 1136).contentWidth, 568);
  EXPECT_FALSE(tz::displayConfig("iPhone", 960).iPhone5);
  EXPECT_FALSE(tz::displayConfig("iPad", 2048).iPhone5);
  EXPECT_FALSE(tz::displayConfig("Desktop", 2000).iPhone5);
  EXPECT_EQ(tz::displayConfig("Desktop", 2000).contentWidth, 480);
  EXPECT_EQ(tz::displayConfig("iPod touch", 1136).contentHeight, 320);
}

TEST(SettingsFile, OverridesDefaultsAndSurvivesBadFiles) {
  auto path = std::filesystem::path(tztest::freshTempDir("tz_shell_settings_").string() + ".json");
  {
    // The stream lives in its own block so that it is closed, and the text written out, before
    // load opens the file.
    std::ofstream o(path);
    o << R"({"dataURL": "http://127.0.0.1:9/svc", "emailVorn": 5, "appStoreId": "123"})";
  }
  rt::Log log;
  log.echo = false;
  tz::Settings s = tz::Settings::load(path.string(), &log);
  // The address in the file has no slash at its end; load adds one.
  EXPECT_EQ(s.dataURL, "http://127.0.0.1:9/svc/");
  EXPECT_EQ(s.appStoreId, "123");
  EXPECT_EQ(s.emailVorn, tz::Settings{}.emailVorn);  // wrong type: default kept
  {
    std::ofstream o(path);
    o << "{ not json";
  }
  tz::Settings bad = tz::Settings::load(path.string(), &log);
  EXPECT_EQ(bad.dataURL, tz::Settings{}.dataURL);
  EXPECT_TRUE(log.contains("not a JSON object"));
  std::filesystem::remove(path);
}

// Both a broken record and a throwing handler give the app something to report, yet the log stays
// empty. The ordinary build in HandlerErrorsAreSwallowed does log the same throw.
TEST_F(StartupTest, ReleaseBuildWritesNoDebugOutput) {
  writeDoc("data.json", "not json");
  makeApp(tz::BuildFlags::make(StoreBuild::Google, Edition::Standard, true, true));
  start();
  expectHandlerError();
  rt->post([] { throw std::runtime_error("boom"); });
  advance(10);
  EXPECT_TRUE(rt->log().lines().empty());
  EXPECT_TRUE(docExists("data.json.corrupt"));  // still kept aside
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(StartupTest, HandlerErrorsAreSwallowed) {
  makeApp(flagsFor(StoreBuild::Google));
  start();
  expectHandlerError();
  rt->post([] { throw std::runtime_error("boom"); });
  rt->advance(10);
  EXPECT_TRUE(rt->log().contains("boom"));
  EXPECT_EQ(rt->scenes().current(), "menu");
}

}  // namespace

namespace {

TEST_F(StartupTest, ConnectionProbeUsesTheSettingsHost) {
  tztest::LocalServer server;
  ASSERT_TRUE(server.start());
  tz::Settings s;
  s.probeHost = "127.0.0.1";
  s.probePort = server.port();
  makeApp(flagsFor(StoreBuild::Kindle), s);
  start();
  // With no override, the question goes to the real host and port, where the local server is
  // listening.
  rt->probeOverride = nullptr;
  EXPECT_TRUE(app->myDevice.networkConnection());
  app->settings.probePort = tztest::closedPort();
  // The runtime holds a port of its own, so it is set along with the settings before asking again.
  rt->probePort = app->settings.probePort;
  EXPECT_FALSE(app->myDevice.networkConnection());
}

}  // namespace
