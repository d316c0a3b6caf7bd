// The program's command line picks the build: store, edition, purchases,
// adverts and debug lines; and the game's font names find their files.
#include <gtest/gtest.h>

#include "platform/core/cli.h"
#include "platform/core/fonts.h"
#include "shell/build_options.h"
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
