#include "platform/backends/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/backends/headless.h"
#include "platform/backends/render.h"
#include "platform/core/runtime.h"
#include "platform/standins/phone_services.h"

namespace rt {

namespace {

// "at MS" at args[i], or 0 when the line ends before it.
int64_t atMs(const ScriptLine& l, size_t i) {
  if (i >= l.args.size()) return 0;
  if (l.args[i] != "at" || i + 2 != l.args.size()) throw ScriptError("expected 'at MS' at the end");
  return ScriptDriver::delay(l, i + 1, "MS");
}

// The store stand-in's lines:
//   store product ID [PRICE...]      add a product to the list (PRICE may be empty)
//   store clear-products             an empty product list
//   store list after MS | never      the product list comes late, or never
//   store outcome ID approve|cancel|fail|none [at MS]   the next purchase's answer
//   store owned ID                   a product the player owns (restores report it)
//   store refund|revoke ID [at MS]   a take-back from the store
//   store sheet buy|cancel           answers the purchase sheet
//   store calls                      prints every call the game made
void storeCommand(ScriptDriver& d, const ScriptLine& l) {
  Store& st = d.runtime().store();
  const std::string what = l.args.empty() ? "" : l.args[0];
  auto id = [&](size_t i) {
    if (i >= l.args.size()) throw ScriptError("missing product id");
    return st.fullId(l.args[i]);
  };
  if (what == "product") {
    StoreProduct p;
    p.productIdentifier = id(1);
    p.title = l.args[1];
    // The price is the rest of the line after the id, as it comes.
    size_t at = l.rest.find(l.args[1]);
    std::string price = at == std::string::npos ? "" : l.rest.substr(at + l.args[1].size());
    size_t b = price.find_first_not_of(" \t");
    price = b == std::string::npos ? "" : price.substr(b);
    p.localizedPrice = price;
    size_t digit = price.find_first_of("0123456789");
    if (digit != std::string::npos) {
      // The number at the start of the rest, decimal only, like every number of a script.
      double v = 0;
      auto [ptr, ec] = std::from_chars(price.data() + digit, price.data() + price.size(), v,
                                       std::chars_format::fixed);
      if (ec == std::errc() && std::isfinite(v)) p.price = v;
    }
    st.catalogue.push_back(p);
  } else if (what == "clear-products") {
    ScriptDriver::expectArgs(l, 1, "store clear-products");
    st.catalogue.clear();
  } else if (what == "list") {
    if (l.args.size() == 2 && l.args[1] == "never") {
      st.answersProductList = false;
    } else if (l.args.size() == 3 && l.args[1] == "after") {
      st.answersProductList = true;
      st.productListDelayMs = ScriptDriver::delay(l, 2, "MS");
    } else {
      throw ScriptError("usage: store list after MS | store list never");
    }
  } else if (what == "outcome") {
    if (l.args.size() < 3) throw ScriptError("usage: store outcome ID approve|cancel|fail|none [at MS]");
    const std::string& o = l.args[2];
    Store::Outcome out = o == "approve"  ? Store::Outcome::Approve
                         : o == "cancel" ? Store::Outcome::Cancel
                         : o == "fail"   ? Store::Outcome::Fail
                         : o == "none"   ? Store::Outcome::None
                                         : throw ScriptError("'" + o +
                                                             "' is not one of approve, cancel, fail, none");
    st.scriptOutcome(id(1), out, atMs(l, 3));
  } else if (what == "owned") {
    ScriptDriver::expectArgs(l, 2, "store owned ID");
    st.addOwned(id(1));
  } else if (what == "refund" || what == "revoke") {
    if (l.args.size() < 2) throw ScriptError("usage: store refund|revoke ID [at MS]");
    st.takeBack(what == "refund" ? "refunded" : "revoked", id(1), atMs(l, 2));
  } else if (what == "sheet") {
    ScriptDriver::expectArgs(l, 2, "store sheet buy|cancel");
    if (l.args[1] != "buy" && l.args[1] != "cancel")
      throw ScriptError("'" + l.args[1] + "' is not one of buy, cancel");
    if (!st.answerSheet(l.args[1] == "buy")) throw ScriptError("no purchase sheet is open");
  } else if (what == "calls") {
    for (const auto& c : st.calls()) d.out() << "STORE " << c.what << " " << c.params.dump() << "\n";
    d.out().flush();
  } else {
    throw ScriptError("usage: store product|clear-products|list|outcome|owned|refund|revoke|sheet|calls ...");
  }
}

// The PNG writer does not check its writes (a full disk or /dev/full looks
// like success), so the image is made in a temp file first and then copied
// with every write checked. "" when written, else why not.
std::string writeScreenshot(Runtime& rt, FontCache& fonts, const std::string& path) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tazzerin-shot-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int tfd = ::mkstemp(buf.data());
  if (tfd < 0) return std::strerror(errno);
  ::close(tfd);
  const std::string tmp(buf.data());
  bool made = saveScreenshot(rt.stage(), rt.config().resourceDir, fonts, tmp, &rt.log());
  std::string png;
  if (made) {
    std::ifstream in(tmp, std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ::unlink(tmp.c_str());
  if (!made || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return "the image could not be made";
  // O_NONBLOCK: a FIFO with no reader fails instead of waiting for ever.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) return std::strerror(errno);
  const char* p = png.data();
  size_t left = png.size();
  int err = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  return err ? std::strerror(err) : "";
}
}  // namespace

ScriptDriver::ScriptDriver(Runtime& rt, std::ostream& out, std::ostream& err)
    : rt_(rt), out_(out), err_(err) {
  addBuiltins();
}

ScriptDriver::~ScriptDriver() = default;

FontCache& ScriptDriver::fonts() { return installTextMeasurer(rt_); }

void ScriptDriver::addCommand(const std::string& name, Command c) { commands_[name] = std::move(c); }

namespace {
// Decimal only: from_chars reads no "0x" prefix, no leading blanks and no
// locale, so "0x10" stops after the "0" and is refused as a whole. A
// leading '+' is allowed, as people write it.
const char* numberStart(const std::string& s) {
  return s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+' ? s.data() + 1 : s.data();
}
}  // namespace

double ScriptDriver::number(const ScriptLine& l, size_t i, const char* what) {
  if (i >= l.args.size()) throw ScriptError(std::string("missing ") + what);
  const std::string& s = l.args[i];
  const char* end = s.data() + s.size();
  double v = 0;
  auto [ptr, ec] = std::from_chars(numberStart(s), end, v, std::chars_format::general);
  if (s.empty() || ec != std::errc() || ptr != end || !std::isfinite(v))
    throw ScriptError(std::string(what) + " '" + s + "' is not a number");
  return v;
}

float ScriptDriver::coordinate(const ScriptLine& l, size_t i, const char* what) {
  double v = number(l, i, what);
  if (std::fabs(v) > kMaxCoordinate)
    throw ScriptError(std::string(what) + " '" + l.args[i] + "' is outside -" +
                      std::to_string(int(kMaxCoordinate)) + " to " + std::to_string(int(kMaxCoordinate)));
  return float(v);
}

long long ScriptDriver::whole(const ScriptLine& l, size_t i, const char* what) {
  if (i >= l.args.size()) throw ScriptError(std::string("missing ") + what);
  const std::string& s = l.args[i];
  const char* end = s.data() + s.size();
  long long v = 0;
  auto [ptr, ec] = std::from_chars(numberStart(s), end, v, 10);
  if (s.empty() || ec != std::errc() || ptr != end)
    throw ScriptError(std::string(what) + " '" + s + "' is not a whole number");
  return v;
}

long long ScriptDriver::delay(const ScriptLine& l, size_t i, const char* what) {
  long long ms = whole(l, i, what);
  if (ms < 0) throw ScriptError(std::string(what) + " must not be negative");
  if (ms > kMaxAdvanceMs)
    throw ScriptError(std::string(what) + " " + l.args[i] + " is more than a day (" +
                      std::to_string(kMaxAdvanceMs) + ")");
  return ms;
}

void ScriptDriver::expectArgs(const ScriptLine& l, size_t n, const char* usage) {
  if (l.args.size() != n) throw ScriptError(std::string("usage: ") + usage);
}

std::string ScriptDriver::formatText(const std::string& text, float x, float y) {
  std::string s = "TEXT " + std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)) +
                  " \"";
  for (char c : text) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default: s += c;
    }
  }
  s += '"';
  return s;
}

void ScriptDriver::settle() {
  // Posted work and zero-delay answers (service events) run now, without
  // moving the clock; HTTP replies get a little real time.
  auto deliver = [this](const std::function<void()>& fn) { rt_.guard(fn); };
  rt_.runPosted();
  rt_.advance(0);
  if (rt_.http().pending() > 0) {
    rt_.http().waitIdle(httpWaitMs, deliver);
    rt_.runPosted();
    rt_.advance(0);
  }
}

bool ScriptDriver::runLine(const std::string& text, int number) {
  if (quit_) return false;
  std::string line = text;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return true;

  ScriptLine l;
  l.number = number;
  std::istringstream words(line.substr(first));
  words >> l.command;
  for (std::string w; words >> w;) l.args.push_back(w);
  size_t restAt = line.find_first_not_of(" \t", first + l.command.size());
  if (restAt != std::string::npos) l.rest = line.substr(restAt);

  auto it = commands_.find(l.command);
  if (it == commands_.end()) {
    err_ << "script line " << number << ": unknown command '" << l.command << "'\n";
    status_ = 2;
    quit_ = true;
    return false;
  }
  try {
    it->second(*this, l);
  } catch (const ScriptError& e) {
    err_ << "script line " << number << ": " << l.command << ": " << e.what() << "\n";
    status_ = 2;
    quit_ = true;
    return false;
  }
  settle();
  if (rt_.quitRequested()) quit_ = true;
  return !quit_;
}

int ScriptDriver::run(std::istream& in) {
  std::string line;
  int n = 0;
  while (!quit_ && std::getline(in, line)) runLine(line, ++n);
  out_.flush();
  return status_;
}

namespace {

// A finger along the points, one move a frame, dragStep pixels at the most.
void dragCommand(ScriptDriver& d, const ScriptLine& l) {
  if (l.args.size() < 4 || l.args.size() % 2 != 0)
    throw ScriptError("usage: drag X1 Y1 X2 Y2 ... (two or more points)");
  std::vector<Point> pts;
  for (size_t i = 0; i < l.args.size(); i += 2)
    pts.push_back({ScriptDriver::coordinate(l, i, "X"), ScriptDriver::coordinate(l, i + 1, "Y")});
  double length = 0;
  for (size_t s = 1; s < pts.size(); ++s)
    length += std::hypot(double(pts[s].x) - pts[s - 1].x, double(pts[s].y) - pts[s - 1].y);
  if (length > ScriptDriver::kMaxDragLength)
    throw ScriptError("the path is " + std::to_string(std::lround(length)) + " pixels long, more than " +
                      std::to_string(int(ScriptDriver::kMaxDragLength)));
  Runtime& rt = d.runtime();
  rt.touch(TouchPhase::Began, pts[0].x, pts[0].y);
  for (size_t s = 1; s < pts.size(); ++s) {
    Point a = pts[s - 1], b = pts[s];
    float len = std::hypot(b.x - a.x, b.y - a.y);
    int steps = std::max(1, int(std::ceil(len / std::max(0.5f, d.dragStep))));
    for (int k = 1; k <= steps; ++k) {
      float t = float(k) / float(steps);
      rt.advance(d.dragFrameMs);
      rt.touch(TouchPhase::Moved, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
  }
  rt.advance(d.dragFrameMs);
  rt.touch(TouchPhase::Ended, pts.back().x, pts.back().y);
}

}  // namespace

void ScriptDriver::addBuiltins() {
  addInputCommands();
  addOutputCommands();
  addServiceCommands();
  addAdvertCommands();
}

// The player's hands: time, touches, keys and the alerts' buttons.
void ScriptDriver::addInputCommands() {
  addCommand("advance", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "advance MS");
    d.runtime().advance(delay(l, 0, "MS"));
  });
  addCommand("touch", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 3, "touch PHASE X Y");
    // A script plays a finger: the program's own phase is not one of its words.
    auto phase = touchPhaseFromWord(l.args[0]);
    if (!phase || *phase == TouchPhase::ProgramCancelled)
      throw ScriptError("PHASE '" + l.args[0] + "' is not one of began, moved, ended, cancelled");
    float x = coordinate(l, 1, "X"), y = coordinate(l, 2, "Y");
    d.runtime().touch(*phase, x, y);
  });
  addCommand("tap", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 2, "tap X Y");
    float x = coordinate(l, 0, "X"), y = coordinate(l, 1, "Y");
    d.runtime().touch(TouchPhase::Began, x, y);
    d.runtime().runPosted();
    d.runtime().touch(TouchPhase::Ended, x, y);
  });
  addCommand("drag", [](ScriptDriver& d, const ScriptLine& l) { dragCommand(d, l); });
  addCommand("key", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 2, "key NAME PHASE");
    auto phase = keyPhaseFromWord(l.args[1]);
    if (!phase) throw ScriptError("PHASE '" + l.args[1] + "' is not one of down, up");
    d.runtime().key(keyNameFromWord(l.args[0]), *phase);
  });
  addCommand("alert", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "alert N");
    long long n = whole(l, 0, "N");
    auto open = d.runtime().native().openAlerts();
    if (open.empty()) throw ScriptError("no alert is open");
    const AlertInfo& top = open.back();
    if (n < 1 || n > static_cast<long long>(top.buttons.size()))
      throw ScriptError("the open alert has buttons 1 to " + std::to_string(top.buttons.size()) +
                        ", not " + l.args[0]);
    if (!d.runtime().native().pressAlert(static_cast<int>(n)))
      throw ScriptError("could not press button " + l.args[0]);
  });
}

// What the script reads back: texts, screenshots, its own lines; and its end.
void ScriptDriver::addOutputCommands() {
  addCommand("texts", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 0, "texts");
    for (const VisibleText& t : visibleTexts(d.runtime().stage()))
      d.out() << formatText(t.text, t.x, t.y) << "\n";
    d.out().flush();
  });
  addCommand("screenshot", [](ScriptDriver& d, const ScriptLine& l) {
    if (l.rest.empty()) throw ScriptError("usage: screenshot FILE");
    if (std::string why = writeScreenshot(d.runtime(), d.fonts(), l.rest); !why.empty())
      throw ScriptError("could not write '" + l.rest + "': " + why);
  });
  // A line on standard output once every line before it has run, so a
  // program watching the script knows where it is.
  addCommand("echo", [](ScriptDriver& d, const ScriptLine& l) {
    d.out() << l.rest << "\n";
    d.out().flush();
  });
  addCommand("quit", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 0, "quit");
    d.quit_ = true;
  });
}

// The phone services: push, the store and the game network's sign-in.
void ScriptDriver::addServiceCommands() {
  addCommand("push-token", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "push-token TOKEN");
    d.runtime().push().injectToken(l.args[0]);
  });
  addCommand("push-message", [](ScriptDriver& d, const ScriptLine& l) {
    if (l.rest.empty()) throw ScriptError("usage: push-message TEXT...");
    d.runtime().push().injectMessage(l.rest);
  });
  addCommand("store", [](ScriptDriver& d, const ScriptLine& l) { storeCommand(d, l); });
  addCommand("signin", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "signin signedIn|signedOut|error");
    const std::string& o = l.args[0];
    if (o != "signedIn" && o != "signedOut" && o != "error")
      throw ScriptError("'" + o + "' is not one of signedIn, signedOut, error");
    d.runtime().gameNetwork().injectSignIn(o);
  });
}

void ScriptDriver::addAdvertCommands() {
  // The advert stand-in: answers to the coming availability questions, the
  // events of the next show, and an event now.
  addCommand("ad-available", [](ScriptDriver& d, const ScriptLine& l) {
    if (l.args.empty()) throw ScriptError("usage: ad-available yes|no ...");
    std::vector<bool> answers;
    for (const std::string& a : l.args) {
      if (a != "yes" && a != "no") throw ScriptError("'" + a + "' is not one of yes, no");
      answers.push_back(a == "yes");
    }
    for (bool a : answers) d.runtime().ads().availability.push_back(a);
  });
  addCommand("ad-script", [](ScriptDriver& d, const ScriptLine& l) {
    std::vector<AdEvent> events;
    for (const std::string& item : l.args) {
      AdEvent e;
      if (!Ads::parseEvent(item, e))
        throw ScriptError("'" + item + "' is not TYPE[/PROVIDER][@MS][!]");
      events.push_back(e);
    }
    d.runtime().ads().scripts.push_back(std::move(events));
  });
  addCommand("ad-event", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "ad-event TYPE[/PROVIDER][!]");
    AdEvent e;
    if (!Ads::parseEvent(l.args[0], e) || e.delayMs != 0)
      throw ScriptError("'" + l.args[0] + "' is not TYPE[/PROVIDER][!]");
    d.runtime().ads().injectEvent(e.type, e.isError, e.provider);
  });
}

}  // namespace rt
