/*
 * Shows alerts and the activity indicator as groups on the stage's overlay layer, and turns mail,
 * SMS and web requests into addresses for urlOpener. An open alert has a record in alerts_, a view
 * on the stage and an entry on the overlay stack; its buttons, the back key, pressAlert and
 * cancelAlert all end in closeAlert, which takes down all three. A failed open comes back through
 * the function made by failureReporter, waits in the shared Failures list and reaches openFailed
 * from deliverOpenFailures. That list has a mutex because reports may come from other threads; the
 * rest of the state has no lock and belongs to the loop's thread.
 */
#include "platform/core/native.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/core/runtime.h"

namespace rt {

namespace {

constexpr float kPanelW = 300;
constexpr float kButtonH = 36;
constexpr float kPad = 14;
const Color kCover = {0, 0, 0, 0.5f};
const Color kPanel = {0.96f, 0.96f, 0.96f, 1};
const Color kButton = {0.85f, 0.87f, 0.92f, 1};
const Color kInk = {0.05f, 0.05f, 0.1f, 1};
const Color kButtonInk = {0.1f, 0.35f, 0.85f, 1};

// A centred text of the alert, wrapped to the panel.
std::shared_ptr<Text> alertText(const std::string& s, float size) {
  auto t = std::make_shared<Text>(s, "", size);
  t->color = kInk;
  t->align = TextAlign::Center;
  // Wraps at 300 - 2 * 14 = 272, the width a single or stacked button gets too.
  t->setWrapBox(kPanelW - 2 * kPad, 0);
  return t;
}

// A line of the alert hangs from y, centred on x, over the panel.
void placeLine(Text& t, float x, float y) {
  t.anchorY = 0;
  t.x = x;
  t.y = y;
  t.toFront();
}

// A full-screen rect that keeps touches from the screen beneath.
void addCover(Group& g, float w, float h, Color c) {
  auto cover = newRect(&g, w / 2, h / 2, w, h);
  cover->fill = c;
  cover->isHitTestable = true;
  cover->setTouchListener([](TouchEvent&) { return true; });
}

// mailto:/sms: address parts: keep what an address needs, encode the rest.
std::string encodeAddress(const std::string& s, const std::string& keep) {
  // Works byte by byte, so a character of several UTF-8 bytes is encoded as several pieces.
  // Neither caller keeps the comma, which they write themselves between recipients.
  std::string out;
  for (char c : s) {
    if (keep.find(c) != std::string::npos)
      out += c;
    else
      out += percentEncode(std::string(1, c));
  }
  return out;
}

bool safeExternalUrl(const std::string& url) {
  // The char must be unsigned: where plain char is signed, bytes from 0x80 up would be negative,
  // fall below 0x21 and refuse every address with UTF-8 in it.
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;  // no spaces or control characters
  static const char* schemes[] = {"http://", "https://", "mailto:", "sms:", "itms-apps://",
                                  "market://", "amzn://"};
  // rfind with position 0 tests the prefix only. The match is case-sensitive, and an empty address
  // matches no scheme and is refused.
  for (const char* s : schemes)
    if (url.rfind(s, 0) == 0) return true;
  return false;
}

}  // namespace

int Native::showAlert(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons, std::function<void(int)> listener) {
  OpenAlert a;
  // Ids only count up within this Native, so a late press that still holds an old id cannot close
  // a newer alert.
  a.info.id = nextId_++;
  a.info.title = title;
  a.info.message = message;
  // At least one label is guaranteed from here on: the layout divides by the count and subtracts 1
  // from it unsigned, and the back key needs a last button to press.
  a.info.buttons = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
  a.listener = std::move(listener);

  Stage& st = rt_.stage();
  float sw = st.contentWidth(), sh = st.contentHeight();
  auto view = newGroup(&st.overlays());
  view->name = "alert";
  addCover(*view, sw, sh, kCover);

  auto titleText = alertText(title, 16);
  auto messageText = alertText(message, 13);
  // On the stage before measuring: off it a text only has a rough size, and
  // the panel came out too short for the message.
  view->insert(titleText);
  view->insert(messageText);

  const size_t n = a.info.buttons.size();
  // One or two buttons take a single row of 36; three are stacked and take 3 * 36 + 2 * 6 = 120.
  // addAlertButtons must use the same split and the same gap of 6.
  float buttonsH = n <= 2 ? kButtonH : float(n) * kButtonH + float(n - 1) * 6;
  float titleH = title.empty() ? 0 : titleText->height();
  float messageH = message.empty() ? 0 : messageText->height();
  float panelH = kPad + titleH + (titleH > 0 && messageH > 0 ? 8 : 0) + messageH + kPad + buttonsH + kPad;
  // A long message cannot push the panel past the screen: at the cap, 5 px stay free above and
  // below.
  panelH = std::min(panelH, sh - 10);
  float top = (sh - panelH) / 2;

  // The panel goes into the view after the two texts and would cover them, so placeLine brings
  // each one to the front again.
  auto panel = newRect(view.get(), sw / 2, sh / 2, kPanelW, panelH);
  panel->fill = kPanel;
  panel->stroke = Color{0.4f, 0.4f, 0.45f, 1};
  panel->strokeWidth = 1;
  float y = top + kPad;
  if (!title.empty()) {
    placeLine(*titleText, sw / 2, y);
    y += titleH + (messageH > 0 ? 8 : 0);
  } else {
    titleText->removeSelf();
  }
  if (!message.empty())
    placeLine(*messageText, sw / 2, y);
  else
    messageText->removeSelf();

  const int id = a.info.id;
  addAlertButtons(*view, id, a.info.buttons, top + panelH - kPad - buttonsH);

  a.view = view;
  // An alert is the top of what covers the screen: the back key answers it
  // before the screen it was shown over.
  const int last = int(a.info.buttons.size());
  // The action captures the id, not the record: alerts_ may move its records when it grows, and
  // the alert may be closed by then.
  a.entry = st.overlayStack().push(
      {.name = "alert", .back = [this, id, last] { closeAlert(id, last, true); }, .view = view, .aboveAll = true});
  alerts_.push_back(std::move(a));
  return id;
}

// Up to two buttons side by side, more stacked, from `by` down; button i
// (from 1) closes alert id with i.
void Native::addAlertButtons(Group& view, int id, const std::vector<std::string>& labels, float by) {
  const float sw = rt_.stage().contentWidth();
  const size_t n = labels.size();
  const bool row = n <= 2;
  // Two buttons get (300 - 28 - 8) / 2 = 132 each, which puts their centres 70 left and 70 right
  // of the middle; one button gets the full 272.
  float bw = row ? (kPanelW - 2 * kPad - float(n - 1) * 8) / float(n) : kPanelW - 2 * kPad;
  for (size_t i = 0; i < n; ++i) {
    float cx = row ? sw / 2 - kPanelW / 2 + kPad + bw / 2 + float(i) * (bw + 8) : sw / 2;
    float cy = row ? by + kButtonH / 2 : by + kButtonH / 2 + float(i) * (kButtonH + 6);
    auto back = newRect(&view, cx, cy, bw, kButtonH);
    back->fill = kButton;
    ButtonLook look;
    look.width = bw;
    look.height = kButtonH;
    look.label = labels[i];
    look.fontSize = 14;
    look.labelColor = kButtonInk;
    look.labelOverColor = kInk;
    int index = int(i) + 1;
    auto b = newButton(&view, look, cx, cy, [this, id, index](Button&) {
      closeAlert(id, index, true);
    });
    // The rect behind draws the face; the button's own image faces stay unseen.
    b->upFace()->alpha = 0;
    b->overFace()->alpha = 0;
    b->name = "alert button " + std::to_string(index);
  }
}

void Native::closeAlert(int id, int button, bool callListener) {
  auto it = std::find_if(alerts_.begin(), alerts_.end(),
                         [&](const OpenAlert& a) { return a.info.id == id; });
  if (it == alerts_.end()) return;  // closed already: a second press does nothing
  // The listener is moved out and everything is taken down before it runs. It may open or close
  // alerts, which changes alerts_ and would leave `it` dangling, and openAlerts() called from it
  // no longer lists this alert.
  auto listener = std::move(it->listener);
  rt_.stage().overlayStack().pop(it->entry);
  if (it->view) it->view->removeSelf();
  alerts_.erase(it);
  if (callListener && listener) rt_.guard([&] { listener(button); });
}

void Native::cancelAlert(int id) { closeAlert(id, 0, false); }

bool Native::pressAlert(int n) {
  if (alerts_.empty()) return false;
  const OpenAlert& top = alerts_.back();
  // A number out of range leaves the alert open and returns false, as when none is open.
  if (n < 1 || n > int(top.info.buttons.size())) return false;
  closeAlert(top.info.id, n, true);
  return true;
}

std::vector<AlertInfo> Native::openAlerts() const {
  std::vector<AlertInfo> out;
  for (const auto& a : alerts_) out.push_back(a.info);
  return out;
}

void Native::setActivityIndicator(bool on) {
  // Calls do not nest: a second `true` adds no second cover, and one `false` removes it however
  // often it was switched on.
  if (on == (indicator_ != nullptr)) return;
  if (!on) {
    indicator_->removeSelf();
    indicator_ = nullptr;
    return;
  }
  Stage& st = rt_.stage();
  float sw = st.contentWidth(), sh = st.contentHeight();
  indicator_ = newGroup(&st.overlays());
  indicator_->name = "activity indicator";
  addCover(*indicator_, sw, sh, Color{0, 0, 0, 0.25f});
  auto box = newRect(indicator_.get(), sw / 2, sh / 2, 64, 64);
  box->fill = Color{0.1f, 0.1f, 0.1f, 0.8f};
  auto dots = newText(indicator_.get(), "...", sw / 2, sh / 2, "", 20);
  dots->align = TextAlign::Center;
}

void Native::showMail(const MailDraft& m) {
  mails_.push_back(m);
  std::string url = "mailto:";
  for (size_t i = 0; i < m.to.size(); ++i) {
    if (i) url += ',';
    url += encodeAddress(m.to[i], "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@.-_+~");
  }
  // The body and subject go through percentEncode whole, with no list of kept characters, since
  // they follow the `?` and are not split at commas.
  url += "?subject=" + percentEncode(m.subject) + "&body=" + percentEncode(m.body);
  if (urlOpener) urlOpener(url);
}

void Native::showSms(const SmsDraft& s) {
  smses_.push_back(s);
  std::string url = "sms:";
  for (size_t i = 0; i < s.to.size(); ++i) {
    if (i) url += ',';
    std::string number;
    // Separators are dropped before encoding, so "+1 (2)-3" becomes "+123"; the plus sign stays
    // because encodeAddress is told to keep it.
    for (char c : s.to[i])
      if (std::string(" -.()").find(c) == std::string::npos) number += c;  // visual separators
    url += encodeAddress(number, "0123456789+");
  }
  url += "?body=" + percentEncode(s.body);
  if (urlOpener) urlOpener(url);
}

void Native::openURL(const std::string& url) {
  // Recorded before the check, so urls() lists refused addresses too.
  urls_.push_back(url);
  if (!safeExternalUrl(url)) {
    rt_.log().line("openURL: refused address \"" + url + "\"");
    return;
  }
  if (urlOpener) urlOpener(url);
}

void Native::requestExit() { exit_ = true; }

// Call this on the loop's thread, as it adds a listener without a lock; only the returned function
// may run elsewhere. The listener is added once, on first use, and as a poll listener, so that
// waiting for reports does not keep the loop running at full frame rate.
std::function<void(const std::string&)> Native::failureReporter(const std::string& url) {
  // The reports wait for the loop; an opener may outlive this Native.
  if (pollId_ == 0) pollId_ = rt_.addPollListener([this](int64_t) { deliverOpenFailures(); });
  // Only a weak hold: once this Native is gone, lock() gives null and a late report is dropped.
  std::weak_ptr<Failures> sink = failures_;
  return [sink, url](const std::string& why) {
    if (auto f = sink.lock()) {
      std::lock_guard<std::mutex> lock(f->m);
      f->reports.emplace_back(url, why);
    }
  };
}

void Native::deliverOpenFailures() {
  // Swapped out under the lock and run without it. openFailed may open another address, and an
  // opener that fails at once reports from inside that call; with the mutex still held it would
  // deadlock. Such a report waits for the next delivery.
  std::vector<std::pair<std::string, std::string>> reports;
  {
    std::lock_guard<std::mutex> lock(failures_->m);
    reports.swap(failures_->reports);
  }
  for (const auto& [url, why] : reports) {
    rt_.log().line("openURL: could not open \"" + url + "\": " + why);
    if (openFailed) openFailed(url, why);
  }
}

// "sms:%2B12,34?body=x" is cut to "%2B12,34"; %2B gives 2 * 16 + 11 = 43, a plus sign, and the
// bare comma gains a space: "+12, 34".
std::string Native::shownAddress(const std::string& url) {
  for (const char* scheme : {"mailto:", "sms:"}) {
    if (url.rfind(scheme, 0) != 0) continue;
    std::string to = url.substr(std::strlen(scheme));
    to = to.substr(0, to.find('?'));
    std::string out;
    for (size_t i = 0; i < to.size(); ++i) {
      auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      };
      // A percent sign without two hex digits after it is kept as it stands.
      if (to[i] == '%' && i + 2 < to.size() && hex(to[i + 1]) >= 0 && hex(to[i + 2]) >= 0) {
        out += char(hex(to[i + 1]) * 16 + hex(to[i + 2]));
        i += 2;
      } else {
        out += to[i] == ',' ? std::string(", ") : std::string(1, to[i]);
      }
    }
    return out;
  }
  return url;
}

// When the spawn itself fails, `failed` runs before this returns, on the caller's thread; later
// failures come from the waiting thread. The callback must cope with both.
void openWithDesktop(const std::string& url, std::function<void(const std::string& why)> failed) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The child gets /dev/null for input, output and errors, so nothing it prints lands in the app's
  // own streams.
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // argv wants writable char pointers, hence local strings instead of literals.
  std::string program = "xdg-open", arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xdg-open", &files, nullptr, argv, ::environ);
  posix_spawn_file_actions_destroy(&files);
  // posix_spawnp returns the error number itself, so rc is read here and not errno.
  if (rc != 0) {
    if (failed) failed(rc == ENOENT ? "no program to open it (xdg-open is not installed)"
                                    : std::string("xdg-open: ") + std::strerror(rc));
    return;
  }
  // xdg-open may wait for the browser it starts, so it is waited for aside.
  std::thread([pid, failed = std::move(failed)] {
    // The wait also collects the ended child, which would otherwise stay as a zombie. The thread
    // is detached and uses only what it captured.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    if (failed)
      failed(WIFEXITED(status) ? "no program opens it (xdg-open ended with status " +
                                     std::to_string(WEXITSTATUS(status)) + ")"
                               : "xdg-open did not finish");
  }).detach();
}

}  // namespace rt
