// The program's command line picks the build: store, edition, purchases,
// adverts and debug lines; and the game's font names find their files.
#include <gtest/gtest.h>

#include "main/cli.h"
#include "platform/core/fonts.h"
#include "main/build_options.h"
#include "shell/game_fonts.h"
#include "support/app_fixture.h"

namespace {

tz::BuildFlags flagsFor(std::vector<std::string> args) {
  rt::ParsedOptions p = rt::parseOptions(args);
  EXPECT_TRUE(p.ok) << p.error;
  return tz::buildFlagsFrom(p.options);
}

TEST(BuildOptions, CommandLineChoosesTheBuild) {
  const tz::BuildFlags d = tz::BuildFlags::defaults();
  EXPECT_TRUE(d.hasAdverts);  // the configured default

  tz::BuildFlags none = flagsFor({"--no-adverts"});
  EXPECT_FALSE(none.hasAdverts);
  EXPECT_EQ(none.isApple, d.isApple);
  EXPECT_EQ(none.isIAP, d.isIAP);

  tz::BuildFlags apple = flagsFor({"--store", "apple", "--no-adverts", "--no-purchases"});
  EXPECT_TRUE(apple.isApple);
  EXPECT_FALSE(apple.isAndroid);
  EXPECT_FALSE(apple.isIAP);
  EXPECT_FALSE(apple.hasAdverts);

  EXPECT_TRUE(flagsFor({"--store", "kindle"}).hasAdverts);
  EXPECT_FALSE(flagsFor({"--debug-log"}).isReleaseBuild);
  EXPECT_FALSE(flagsFor({"--edition", "pro", "--debug-log"}).isReleaseBuild);
}

// The connection check asks the desktop's own hub unless the settings name
// a target; a run without a hub has nothing outside to ask.
TEST(BuildOptions, ConnectionCheckPassesLocallyUnlessTheSettingsSayOtherwise) {
  struct Case {
    const char* what;
    std::string host;
    int port;
    bool always;
    std::string wantHost;
    int wantPort;
  } cases[] = {
      {"no settings: every guarded service is local", "", 0, true, "", 0},
      {"both set", "example.com", 443, false, "example.com", 443},
      {"host only", "example.com", 0, false, "example.com", 80},
      {"port only", "", 8765, false, "127.0.0.1", 8765},
  };
  for (const Case& c : cases) {
    tz::Settings s;
    s.probeHost = c.host;
    s.probePort = c.port;
    tz::ProbeTarget t = tz::probeTargetFor(s);
    EXPECT_EQ(t.always, c.always) << c.what;
    EXPECT_EQ(t.host, c.wantHost) << c.what;
    EXPECT_EQ(t.port, c.wantPort) << c.what;
  }
  // The settings' defaults are "unset".
  EXPECT_EQ(tz::Settings{}.probeHost, "");
  EXPECT_EQ(tz::Settings{}.probePort, 0);
}

class NoAdvertsTest : public tztest::AppFixture {};

TEST_F(NoAdvertsTest, ABuildWithoutAdvertsStartsWithThemOff) {
  makeApp(flagsFor({"--no-adverts"}));
  start();
  EXPECT_FALSE(app->isAdsOn);
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST(GameFonts, EveryNameTheGameUsesFindsItsFile) {
  const std::string res = TZ_TEST_RESOURCES;
  rt::FontRegistry fonts;
  tz::mapGameFonts(fonts, res);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Coaster", "coaster.ttf"},
      {"Fat Freddie Contour", "fatfreddie.ttf"},
      {"FatFreddieContour", "fatfreddie.ttf"},
      {"Distro-Bold", "distrob.ttf"},
      {"DISTROB", "distrob.ttf"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(fonts.fileFor(name), res + "/fonts/" + file) << name;
  EXPECT_EQ(fonts.fileFor("Helvetica"), rt::FontRegistry::defaultFontFile());
  // A folder without the files: every name falls back to the default face.
  rt::FontRegistry bare;
  tz::mapGameFonts(bare, "/nonexistent");
  EXPECT_EQ(bare.fileFor("Coaster"), rt::FontRegistry::defaultFontFile());
}

}  // namespace
