#include "main/main.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "extras/tips.h"
#include "game/game_scene.h"
#include "match/match_scenes.h"
#include "match/stats.h"
#include "main/menu.h"
#include "shell/config.h"
#include "shell/qex_init.h"
#include "store/purchase_requests.h"
#include "store/transactions.h"
#include "store/menu_store.h"

namespace tz {

std::unique_ptr<DocumentsLock> DocumentsLock::take(const std::string& dir, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string path = (std::filesystem::path(dir) / "tazzerin.lock").string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    why = "cannot open the lock file '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    why = err == EWOULDBLOCK ? "another tazzerin is using the documents folder '" + dir + "'"
                             : "cannot lock '" + path + "': " + std::strerror(err);
    return nullptr;
  }
  // Who holds it, for a person who looks.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) (void)!::write(fd, pid.data(), pid.size());
  return std::unique_ptr<DocumentsLock>(new DocumentsLock(fd));
}

DocumentsLock::~DocumentsLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

namespace {

// A push token is plain text: UTF-8 without control characters.
constexpr size_t kMaxPushToken = 512;
bool isPushToken(const std::string& t) {
  if (t.size() > kMaxPushToken) return false;
  size_t i = 0;
  while (i < t.size()) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x20 || c == 0x7f) return false;
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > t.size()) return false;
    uint32_t cp = len == 1 ? c : c & (0x7f >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(t[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // No overlong forms, surrogates or code points past U+10FFFF.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    if (cp >= 0x80 && cp < 0xa0) return false;  // C1 controls
    i += len;
  }
  return true;
}

bool hasData(const rt::ServiceEvent& e) {
  return !e.isError && !e.data.is_null() && e.data != json(false);
}

// Asks the network for the local player; an answer with data signs the
// player in.
void loadLocalPlayer(App& app, bool markGameCenter) {
  app.rt.gameNetwork().request("loadLocalPlayer", json::object(),
                               [&app, markGameCenter](const rt::ServiceEvent& e) {
                                 if (!hasData(e) || !e.data.is_object()) return;
                                 app.myMatch.userID = textField(e.data, "playerID");
                                 app.myMatch.userAlias = textField(e.data, "alias");
                                 if (markGameCenter) app.data.GCON = true;
                                 app.GNInit = true;
                               });
}

void showBanner(App& app, const std::string& alert) {
  if (alert.empty()) return;  // nothing to tell
  rt::Stage& st = app.rt.stage();
  const float cx = st.contentWidth() / 2;
  auto g = rt::newGroup(&st.overlays());
  g->name = "pushBanner";
  auto bar = rt::newImageRect(g.get(), "PNG/black_long.png", 10, 28);
  auto text = rt::newText(g.get(), alert, cx + 10, 20, "DISTROB", 14);
  bar->setSize(text->width() + 45, 28);
  bar->x = cx;
  bar->y = 20;
  auto icon = rt::newImageRect(g.get(), "icon_push.png", 24, 24);
  icon->x = text->x - text->width() / 2 - 18;
  icon->y = 20;
  g->toFront();
  app.rt.after(3000, [g] { g->removeSelf(); });
}

}  // namespace

std::string textField(const json& obj, const char* key) {
  if (!obj.is_object()) return "";
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool onUnhandledError(App& app, const std::string& message) {
  app.log("runtime error: " + message);
  return true;
}

void onSystemEvent(App& app, const rt::SystemEvent& event) {
  const StorePolicy::Network net = app.storeBuild.network();
  if (net == StorePolicy::Network::GameCenter) {
    if (event.type == "applicationStart" && app.data.GCON)
      app.rt.gameNetwork().init("gamecenter",
                                [&app](const rt::ServiceEvent& e) { initCallback(app, e); });
  } else if (net == StorePolicy::Network::GooglePlay) {
    if (event.type == "applicationSuspend") app.rt.audio().stop(0);
  }
}

// GNInit becomes true only with a signed-in local player, not on every event.
void initCallback(App& app, const rt::ServiceEvent& e) {
  if (e.type == "showSignIn") return;
  if (hasData(e)) {
    loadLocalPlayer(app, true);
    return;
  }
  app.GNInit = false;
}

void googleInitListener(App& app, const rt::ServiceEvent& e) {
  if (e.isError) {
    app.GNInit = false;
    return;
  }
  if (hasData(e))
    app.rt.gameNetwork().login(false,
                               [&app](const rt::ServiceEvent& l) { googleLoginListener(app, l); });
}

void googleLoginListener(App& app, const rt::ServiceEvent& e) {
  if (e.isError) {
    app.GNInit = false;
    return;
  }
  loadLocalPlayer(app, false);
}

// Form decoding turns "+" into a space, so the base64 text is percent-encoded.
std::string pushTokenBody(const std::string& token) {
  return "&device_token=" + rt::percentEncode(rt::base64Encode(token));
}

void onNotification(App& app, const rt::ServiceEvent& e) {
  if (e.type == "remoteRegistration") {
    std::string token;
    if (e.data.is_object()) token = textField(e.data, "token");
    else if (e.data.is_string()) token = e.data.get<std::string>();
    if (token.empty()) return;
    if (!isPushToken(token)) {
      app.log("push token: refused (not plain text of at most " + std::to_string(kMaxPushToken) +
              " characters)");
      return;
    }
    if (app.data.DT != "-" && app.data.DT == token) return;
    const std::string path = app.storeBuild.pushTokenScript(app.flags.isPro);
    if (path.empty()) return;
    if (app.settings.dataURL.empty()) {
      app.log("push token: no web service address set; not sent");
      return;
    }
    rt::HttpRequest req;
    req.url = app.settings.dataURL + path;
    req.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                   {"Accept-Language", "en-US"}};
    req.body = pushTokenBody(token);
    // The token counts as sent only once the service took it.
    app.rt.http().post(req, [&app, token](const rt::HttpReply& r) {
      if (r.isError || r.status < 200 || r.status >= 300) {
        app.log("push token: not sent (" + (r.error.empty() ? std::to_string(r.status) : r.error) +
                ")");
        return;
      }
      app.data.DT = token;
      app.saveData();
    });
    app.saveDataLater(500);
    return;
  }
  if (app.storeBuild.bannersPush()) {
    showBanner(app, e.data.is_object() ? textField(e.data, "alert") : std::string());
  }
}

void showFirstScene(App& app) {
  rt::Stage& st = app.rt.stage();
  auto bg = rt::newImageRect(&st.background(), "PNG/bg_mountain.png", 570, 380);
  bg->x = st.contentWidth() / 2;
  bg->y = st.contentHeight() / 2;
  bg->name = "background";
  bg->toBack();
  const bool signInPanel = app.storeBuild.signInPanel() && app.data.SP == 0 &&
                           !app.rt.gameNetwork().isConnected();
  app.rt.scenes().gotoScene("menu", rt::SceneEffect::Fade, signInPanel ? 5 : 400);
}

void registerScenes(App& app) {
  rt::Scenes& sc = app.rt.scenes();
  sc.define("menu", [&app] { return app.module<Menu>().makeScene(); });
  registerStoreScenes(app);
  registerMatchScenes(app);
  registerExtrasScenes(app);
  registerGameScene(app);
}

void runMain(App& app) {
  rt::Runtime& rt = app.rt;
  // The runtime seeded its generator from the clock (or --seed) when made,
  // and its scene manager always purges the scene it leaves.
  app.sceneState = SceneState{};
  // Build flags and the run's globals.
  const BuildFlags& f = app.flags;
  app.myMatch = MatchInfo{};
  app.isAdsOn = f.hasAdverts;
  app.initAds = false;
  app.iPhone5 = isTallIPhone(rt.config().model, rt.config().pixelHeight);
  app.boost = Boost::None;
  app.myIAP = IAPRecord{};
  app.myIAP.checkAtLaunch = false;
  app.GNInit = false;
  // Runtime errors are logged and swallowed.
  rt.setErrorListener([&app](const std::string& m) { return onUnhandledError(app, m); });
  // A release build writes no debug output.
  rt.log().enabled = !f.isReleaseBuild;
  // myDevice.
  app.myDevice.isSimulator = rt.isSimulator();
  app.myDevice.model = rt.config().model;
  app.myDevice.networkConnection = [&rt] { return rt.networkConnection(); };
  // Another app's audio, where the device tells.
  if (app.storeBuild.asksOtherAudio()) app.isOtherAudioPlaying = rt.audio().otherAudioIsPlaying();
  // The game network starts in the background.
  if (!app.myDevice.isSimulator) {
    const StorePolicy::Network net = app.storeBuild.network();
    if (net == StorePolicy::Network::GameCenter) {
      rt.addSystemListener([&app](const rt::SystemEvent& e) { onSystemEvent(app, e); });
    } else if (net == StorePolicy::Network::GooglePlay) {
      rt.gameNetwork().init("google",
                            [&app](const rt::ServiceEvent& e) { googleInitListener(app, e); });
      rt.addSystemListener([&app](const rt::SystemEvent& e) { onSystemEvent(app, e); });
    }
  }
  // The player record, or a first run's.
  if (!QEX_init::loadData(app)) {
    app.data = PlayerRecord();
    QEX_init::soloTiles(app);
    if (f.isPro && app.storeBuild.proStartsWithGems()) {
      app.data.GLD = 1000;
      app.data.GF1 = true;
    }
  }
  // The kept purchases, with the ids an older record kept in "data.json".
  app.module<Purchases>().kept().load();
  // Games played: clears the 0.5 the menu's sign-in panel left in an earlier run.
  if (!app.data.present("SP") || app.data.SP < 1) app.data.SP = 0;
  // Ad removal.
  if (!app.isAdsOn) app.data.ADP = 1;
  if (app.data.ADP == 1) app.isAdsOn = false;
  // Theme music: a record without MFX starts no theme this time.
  app.themeAudio = rt.audio().loadStream(app.storeBuild.soundFile("Theme"));
  const bool music = app.data.present("MFX") && app.data.MFX;
  if (music && !app.isOtherAudioPlaying && app.themeAudio && app.themeAudio->data)
    rt.audio().play(app.themeAudio, 1, -1);
  // The repair pass, which saves the record.
  QEX_init::validate(app);
  // Fonts, the empty word set, the menu's first load due.
  if (app.storeBuild.fullFontNames() || app.myDevice.isSimulator) {
    app.myFont.name[1] = "Coaster";
    app.myFont.name[2] = "Fat Freddie Contour";
    app.myFont.name[3] = "Distro-Bold";
  } else {
    app.myFont.name[1] = "Coaster";
    app.myFont.name[2] = "FatFreddieContour";
    app.myFont.name[3] = "DISTROB";
  }
  app.myDict.clear();
  app.myFont.size = 10;
  app.sceneState.loadFirstTime = true;
  // Push notifications.
  if (app.storeBuild.hasPush())
    rt.push().setListener([&app](const rt::ServiceEvent& e) { onNotification(app, e); });
  // The store record.
  if (f.isIAP) fillStoreRecord(app);
  // The store service and its product list.
  startStore(app);
  // The background and the menu.
  showFirstScene(app);
}

}  // namespace tz
