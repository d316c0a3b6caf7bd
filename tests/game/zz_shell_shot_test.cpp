/*
 * Starts the app with the game network's initialisation set to fail and saves the resulting stage
 * as a PNG image.
 */
#include "platform/render.h"
#include "shell/menu.h"
#include "support/app_fixture.h"
class Shot : public tztest::AppFixture {};
TEST_F(Shot, SignIn) {
  rt::FontRegistry fonts;
  fonts.mapGameFonts(TZ_TEST_RESOURCES);
  makeApp(tztest::flagsFor(tz::StoreBuild::Google));
  rt->gameNetwork().initSucceeds = false;
  start();
  rt::saveScreenshot(rt->stage(), TZ_TEST_RESOURCES, fonts, "/tmp/signin.png", nullptr);
}
