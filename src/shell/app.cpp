/*
 * Holds the app's shell: build flags, settings, the saving of the player record and the making of
 * modules. Settings start from their defaults and are overwritten field by field, so a bad file or
 * value costs only what it would have set. A storage event reaches saveTrouble, which notes the
 * fault in faultToShow_; showSaveFault then shows it, or waits while another box is up. Modules
 * are found by the address that stands for their type and torn down last slot first.
 */
#include "shell/app.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/core/storage.h"
#include "shell/popup.h"

namespace tz {

BuildFlags BuildFlags::make(StoreBuild store, Edition edition, bool purchases, bool release) {
  BuildFlags f;
  f.isApple = store == StoreBuild::Apple;
  f.isGoogle = store == StoreBuild::Google;
  f.isKindle = store == StoreBuild::Kindle;
  // Every store but Apple counts as Android, so a Kindle build has both isKindle and isAndroid
  // set.
  f.isAndroid = !f.isApple;
  f.isIAP = purchases;
  f.isPro = edition == Edition::Pro;
  f.isDeluxe = edition == Edition::Deluxe;
  f.isReleaseBuild = release;
  // Comes from the build's configuration, not from an argument, so each edition and store made
  // here gets the same value.
  f.hasAdverts = TZ_DEFAULT_ADVERTS;
  return f;
}

std::optional<StoreBuild> storeBuildNamed(const std::string& name) {
  if (name == "apple") return StoreBuild::Apple;
  if (name == "google") return StoreBuild::Google;
  if (name == "kindle") return StoreBuild::Kindle;
  return std::nullopt;
}

std::optional<Edition> editionNamed(const std::string& name) {
  if (name == "standard") return Edition::Standard;
  if (name == "pro") return Edition::Pro;
  if (name == "deluxe") return Edition::Deluxe;
  return std::nullopt;
}

BuildFlags BuildFlags::defaults() {
  // A configured name that is not recognised falls back to Google or Standard.
  return make(storeBuildNamed(TZ_DEFAULT_STORE).value_or(StoreBuild::Google),
              editionNamed(TZ_DEFAULT_EDITION).value_or(Edition::Standard), TZ_DEFAULT_PURCHASES,
              TZ_DEFAULT_RELEASE);
}

namespace {

// Settings files are small; anything bigger is not one.
constexpr std::uintmax_t kMaxSettingsBytes = 1 << 20;

void logLine(rt::Log* log, const std::string& s) {
  if (log) log->line("settings: " + s);
}

bool readValue(const json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}
// Fills a local list first and moves it over at the end, so one entry of the wrong type leaves out
// as it was.
bool readValue(const json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  std::vector<std::string> list;
  for (const auto& e : v) {
    if (!e.is_string()) return false;
    list.push_back(e.get<std::string>());
  }
  out = std::move(list);
  return true;
}
bool readValue(const json& v, std::map<std::string, std::string>& out) {
  if (!v.is_object()) return false;
  std::map<std::string, std::string> m;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!it->is_string()) return false;
    m[it.key()] = it->get<std::string>();
  }
  out = std::move(m);
  return true;
}

// A present key of the wrong type keeps the default, with a log line.
template <class T>
void readField(const json& j, const char* key, T& out, rt::Log* log) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (!readValue(*it, out)) logLine(log, std::string(key) + " has the wrong type; default kept");
}

void readPort(const json& j, const char* key, int& out, rt::Log* log) {
  auto it = j.find(key);
  if (it == j.end()) return;
  // A 0 in the file is refused like any other value outside 1..65535; only leaving the key out
  // keeps the unset port without a log line.
  if (auto n = wholeNumber(*it, 1, 65535)) out = static_cast<int>(*n);
  else logLine(log, std::string(key) + " is not a port number; default kept");
}

// The file's text, or nullopt (with a log line) when it is not a readable
// regular file of a sane size.
std::optional<std::string> readSettingsText(const std::string& path, rt::Log* log) {
  // The error_code forms report a failure through ec instead of throwing, so an unreadable path
  // ends in the defaults.
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) {
    logLine(log, path + " not found; defaults used");
    return std::nullopt;
  }
  // Checked before the file is opened, as opening a pipe could block until something writes to it.
  if (!std::filesystem::is_regular_file(st)) {
    logLine(log, path + " is not a regular file; defaults used");
    return std::nullopt;
  }
  // The size is checked before the text is read into memory; a file of exactly 1,048,576 bytes
  // still passes.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxSettingsBytes) {
    logLine(log, path + " is too big or unreadable; defaults used");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    logLine(log, path + " cannot be opened; defaults used");
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    logLine(log, path + " cannot be read; defaults used");
    return std::nullopt;
  }
  return text;
}

}  // namespace

Settings Settings::load(const std::string& path, rt::Log* log) {
  Settings s;
  // An empty path means no settings file and is not logged.
  if (path.empty()) return s;
  std::optional<std::string> text = readSettingsText(path, log);
  if (!text) return s;
  json j = rt::parseJson(*text);  // depth-limited, like every saved file
  // The object test must come before the readField calls, which look keys up with find().
  if (j.is_discarded() || !j.is_object() || !withinDepth(j)) {
    logLine(log, path + " is not a JSON object; defaults used");
    return s;
  }
  readField(j, "dataURL", s.dataURL, log);
  readField(j, "emailVorn", s.emailVorn, log);
  readField(j, "productWebAddress", s.productWebAddress, log);
  readField(j, "makerSiteAddress", s.makerSiteAddress, log);
  readField(j, "privacyPageAddress", s.privacyPageAddress, log);
  readField(j, "appStoreId", s.appStoreId, log);
  readField(j, "googlePackage", s.googlePackage, log);
  readField(j, "sisterAppStoreIds", s.sisterAppStoreIds, log);
  readField(j, "sisterSiteAddresses", s.sisterSiteAddresses, log);
  readField(j, "advertAppIds", s.advertAppIds, log);
  readField(j, "googlePlayAchievementIds", s.googlePlayAchievementIds, log);
  readField(j, "googlePlayLeaderboardIds", s.googlePlayLeaderboardIds, log);
  readField(j, "pushSenderNumber", s.pushSenderNumber, log);
  readField(j, "probeHost", s.probeHost, log);
  readPort(j, "probePort", s.probePort, log);
  // The web service's paths are appended to its base address.
  if (!s.dataURL.empty() && s.dataURL.back() != '/') s.dataURL += '/';
  return s;
}

// The words are the saved form, so they must match boostFromWord; Pair is written "two", not
// "pair".
std::string boostWord(Boost b) {
  switch (b) {
    case Boost::Double: return "double";
    case Boost::Pair: return "two";
    case Boost::Wild: return "wild";
    case Boost::None: break;
  }
  return "-";
}

Boost boostFromWord(const std::string& w) {
  if (w == "double") return Boost::Double;
  if (w == "two") return Boost::Pair;
  if (w == "wild") return Boost::Wild;
  return Boost::None;
}

std::string openFailedText(const std::string& url) {
  constexpr size_t kLine = 26;  // characters of an address line in the box
  auto cut = [](std::string s) {
    std::string out;
    while (s.size() > kLine) {
      // Break after a separator ("/?&@.-") when one is in the line's second half.
      size_t at = s.find_last_of("/?&@.-", kLine - 1);
      // A separator at index 20 ends a line of 21 characters and stays on it; one at index 12 or
      // lower is passed over and the line is cut at 26. Each pass removes at least 14 characters,
      // so the loop ends.
      at = at == std::string::npos || at < kLine / 2 ? kLine : at + 1;
      out += s.substr(0, at) + "\n";
      s.erase(0, at);
    }
    return out + s;
  };
  const std::string shown = rt::Native::shownAddress(url);
  // rfind from position 0 tests the prefix only and does not search the rest of the address.
  if (url.rfind("mailto:", 0) == 0)
    return shown.empty() ? "No mail program could\nopen a new mail."
                         : "No mail program could\nopen a mail to\n" + cut(shown);
  if (url.rfind("sms:", 0) == 0)
    return shown.empty() ? "No program could open\na new message."
                         : "No program could open\na message to\n" + cut(shown);
  return "No program could open\nthis address:\n" + cut(shown);
}

bool App::saveData() {
  // A copy of the record is cheap; its JSON is made behind the loop.
  if (rt.storage().saveMade("data.json", [record = data] { return record.toJson(); })) return true;
  log("data.json: save failed; play goes on with the record in memory");
  return false;
}

std::string saveFaultText(rt::WriteFault fault) {
  switch (fault) {
    case rt::WriteFault::DiskFull:
      return "Your progress cannot\nbe saved: the disk\nis full. Free some\nspace to save again.";
    case rt::WriteFault::NotWritable:
      return "Your progress cannot\nbe saved: the game's\nfolder cannot be\nwritten.";
    default:
      return "Your progress cannot\nbe saved: the disk\nreports an error.";
  }
}

void App::saveTrouble(const rt::Storage::WriteTrouble& t) {
  if (t.fault == rt::WriteFault::None) {
    // Saves work again: the next failure is shown again.
    faultToShow_ = rt::WriteFault::None;
    log("saves reach the disk again");
    return;
  }
  log("saves fail (" + t.error + "); the player is told");
  // Set before the call, because showSaveFault shows nothing while the field is None.
  faultToShow_ = t.fault;
  showSaveFault();
}

void App::showSaveFault() {
  if (faultToShow_ == rt::WriteFault::None) return;
  Popup& p = popup();
  // One box at a time: this one follows the box that is up.
  if (p.OK.isShowing()) {
    // Tries again every half second until the box is free. If saves recover meanwhile, saveTrouble
    // resets the field and the next try ends quietly; if the fault changes, the newer one is
    // shown.
    rt.after(500, [this] { showSaveFault(); }, owner_);
    return;
  }
  p.OK.show(260, 190, saveFaultText(faultToShow_));
  // Cleared once shown, so another retry still waiting finds nothing to show.
  faultToShow_ = rt::WriteFault::None;
}

void App::saveDataLater(int64_t ms) {
  // The record is copied when the timer fires, so changes made during the wait are saved too.
  rt.after(ms, [this] { saveData(); });
}

void App::log(const std::string& s) {
  if (flags.isReleaseBuild) return;
  rt.log().line(s);
}

Modules::~Modules() {
  // Reset one by one because the vector does not promise an order for destroying its elements. A
  // later module may thus still use an earlier one while it goes.
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) it->object.reset();
}

// The reference points into slots_, and get() holds it while the maker runs. A maker may ask for
// other modules, but must not call provide(), whose push_back can move the slots.
Modules::Slot& Modules::slot(const void* type) {
  for (Slot& s : slots_)
    if (s.type == type) return s;
  throw std::logic_error("no maker was given for this module");
}

Popup& App::popup() {
  if (!popup_) popup_ = std::make_unique<Popup>(*this);
  return *popup_;
}

}  // namespace tz
