// The application object: every global record of a run lives here, so a test
// can build a fresh app with its own build flags, documents folder and
// settings. Every module gets the App.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/runtime.h"
#include "platform/standins/phone_services.h"
#include "platform/core/wordset.h"
#include "shell/player_record.h"
#include "shell/store_policy.h"

namespace tz {

using Step = std::function<void()>;
using json = nlohmann::json;

enum class Edition { Standard, Pro, Deluxe };

struct BuildFlags {
  bool isApple = false, isGoogle = true, isKindle = false, isAndroid = true;
  bool isIAP = true, isPro = false, isDeluxe = false, isReleaseBuild = false;
  bool hasAdverts = true;  // a build without adverts starts with isAdsOn false
  static BuildFlags make(StoreBuild store, Edition edition, bool purchases, bool release);
  // The defaults the program was configured with (CMake options).
  static BuildFlags defaults();
  StoreBuild store() const {
    return isApple ? StoreBuild::Apple : isKindle ? StoreBuild::Kindle : StoreBuild::Google;
  }
  Edition edition() const { return isPro ? Edition::Pro : isDeluxe ? Edition::Deluxe : Edition::Standard; }
};

// The one reading of a store build's and an edition's name: "apple",
// "google", "kindle"; "standard", "pro", "deluxe". nullopt for any other.
std::optional<StoreBuild> storeBuildNamed(const std::string& name);
std::optional<Edition> editionNamed(const std::string& name);

// Build-time settings, read from a JSON settings file with defaults.
struct Settings {
  std::string dataURL = "http://127.0.0.1:8765/tazzerin/";
  std::string emailVorn = "support@vornwick.example";
  std::string productWebAddress = "https://www.vornwick.example/tazzerin";
  std::string makerSiteAddress = "https://www.vornwick.example";
  std::string privacyPageAddress = "https://www.vornwick.example/privacy";
  std::string appStoreId = "000000000";
  std::string googlePackage = "com.vornwick.tazzerin";
  std::vector<std::string> sisterAppStoreIds;
  std::vector<std::string> sisterSiteAddresses;
  std::map<std::string, std::string> advertAppIds;  // "apple", "google"
  // 18, in achievement order; a build without them posts under example ids.
  std::vector<std::string> googlePlayAchievementIds;
  std::vector<std::string> googlePlayLeaderboardIds;  // 6, in leaderboard order, the same
  std::string pushSenderNumber = "000000000000";
  // The connection check's target. Unset (empty, 0): the desktop's own
  // stand-ins, see probeTargetFor (build_options.h).
  std::string probeHost;
  int probePort = 0;
  // Loads a settings file over the defaults; unknown keys are ignored, a key
  // of the wrong type keeps its default, and anything but a regular file
  // holding a JSON object leaves the defaults (each with a log line).
  static Settings load(const std::string& path, rt::Log* log);
};

class App;

// The boost chosen for the next deal; "data.json" and the deal speak its
// words "-", "double", "two" and "wild".
enum class Boost { None, Double, Pair, Wild };
std::string boostWord(Boost b);
Boost boostFromWord(const std::string& word);  // an unknown word: None

// myDevice
struct Device {
  bool isSimulator = false;
  std::string model = "Desktop";
  std::function<bool()> networkConnection;  // blocking TCP probe with a time-out
};

// myFont
struct Fonts {
  std::string name[4];  // 1..3 used
  int size = 10;
};

// myMatch
struct MatchInfo {
  std::string userID, userAlias;
  bool isMatch = false;
  bool newGame = false;
  json extra = json::object();  // the rest a lobby hands to the game scene
};

// sceneState: the scene manager's shared state, with typed fields.
struct SceneState {
  bool loadFirstTime = true;
  std::map<std::string, rt::SoundHandle> sounds;  // by handle name, e.g. "goodWordAudio"
};

// myIAP: the store record. The requests themselves, with their steps, are
// the purchase book's (store/purchase_requests.h): nothing of a request waits here.
struct IAPRecord {
  bool checkAtLaunch = false;
  std::vector<rt::StoreProduct> validProducts;
  std::vector<std::string> invalidProducts;
  std::vector<std::string> productsForSale;
  int productNum = 11;
  // A store view is open (the panel, an offer, the extend screen's hour).
  bool buy = false;
  // The hour: true bought, false asked for or refused, nullopt none.
  std::optional<bool> bought60min;
  std::vector<json> kindleProducts;
  bool filled = false;  // the start values were set
};

class Popup;

// The modules above the shell (the gem store, the adverts, the tutorial, the
// menu...), each made on first use by the maker the program gave for its
// type (main/app_modules.cpp), and gone in the reverse order of the makers.
// The shell names none of them: a caller names the module it asks for.
class Modules {
 public:
  Modules() = default;
  ~Modules();
  Modules(const Modules&) = delete;
  Modules& operator=(const Modules&) = delete;
  template <class M>
  void provide(std::function<std::unique_ptr<M>()> make) {
    slots_.push_back({key<M>(), [make] { return std::shared_ptr<void>(make()); }, nullptr});
  }
  // Throws std::logic_error for a type no maker was given for.
  template <class M>
  M& get() {
    Slot& s = slot(key<M>());
    if (!s.object) s.object = s.make();
    return *static_cast<M*>(s.object.get());
  }

 private:
  // One address per type, also for a type this file only declares.
  template <class M>
  static const void* key() {
    static const char k = 0;
    return &k;
  }
  struct Slot {
    const void* type;
    std::function<std::shared_ptr<void>()> make;
    std::shared_ptr<void> object;
  };
  Slot& slot(const void* type);
  std::vector<Slot> slots_;
};

class App {
 public:
  App(rt::Runtime& rt, BuildFlags flags, Settings settings);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  rt::Runtime& rt;
  BuildFlags flags;
  Settings settings;
  // What this build's store does (of flags' isApple, isGoogle, isKindle).
  StorePolicy storeBuild;

  // Global records.
  PlayerRecord data;
  Device myDevice;
  Fonts myFont;
  rt::WordSet myDict;
  MatchInfo myMatch;
  SceneState sceneState;
  IAPRecord myIAP;
  bool isAdsOn = true, initAds = false, iPhone5 = false, GNInit = false;
  bool isOtherAudioPlaying = false;
  rt::SoundHandle themeAudio;
  Boost boost = Boost::None;

  // Saves "data.json" now; false (with a log line) on failure.
  bool saveData();
  // Saves "data.json" from a one-shot timer ms later.
  void saveDataLater(int64_t ms);
  // Debug output (nothing in a release build).
  void log(const std::string& s);
  // The box a failing save shows: once when saves start failing, again only
  // after one has worked in between (the storage's trouble events).
  void saveTrouble(const rt::Storage::WriteTrouble& t);

  // The message boxes, the shell's own (made on first use).
  Popup& popup();
  // A module above the shell, e.g. module<Shop>() (see Modules).
  template <class M>
  M& module() {
    return modules_.get<M>();
  }

 private:
  std::unique_ptr<Popup> popup_;
  Modules modules_;  // goes before the boxes, which modules may close
  void showSaveFault();
  rt::WriteFault faultToShow_ = rt::WriteFault::None;
  int troubleListener_ = 0;
  rt::OwnerId owner_ = 0;  // the box's retry while another box is up
};

// The box's text for a fault of the saves.
std::string saveFaultText(rt::WriteFault fault);

// The box text when no program on the desktop opened `url`: what was tried
// and the address, cut into lines that fit a box.
std::string openFailedText(const std::string& url);

}  // namespace tz
