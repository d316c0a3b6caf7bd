/*
 * Runs the choice of a boost before a game: an overlay shows one of five boosts with its price,
 * and the opener's step starts the game with or without it. Boosts 3 to 5 only set a word and a
 * number, while 1 and 2 first download a board, write it to newSet.json and charge the gems. A
 * download is tied to a token and to the scene visit, so giving up, closing the screen or leaving
 * the scene makes its reply worthless. Popups and the gem shop hide the screen without destroying
 * it, and showGroup() or refreshGems() bring it back. Saved boards are also reported to the
 * service, and replies of both kinds are checked before use.
 */
#include "store/top_spin.h"

#include <cmath>

#include "platform/core/storage.h"
#include "shell/format_commas.h"
#include "shell/records.h"
#include "shell/app.h"
#include "shell/popup.h"
#include "store/high_score_notice.h"
#include "store/shop.h"
#include "store/show_ads.h"

namespace tz {

TopSpin::TopSpin(App& app) : app_(app), notice_(std::make_unique<HighScoreNotice>(app)) {}

// Defined here because HighScoreNotice is a complete type here, which the owning pointer needs to
// delete it.
TopSpin::~TopSpin() = default;

void TopSpin::showHighScore(int64_t score, Step onOK, Step onBack) {
  notice_->show(score, std::move(onOK), std::move(onBack));
}

void TopSpin::closeCongrats() { notice_->close(); }
bool TopSpin::highScoreOn() const { return notice_->isOpen(); }

namespace {
// The face shows the screen through it; the label stays solid, so a working
// button does not read as a greyed-out one.
void seeThroughFace(rt::Button& b, float alpha) {
  b.upFace()->alpha = alpha;
  b.overFace()->alpha = alpha;
}
}  // namespace

namespace {

constexpr const char* kServerText =
    "Cannot connect to server.  Please try this Boost another time.  If problem persists, "
    "upgrade to latest version.";
constexpr const char* kTimedOutText = "Server connection\ntimed out. Please\ntry again later.";
constexpr const char* kNotEnoughText = "You don't have enough\ngems. Do you want to\nbuy some?";

rt::HttpRequest webRequest(const App& app, const std::string& path, std::string body) {
  rt::HttpRequest req;
  req.url = app.settings.dataURL + path;
  req.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                 {"Accept-Language", "en-US"}};
  req.body = std::move(body);
  return req;
}

bool online(App& app) {
  // The query in myDevice goes first when one is set; otherwise the runtime answers.
  return app.myDevice.networkConnection ? app.myDevice.networkConnection()
                                        : app.rt.networkConnection();
}

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  size_t a = s.find_first_not_of(ws);
  // Text of whitespace only gives "". Past this point a visible character exists, so the search
  // from the end always finds one.
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

// A reply is read as a saved file is: depth-limited, never throwing, so a
// deep reply can cost no stack in a later copy or walk.
json parseReply(const std::string& text) { return rt::parseJson(text); }

// A reply field that is JSON itself, or JSON inside a string.
json decodeField(const json& reply, const char* key) {
  // The service may send 1200 or "1200" for the payout, and both come back as the number. A
  // missing key gives null, which soundTopBoard() then refuses.
  auto it = reply.find(key);
  if (it == reply.end()) return json();
  if (it->is_string()) return parseReply(it->get_ref<const std::string&>());
  return *it;
}

// A threshold of a report reply: a number or numeric text; nullopt otherwise.
std::optional<double> numericField(const json& reply, const char* key) {
  if (!reply.contains(key)) return std::nullopt;
  const json& v = reply[key];
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string s = trim(v.get<std::string>());
    if (s.empty()) return std::nullopt;
    size_t used = 0;
    try {
      double d = std::stod(s, &used);
      // The whole text must be a number: for "120 gems" std::stod stops after 3 of 8 characters,
      // so it is refused. The finite test is needed because std::stod also reads "inf" and "nan".
      if (used == s.size() && std::isfinite(d)) return d;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

// Past this a payout is no longer exact as a double; no board pays near it.
constexpr double kMaxTopPayout = 9.0e15;

// The one check of a downloaded board: a sound board without a wild gem
// and a payout that is a whole number from 0 up.
bool soundTopBoard(const json& payout, const json& letters, const json& gems) {
  // The type is tested before the value is read, because get<double>() throws on anything that is
  // no number.
  if (!payout.is_number()) return false;
  const double p = payout.get<double>();
  // 0 and 1200 pass; -1 and 1200.5 do not. Whole numbers matter because the payout is later stored
  // as an integer.
  if (!std::isfinite(p) || p < 0 || p != std::floor(p) || p > kMaxTopPayout) return false;
  if (!validBoard(letters, gems)) return false;
  // One gem above 5 refuses the whole board: a 5 passes, a 6 does not.
  for (const auto& g : gems)
    if (g.get<double>() > 5) return false;
  return true;
}

json wholeWhenWhole(const json& n) {
  const double d = n.get<double>();
  // Writes 1200.0 as 1200 in the saved board. The limit is tested before the cast, so the value
  // always fits an int64_t.
  if (d == std::floor(d) && d < 9.0e15) return int64_t(d);
  return d;
}

}  // namespace

ReportReply readReportReply(const std::string& body) {
  ReportReply r;
  const json j = parseReply(body);
  if (!j.is_object()) return r;
  auto status = j.find("status");
  // A status of another type simply compares unequal, so it needs no type test of its own.
  if (status == j.end() || *status != "success") return r;
  r.success = true;
  // A threshold is a payout: whole and in range, or it is left as it was.
  auto threshold = [&j](const char* key) -> std::optional<int64_t> {
    auto t = numericField(j, key);
    // "250" gives 250, while 0, "250.5" and a missing key give nullopt, and checkTile() then keeps
    // the old threshold.
    if (!t || *t <= 0 || *t != std::floor(*t) || *t > kMaxTopPayout) return std::nullopt;
    return int64_t(*t);
  };
  r.T25 = threshold("T25");
  r.T100 = threshold("T100");
  return r;
}

// There are three outcomes: set holds a board; set is empty and why is empty, when the service
// declined or sent no usable object; or why holds a text worth logging. onDownloadReply() shows
// the player the same box for the last two.
TopBoardReply readTopBoardReply(const std::string& text) {
  TopBoardReply r;
  const std::string body = trim(text);
  // The service's own error answers, and a page of the web server's.
  if (body == "4" || body == "5" || body.empty() || body.rfind("<br", 0) == 0 ||
      body.rfind("<!D", 0) == 0)
    return r;
  const json j = parseReply(body);
  auto status = j.is_object() ? j.find("status") : j.end();
  if (!j.is_object() || status == j.end() || *status != "success") {
    // "failed", any other status and anything that is no JSON object.
    if (j.is_object() && status != j.end() && *status != "failed")
      r.why = "unknown status " + status->dump();
    return r;
  }
  // Each of the three fields may be JSON or JSON inside a string, so all are decoded before they
  // are checked together.
  const json payout = decodeField(j, "payout");
  const json letters = decodeField(j, "CLTT"), gems = decodeField(j, "CCB");
  if (!soundTopBoard(payout, letters, gems)) {
    r.why = "the downloaded board is not sound";
    return r;
  }
  // These are the exact contents of newSet.json, built only from checked values.
  r.set = json{{"MPO", wholeWhenWhole(payout)}, {"CLTT", letters}, {"CCB", gems}};
  return r;
}

void setBoostWord(App& app, const std::string& word) { app.boost = boostFromWord(word); }

// ------------------------------------------------------------ board reports

void TopSpin::checkTile(int64_t payout, const json& /*tileSet*/) {
  // The board comes from the saved file and the argument is ignored, so the board has to be on
  // disk before this is called.
  rt::LoadResult r = app_.rt.storage().load("tileSet.json");
  if (!r.ok() || !r.value.is_object()) {
    app_.log("board report: no readable tileSet.json");
    return;
  }
  const json letters = r.value.value("CLTTN", json()), gems = r.value.value("CCBN", json());
  if (!validBoard(letters, gems) || payout < 0) {
    app_.log("board report: the saved board is not sound; not sent");
    return;
  }
  // NTS holds the boost of the game. 0 is a plain game, whose payout picks the page: with T25 at
  // 500, a payout of 600 goes to checkTop25.php and 500 to checkTop100.php. 1 and 2 are downloaded
  // boards, whose payout is updated. Boosts 3 to 5 send nothing.
  const int64_t nts = app_.data.NTS;
  std::string path;
  if (nts == 0)
    path = app_.data.T25 < payout ? "checkTop25.php" : "checkTop100.php";
  else if (nts == 1 || nts == 2)
    path = "updatePayout.php";
  else
    return;
  const std::string body = "payout=" + std::to_string(payout) + "&CLTT=" + letters.dump() +
                           "&CCB=" + gems.dump();
  // The reply handler holds the App and not this object, so it does not depend on TopSpin still
  // being there.
  App& app = app_;
  app_.rt.http().post(webRequest(app_, path, body), [&app](const rt::HttpReply& reply) {
    if (app.flags.isReleaseBuild) return;
    const ReportReply r = reply.isError ? ReportReply{} : readReportReply(reply.body);
    if (!r.success) {
      app.log("board report: reply ignored: " + (reply.isError ? reply.error : reply.body));
      return;
    }
    if (r.T25) app.data.T25 = *r.T25;
    if (r.T100) app.data.T100 = *r.T100;
  });
}

// ------------------------------------------------------------ downloads

void TopSpin::loadTop25() { loadTop(1); }
void TopSpin::loadTop100() { loadTop(2); }

void TopSpin::loadTop(int n) {
  // Hidden for the whole download. Every way out either closes the screen or opens a box whose
  // step shows it again.
  hideGroup();
  app_.rt.native().setActivityIndicator(true);
  if (!online(app_)) {
    app_.rt.native().setActivityIndicator(false);
    notConnectedBox(false);
    return;
  }
  // The timer of an earlier download is stopped and the token raised, so only the newest request
  // can be answered.
  cancelTimer();
  const uint64_t token = ++token_;
  rt::Scene* scene = app_.rt.scenes().currentScene();
  // Remembered for the reply: scene and owner are looked up again then, and a difference means
  // that the player has left. 0 stands for no scene.
  visitOwner_ = scene ? scene->owner() : 0;
  loadGame.timerTimeOut = 0;
  loadGame.isTimerOn = true;
  // The tick belongs to the scene visit: it dies when the player leaves.
  loadGame.checkConnection = app_.rt.timers().start(
      1000, [this](const rt::TimerEvent&) { timeMeOut(); }, 0, visitOwner_);
  const std::string path = n == 1 ? "loadMyTop25.php" : "loadMyTop100.php";
  app_.rt.http().post(webRequest(app_, path, ""), [this, token, n](const rt::HttpReply& r) {
    onDownloadReply(token, n, r);
  });
}

void TopSpin::onDownloadReply(uint64_t token, int n, const rt::HttpReply& reply) {
  // A reply after the give-up, a later download or the end of the visit is
  // dropped: it must never charge or deal behind the player's back.
  rt::Scene* scene = app_.rt.scenes().currentScene();
  const rt::OwnerId visit = scene ? scene->owner() : 0;
  if (token != token_ || visit != visitOwner_) {
    app_.log("top board: a late reply was dropped");
    return;
  }
  // Uses the token up, so this download is settled and nothing arriving later under the same
  // number can charge again.
  ++token_;
  cancelTimer();
  app_.rt.native().setActivityIndicator(false);

  const TopBoardReply board = reply.isError ? TopBoardReply{} : readTopBoardReply(reply.body);
  if (!board.set) {
    if (!board.why.empty()) app_.log("top board: " + board.why);
    serverBox();
    return;
  }
  // The balance is compared again although playWithBoost() did so, because it may have changed
  // while the download ran. Boost 1 needs 600 gems, boost 2 needs 400.
  const int64_t price = boostPrice(n);
  if (app_.data.GLD < price) {
    notEnoughGems();
    return;
  }
  // On disk before the gems are charged and the next game starts.
  if (!app_.rt.storage().saveNow("newSet.json", *board.set)) {
    app_.log("top board: newSet.json could not be written");
    serverBox();
    return;
  }
  closeChoice();
  // Kept for the game's end, when checkTile() uses it to choose the page.
  app_.data.NTS = n;
  app_.data.GLD = app_.data.GLD - price;
  app_.saveData();
  // Called through a copy: the step may open this screen again, which would replace onPlay_ while
  // it is running.
  Step play = onPlay_;
  if (play) play();
}

void TopSpin::timeMeOut() {
  // A tick that arrives after the timer was stopped must not open a second box.
  if (!loadGame.isTimerOn) return;
  if (!online(app_)) {
    cancelTimer();
    // Raising the token makes the reply, should it still come, fail the test in onDownloadReply().
    ++token_;
    app_.rt.native().setActivityIndicator(false);
    notConnectedBox(true);
    return;
  }
  // Each tick of 1000 ms adds 1000 after this test. The 13th tick finds 12000 and goes on, the
  // 14th finds 13000 and gives up, so the wait is about 14 seconds.
  if (loadGame.timerTimeOut > 12000) {
    cancelTimer();
    ++token_;
    app_.rt.native().setActivityIndicator(false);
    app_.popup().OK.show(230, 160, kTimedOutText, [this] { giveUp(); });
    return;
  }
  loadGame.timerTimeOut += 1000;
}

// Stops the clock but not the request. Code that abandons a download must also raise token_, as
// timeMeOut() and closeChoice() do. Calling it with no timer running changes nothing.
void TopSpin::cancelTimer() {
  if (loadGame.isTimerOn && loadGame.checkConnection)
    app_.rt.timers().cancel(loadGame.checkConnection);
  loadGame.checkConnection = 0;
  loadGame.isTimerOn = false;
  loadGame.timerTimeOut = 0;
}

// The caller's step, and then the boost screen again so the player is
// never left on a hidden screen.
void TopSpin::giveUp() {
  Step cancel = onCancel_;
  if (cancel) cancel();
  // Tested after the step, which may have closed the screen itself.
  if (chooseGroup) showGroup();
}

void TopSpin::serverBox() {
  app_.popup().OK.show(250, 230, kServerText, [this] { showGroup(); });
}

void TopSpin::notConnectedBox(bool thenGiveUp) {
  // With a download cut off, the opener's cancel step has to run as well; when none was begun,
  // showing the screen again is enough.
  Step after = thenGiveUp ? Step([this] { giveUp(); }) : Step([this] { showGroup(); });
  app_.popup().OK.show(260, 190, kNotConnectedText, after);
}

void TopSpin::notEnoughGems() {
  hideGroup();
  app_.popup().YesNo.show(280, 210, kNotEnoughText, 1, [this] { getGems(); },
                          [this] { showGroup(); });
}

// ------------------------------------------------------------ the screen

void TopSpin::choiceScreen(Step onPlay, Step onCancel, Step onBack) {
  app_.rt.native().setActivityIndicator(false);
  choiceOn = true;
  onPlay_ = std::move(onPlay);
  onCancel_ = std::move(onCancel);
  // Must come before the overlay entry is pushed: it closes any earlier screen, which pops the old
  // entry and clears choiceEntry_, and it creates the group that the new entry names as its view.
  buildScreen();
  // Under its boxes and the gem store it opens; the back key over it closes
  // it and runs the opener's step.
  choiceEntry_ = app_.rt.stage().overlayStack().push(
      {.name = "boostChoice",
       .back =
           [this, onBack = std::move(onBack)] {
             closeChoice();
             if (onBack) onBack();
           },
       .view = chooseGroup,
       .letThrough = {gemGroup, boxGroup}});
  boostShown = int(app_.rt.random().range(1, 5));
  displayBoost(boostShown);
  waitingForAdvert = false;
  // Every fourth value of SP brings an advert: 0, 4 and 8 do, 9 does not. The screen is already
  // built by then, but stays hidden and locked until showGroupNow() runs as the advert's step.
  if (app_.isAdsOn && int64_t(app_.data.SP) % 4 == 0) {
    waitingForAdvert = true;
    setGroupsVisible(false);
    setControlsActive(false);
    app_.module<ShowAds>().show([this] { showGroupNow(); }, "full");
  }
}

void TopSpin::showGroupNow() {
  if (!chooseGroup) return;  // the screen went while the advert played
  waitingForAdvert = false;
  setGroupsVisible(true);
  setControlsActive(true);
  app_.module<ShowAds>().nextActionNone();
}

void TopSpin::buildScreen() {
  // Building twice must not leave a second overlay behind. Closing also clears choiceOn, so the
  // flag is set again afterwards.
  closeChoice();
  choiceOn = true;
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  gemSheet_ = rt::newImageSheet("PNG/coin_gem.png", 30, 24, 2, 60, 24);
  blueSheet_ = rt::newImageSheet("PNG/btnBlue120x40.png", 120, 40, 2, 120, 80);
  boostSheet_ = rt::newImageSheet("PNG/boost.png", 62, 62, 5, 186, 124);
  iconSheet_ = rt::newImageSheet("PNG/boost_icon.png", 31, 31, 5, 93, 62);
  circleSheet_ = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
  rt::Group& layer = st.overlays();

  chooseGroup = rt::newGroup(&layer);
  chooseGroup->name = "boostChoice";
  buildFrame(cx, cy);
  buildArrows(cx, cy);
  buildPlayButtons(cx, cy);
  gemGroup = rt::newGroup(&layer);
  gemGroup->name = "boostGems";
  buildGemBar(cx, cy);
  boxGroup = rt::newGroup(&layer);
  boxGroup->name = "boostBox";
  buildBoostBox(cx, cy);
  // Has to follow all the build steps: it skips buttons that do not exist yet, and a button never
  // marked counts as inactive, so its taps would do nothing.
  setControlsActive(true);
}

void TopSpin::buildFrame(float cx, float cy) {
  rt::Group* g = chooseGroup.get();
  auto frame = rt::newImageRect(g, "PNG/darkblue400x290.png", 440, 280);
  frame->x = cx;
  frame->y = cy;
  frame->alpha = 0.5f;
  // The frame takes the taps that miss a control.
  frame->isHitTestable = true;
  frame->setTouchListener([](rt::TouchEvent&) { return true; });
  auto title = rt::newImageRect(g, "PNG/boost_title.png", 120, 40);
  title->x = cx - 150;
  title->y = cy - 112;
}

void TopSpin::buildArrows(float cx, float cy) {
  auto arrow = [&](float x, bool back) {
    rt::ButtonLook l = rt::sheetLook(circleSheet_, 50, 50, 2, 5);
    auto b = rt::newButton(chooseGroup.get(), l, x, cy + 5);
    b->alpha = 0.6f;
    if (back) b->rotation = 180;
    return b;
  };
  nextBtn = arrow(cx + 200, false);
  nextBtn->name = "boostNext";
  // The handler finds the button through this object. Capturing the button's own pointer would
  // make the button keep itself alive.
  nextBtn->onRelease = [this](rt::Button&) {
    if (controlActive(nextBtn)) nextBoost();
  };
  prevBtn = arrow(cx - 200, true);
  prevBtn->name = "boostPrev";
  prevBtn->onRelease = [this](rt::Button&) {
    if (controlActive(prevBtn)) prevBoost();
  };
}

// PLAY with the boost shown (its small icon in the label's gap) and PLAY.
void TopSpin::buildPlayButtons(float cx, float cy) {
  rt::Group* g = chooseGroup.get();
  auto bigButton = [&](const std::string& label, float x) {
    rt::ButtonLook l;
    l.sheet = blueSheet_;
    l.width = 166;
    l.height = 46;
    l.label = label;
    l.font = app_.myFont.name[3];
    l.fontSize = float(app_.myFont.size) + 10;
    l.emboss = true;
    auto b = rt::newButton(g, l, x, cy + 112);
    seeThroughFace(*b, 0.6f);
    return b;
  };
  playWithBtn = bigButton("PLAY with      ", cx - 100);
  playWithBtn->name = "boostPlayWith";
  playWithBtn->onRelease = [this](rt::Button&) {
    if (controlActive(playWithBtn)) playWithBoost(boostShown);
  };
  playBtn = bigButton("PLAY", cx + 100);
  playBtn->name = "boostPlay";
  playBtn->onRelease = [this](rt::Button&) {
    if (controlActive(playBtn)) playPlain();
  };
  smallIcon = rt::newSprite(g, iconSheet_);
  smallIcon->setSize(31, 31);
  // 55 right of the button's centre puts the 31 wide icon's right edge at about 70, inside the
  // half width of 83.
  smallIcon->x = cx - 100 + 55;
  smallIcon->y = cy + 112;
}

// The balance and its Add Gems button, top right.
void TopSpin::buildGemBar(float cx, float cy) {
  rt::Group* g = gemGroup.get();
  const std::string font = app_.myFont.name[3];
  const float size = float(app_.myFont.size);
  auto plate = rt::newImageRect(g, "PNG/blue225x36.png", 225, 36);
  plate->x = cx + 105;
  plate->y = cy - 112;
  plate->alpha = 0.5f;
  auto gem = rt::newSprite(g, gemSheet_);
  gem->setSize(30, 24);
  gem->setFrame(2);
  gem->x = cx + 13;
  gem->y = cy - 112;
  // Shows the balance at build time; after a visit to the gem shop refreshGems() writes the new
  // one.
  gemText = rt::newText(g, formatCommas(app_.data.GLD), cx + 30, cy - 112, font, size + 6);
  gemText->anchorX = 0;
  gemText->color = rt::Color::rgb(0.3f, 1, 0.3f);
  rt::ButtonLook addLook;
  addLook.sheet = blueSheet_;
  // Scales the 120 by 40 picture to 90 by 27.2, which fits the 36 high plate.
  addLook.width = 120 * 0.75f;
  addLook.height = 40 * 0.68f;
  addLook.label = "Add Gems";
  addLook.font = font;
  addLook.fontSize = size + 4;
  addGemsBtn = rt::newButton(g, addLook, cx + 165, cy - 112, [this](rt::Button&) {
    if (controlActive(addGemsBtn)) getGems();
  });
  seeThroughFace(*addGemsBtn, 0.5f);
  addGemsBtn->name = "boostAddGems";
}

// The boost shown: its name, description, price and big icon.
void TopSpin::buildBoostBox(float cx, float cy) {
  rt::Group* b = boxGroup.get();
  const std::string font = app_.myFont.name[3];
  const float size = float(app_.myFont.size);
  auto box = rt::newImageRect(b, "PNG/bluebox360x160.png", 340, 146);
  box->x = cx;
  box->y = cy + 5;
  auto heading = rt::newText(b, "TRY THIS SPECIAL BOOST", cx, cy - 52, font, size + 6);
  heading->color = rt::Color::rgb(1, 0.9f, 0.2f);
  // Name, description and price start empty and the icons have no frame chosen, so displayBoost()
  // has to follow the build. The left anchor keeps the start of each line in place when its text
  // changes length.
  nameText = rt::newText(b, "", cx - 155, cy - 28, font, size + 6);
  nameText->anchorX = 0;
  nameText->color = rt::Color::rgb(1, 0.9f, 0.2f);
  descText = rt::newText(b, "", cx - 155, cy - 14, font, size + 6);
  descText->anchorX = 0;
  descText->anchorY = 0;
  descText->setWrapBox(240, 50);
  auto priceGem = rt::newSprite(b, gemSheet_);
  priceGem->setSize(30, 24);
  priceGem->setFrame(2);
  priceGem->x = cx - 140;
  priceGem->y = cy + 55;
  priceText = rt::newText(b, "", cx - 120, cy + 55, font, size + 6);
  priceText->anchorX = 0;
  priceText->color = rt::Color::rgb(0.3f, 1, 0.3f);
  bigIcon = rt::newSprite(b, boostSheet_);
  bigIcon->setSize(62, 62);
  bigIcon->x = cx + 125;
  bigIcon->y = cy + 12;
}

void TopSpin::setControlsActive(bool on) {
  // Null buttons are skipped, so this may run while the screen is only partly built or already
  // closed.
  for (const auto& b : {addGemsBtn, nextBtn, prevBtn, playBtn, playWithBtn})
    if (b) b->fields["isActive"] = on;
}

bool TopSpin::controlActive(const rt::ButtonPtr& b) const {
  // A closed screen, a removed button and a missing mark all count as inactive. Every button of
  // the screen asks this before acting, which keeps taps out while an advert is awaited.
  return b && !b->removed() && b->fields.value("isActive", false);
}

void TopSpin::setGroupsVisible(bool on) {
  // Only visibility changes; the active marks of the buttons stay as they were.
  for (const auto& g : {chooseGroup, gemGroup, boxGroup})
    if (g) g->isVisible = on;
}

void TopSpin::displayBoost(int n) {
  // Clamped before the lookups, because boostPrice() gives 0 outside 1 to 5 while the name and
  // text fall back to WILD. Without this the three could disagree.
  if (n < 1 || n > 5) n = 5;
  if (nameText) nameText->setText(boostName(n));
  if (descText) descText->setText(boostTxt(n));
  if (priceText) priceText->setText(formatCommas(boostPrice(n)));
  if (bigIcon) bigIcon->setFrame(n);
  if (smallIcon) smallIcon->setFrame(n);
}

void TopSpin::nextBoost() {
  // Wraps around: 4 goes to 5, and 5 goes to 1. prevBoost() does the reverse, from 1 to 5.
  boostShown = boostShown >= 5 ? 1 : boostShown + 1;
  displayBoost(boostShown);
}

void TopSpin::prevBoost() {
  boostShown = boostShown <= 1 ? 5 : boostShown - 1;
  displayBoost(boostShown);
}

void TopSpin::playPlain() {
  // Clears any boost word from an earlier game, and NTS 0 below marks the game as plain for
  // checkTile().
  setBoostWord(app_, "-");
  closeChoice();
  app_.data.NTS = 0;
  Step play = onPlay_;
  if (play) play();
}

void TopSpin::playWithBoost(int n) {
  // Refused before the price is asked for, since the 0 that boostPrice() gives outside the range
  // would pass any balance test.
  if (n < 1 || n > 5) return;
  if (app_.data.GLD < boostPrice(n)) {
    notEnoughGems();
    return;
  }
  if (n == 1 || n == 2) {
    if (online(app_)) {
      // The downloaded board is itself the boost, so these games use the same word as a plain one.
      setBoostWord(app_, "-");
      // The boost number is set by the download, once it has a board.
      if (n == 1) loadTop25();
      else loadTop100();
    } else {
      hideGroup();
      notConnectedBox(false);
    }
    return;
  }
  // Indexed by boost number, so 4 gives "two". The first three slots are never read, because 1 and
  // 2 have returned above.
  static const char* const words[] = {"", "", "", "double", "two", "wild"};
  setBoostWord(app_, words[n]);
  closeChoice();
  app_.data.NTS = n;
  Step play = onPlay_;
  if (play) play();
}

void TopSpin::getGems() {
  // Turns the call away only when the button is off and an advert is awaited. The YES of the gem
  // box also comes here, not just the button.
  if (!controlActive(addGemsBtn) && waitingForAdvert) return;
  app_.popup().closeYesNo();
  hideGroup();
  // The shop runs this step on its way back, and it shows the hidden screen with the new balance.
  const ShopOpener opener{.from = ShopOpener::From::TopSpin, .back = [this] { refreshGems(); }};
  if (app_.flags.isIAP) {
    app_.module<Shop>().create(opener);
    app_.myIAP.buy = true;
  } else {
    app_.module<Shop>().noIAP(opener);
  }
}

void TopSpin::refreshGems() {
  // The screen may have been closed while the shop was open; there is then nothing to refresh.
  if (!chooseGroup) return;
  choiceOn = true;
  if (gemText) gemText->setText(formatCommas(app_.data.GLD));
  setGroupsVisible(true);
}

void TopSpin::hideGroup() {
  setGroupsVisible(false);
  choiceOn = false;
}

void TopSpin::showGroup() {
  // Closes both boxes first, as this is the step behind their buttons and also serves when a box
  // is still up. If the screen has gone meanwhile, choiceOn stays as it is.
  app_.popup().closeOK();
  app_.popup().closeYesNo();
  if (chooseGroup) {
    choiceOn = true;
    setGroupsVisible(true);
  }
}

void TopSpin::closeChoice() {
  // Called from buildScreen() too, when there may be no screen at all; everything below therefore
  // copes with null members.
  app_.rt.stage().overlayStack().pop(choiceEntry_);
  choiceEntry_ = 0;
  // A download still under way belongs to the screen: it goes with it.
  if (loadGame.isTimerOn) {
    cancelTimer();
    ++token_;
    app_.rt.native().setActivityIndicator(false);
  }
  for (rt::GroupPtr* g : {&chooseGroup, &gemGroup, &boxGroup}) {
    if (*g) {
      // The empty job owns a reference until the queue reaches it, so the group and its buttons
      // outlive a release handler that is still running.
      app_.rt.post([keep = *g] {});  // may close from its own button
      (*g)->removeSelf();
    }
    g->reset();
  }
  // With these cleared, controlActive() answers false and displayBoost() skips its fields, so a
  // late call finds nothing to touch.
  addGemsBtn.reset();
  nextBtn.reset();
  prevBtn.reset();
  playBtn.reset();
  playWithBtn.reset();
  gemText.reset();
  nameText.reset();
  descText.reset();
  priceText.reset();
  bigIcon.reset();
  smallIcon.reset();
  gemSheet_.reset();
  blueSheet_.reset();
  boostSheet_.reset();
  iconSheet_.reset();
  circleSheet_.reset();
  waitingForAdvert = false;
  choiceOn = false;
}

int64_t TopSpin::boostPrice(int n) {
  // The index is the boost number, with slot 0 as padding: boost 4 costs 500.
  static const int64_t prices[] = {0, 600, 400, 300, 500, 200};
  return n >= 1 && n <= 5 ? prices[n] : 0;
}

std::string TopSpin::boostName(int n) {
  switch (n) {
    case 1: return "TOP 1%";
    case 2: return "TOP 2%";
    case 3: return "DOUBLE";
    case 4: return "PAIR";
    // Serves 5 and any other number, in line with the clamp in displayBoost().
    default: return "WILD";
  }
}

std::string TopSpin::boostTxt(int n) {
  switch (n) {
    case 1: return "Use the Top 1% standard tiles to\ncreate more words and win big!";
    case 2: return "Use the Top 2% standard tiles to\ncreate more words and win big!";
    case 3: return "Win double the coins for\nevery match you make!";
    case 4: return "You only need two of a kind\nto match gems!";
    default: return "Use this wild card symbol\nto create more combos!";
  }
}

}  // namespace tz
