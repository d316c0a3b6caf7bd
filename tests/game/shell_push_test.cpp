/*
 * Runs the app against a local HTTP server and checks how an injected push token is posted,
 * remembered and tried again, and when a message becomes a banner. The server's handler copies
 * each request into shared lists, which the tests read from their own thread under the same mutex.
 * A token test starts the app, injects a token, advances the app's clock, then waits in real time
 * for the reply before it looks at the lists or the stored token. Where a test relaunches the app
 * in a loop, the server and its lists stay, so counts run on.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "main/main.h"
#include "support/app_fixture.h"
#include "support/local_server.h"

namespace {

using tz::Edition;
using tz::StoreBuild;
using tztest::flagsFor;

// One request adds one entry to every list under a single lock, so the back() of each list belongs
// to the same request.
struct Arrived {
  std::mutex m;
  std::vector<std::string> paths, bodies, contentTypes, languages, tokens;
};

class PushTokenTest : public tztest::AppFixture {
 protected:
  void SetUp() override {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> l(seen.m);
      seen.paths.push_back(req.path);
      seen.bodies.push_back(req.body);
      seen.contentTypes.push_back(req.get_header_value("Content-Type"));
      seen.languages.push_back(req.get_header_value("Accept-Language"));
      seen.tokens.push_back(req.get_param_value("device_token"));
      res.status = status;
      res.set_content("ok", "text/plain");
    };
    // Any path under /svc/ is answered and recorded, so a wrong script name shows up in the path
    // comparison.
    server.server().Post(R"(/svc/.*)", handler);
    ASSERT_TRUE(server.start());
  }

  tz::Settings settingsFor(const std::string& base) {
    tz::Settings s;
    s.dataURL = base;
    return s;
  }

  void startApp(tz::BuildFlags f, const std::string& base) {
    makeApp(f, settingsFor(base));
    start();
  }

  // Waits (real time) for the replies and hands them to the app.
  void waitReplies() {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(rt->http().waitIdle(10000, [this](const std::function<void()>& fn) { rt->guard(fn); }));
    rt->runPosted();
  }

  // Takes the lock itself, so it must not be called while the caller holds seen.m: std::mutex is
  // not recursive.
  size_t count() {
    std::lock_guard<std::mutex> l(seen.m);
    return seen.paths.size();
  }

  // Base64 of this text holds "+" and "/", which form decoding would spoil.
  const std::string token = "~~~>>>???";
  tztest::LocalServer server;
  Arrived seen;
  int status = 200;
};

TEST_F(PushTokenTest, TokenArrivesWithTheExactPathHeadersAndBody) {
  // For this token the text is fn5+Pj4+Pz8/.
  const std::string b64 = rt::base64Encode(token);
  ASSERT_NE(b64.find('+'), std::string::npos);
  ASSERT_NE(b64.find('/'), std::string::npos);
  struct Case {
    tz::BuildFlags flags;
    const char* path;
  } cases[] = {{flagsFor(StoreBuild::Google), "/svc/saveAndroidDevice.php"},
               {flagsFor(StoreBuild::Apple), "/svc/saveAppleDevice.php"},
               {flagsFor(StoreBuild::Apple, Edition::Pro), "/svc/saveAppleDevicePro.php"},
               {flagsFor(StoreBuild::Apple, Edition::Deluxe), "/svc/saveAppleDevice.php"}};
  size_t n = 0;
  for (const auto& c : cases) {
    // Every round injects the same token, and an app that remembered it would not post it again,
    // so the last app and its data must go first.
    TearDown();
    dir.clear();
    startApp(c.flags, server.url("/svc/"));
    rt->push().injectToken(token);
    advance(1);
    waitReplies();
    ASSERT_EQ(count(), ++n) << c.path;
    std::lock_guard<std::mutex> l(seen.m);
    EXPECT_EQ(seen.paths.back(), c.path);
    EXPECT_EQ(seen.contentTypes.back(), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.languages.back(), "en-US");
    EXPECT_EQ(seen.bodies.back(), "&device_token=" + rt::percentEncode(b64));
    // A bare + in a form body decodes to a space, so this match needs it sent as %2B.
    EXPECT_EQ(seen.tokens.back(), b64);  // decodes back to the very base64 text
    EXPECT_EQ(app->data.DT, token);
  }
}

TEST_F(PushTokenTest, SameTokenIsNotSentAgainButANewOneIs) {
  startApp(flagsFor(StoreBuild::Google), server.url("/svc/"));
  rt->push().injectToken(token);
  advance(1);
  waitReplies();
  // Goes past the 500 ms save delay, so the file on disk can be read.
  advance(600);
  EXPECT_EQ(readDoc("data.json")["DT"], token);
  rt->push().injectToken(token);
  advance(1);
  waitReplies();
  EXPECT_EQ(count(), 1u);
  rt->push().injectToken("another");
  advance(1);
  waitReplies();
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(app->data.DT, "another");
}

TEST_F(PushTokenTest, FailedPostLeavesTheTokenUnsent) {
  struct Case {
    const char* name;
    bool closed;
    // With noServer the 200 is never sent, as nothing listens on that port.
    int status;
  } cases[] = {{"serverError", false, 500}, {"notFound", false, 404}, {"noServer", true, 200}};
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    status = c.status;
    const std::string base =
        c.closed ? "http://127.0.0.1:" + std::to_string(tztest::closedPort()) + "/svc/"
                 : server.url("/svc/");
    startApp(flagsFor(StoreBuild::Google), base);
    rt->push().injectToken(token);
    advance(1);
    waitReplies();
    advance(600);
    EXPECT_EQ(app->data.DT, "-") << c.name;
    EXPECT_EQ(readDoc("data.json")["DT"], "-") << c.name;
    // The next registration tries again.
    const size_t before = count();
    rt->push().injectToken(token);
    advance(1);
    waitReplies();
    // Compared with a count taken just before, since earlier rounds add up: serverError leaves 2
    // requests, so notFound goes from 3 to 4.
    EXPECT_EQ(count(), before + (c.closed ? 0 : 1)) << c.name;
  }
}

TEST_F(PushTokenTest, RecordIsSaved500msAfterTheRequest) {
  startApp(flagsFor(StoreBuild::Google),
           "http://127.0.0.1:" + std::to_string(tztest::closedPort()) + "/svc/");
  // Removes what the launch may have written, so the file can only come from the save after the
  // token.
  std::filesystem::remove(std::filesystem::path(dir) / "data.json");
  rt->push().injectToken(token);
  advance(1);
  // 491 ms have passed here, and 511 after the next step, one on each side of 500.
  advance(490);
  EXPECT_FALSE(docExists("data.json"));
  advance(20);
  EXPECT_TRUE(docExists("data.json"));
}

TEST_F(PushTokenTest, KindleListensForNoNotifications) {
  startApp(flagsFor(StoreBuild::Kindle), server.url("/svc/"));
  EXPECT_FALSE(rt->push().hasListener());
}

TEST_F(PushTokenTest, GoogleShowsABannerForThreeSeconds) {
  startApp(flagsFor(StoreBuild::Google), server.url("/svc/"));
  rt->push().injectMessage("Your friend played!");
  advance(1);
  EXPECT_TRUE(showsText("Your friend played!"));
  // Bar 45 wider than the text behind it, icon 18 left of the text's left edge.
  rt::GroupPtr banner;
  for (auto& o : rt->stage().overlays().children())
    if (o->name == "pushBanner") banner = std::static_pointer_cast<rt::Group>(o);
  ASSERT_TRUE(banner);
  // Guards the three indexed reads below.
  ASSERT_EQ(banner->numChildren(), 3u);
  auto bar = std::static_pointer_cast<rt::ImageRect>(banner->children()[0]);
  auto text = std::static_pointer_cast<rt::Text>(banner->children()[1]);
  auto icon = std::static_pointer_cast<rt::ImageRect>(banner->children()[2]);
  EXPECT_EQ(bar->file, "PNG/black_long.png");
  EXPECT_FLOAT_EQ(bar->width(), text->width() + 45);
  EXPECT_FLOAT_EQ(bar->height(), 28);
  EXPECT_FLOAT_EQ(text->x, 250);
  EXPECT_FLOAT_EQ(text->y, 20);
  EXPECT_EQ(text->font(), "DISTROB");
  EXPECT_EQ(text->fontSize(), 14);
  EXPECT_EQ(icon->file, "icon_push.png");
  // Text is centred on x 250: at a width of 100 its left edge is 200, so the icon sits at 182 and
  // the bar is 145 wide.
  EXPECT_FLOAT_EQ(icon->x, 250 - text->width() / 2 - 18);
  // Brings the clock to 2901 ms after the message, and the next step to 3101.
  advance(2900);
  EXPECT_TRUE(showsText("Your friend played!"));
  advance(200);
  EXPECT_FALSE(showsText("Your friend played!"));
  EXPECT_EQ(count(), 0u);

  TearDown();
  dir.clear();
  startApp(flagsFor(StoreBuild::Apple), server.url("/svc/"));
  rt->push().injectMessage("Apple says hi");
  advance(1);
  EXPECT_FALSE(showsText("Apple says hi"));
}

}  // namespace
