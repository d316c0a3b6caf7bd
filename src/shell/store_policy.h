// What each store build (Apple, Google, Kindle) does differently, asked by
// what it means rather than by which store it is. The App holds the one of
// its build flags (App::storeBuild).
#pragma once

#include <string>

namespace tz {

enum class StoreBuild { Apple, Google, Kindle };

class StorePolicy {
 public:
  explicit StorePolicy(StoreBuild s) : s_(s) {}
  StoreBuild store() const { return s_; }

  // --- the store service
  // Its name at its start: "apple", "google", or none on Kindle.
  std::string serviceName() const {
    return s_ == StoreBuild::Apple ? "apple" : s_ == StoreBuild::Google ? "google" : "";
  }
  // The product list is asked for at once (Kindle) or 1000 ms after the start.
  bool listsAtOnce() const { return s_ == StoreBuild::Kindle; }
  // It is asked for only when the service says it can load products (not Apple).
  bool listNeedsCanLoad() const { return s_ != StoreBuild::Apple; }
  // Kindle keeps the list's prices per product number (myIAP.kindleProducts).
  bool keepsListByNumber() const { return s_ == StoreBuild::Kindle; }
  // Every transaction event is finished (Apple, Kindle).
  bool finishesTransactions() const { return s_ != StoreBuild::Google; }
  // A consumable is consumed after its grant (Google).
  bool consumesPurchases() const { return s_ == StoreBuild::Google; }

  // --- how a purchase is asked for
  enum class Ask {
    Listed,      // purchases allowed and the product in the loaded list (Apple)
    Connection,  // a working connection, outside the simulator (Google)
    Device,      // outside the simulator (Kindle)
  };
  Ask asks() const {
    return s_ == StoreBuild::Apple ? Ask::Listed : s_ == StoreBuild::Google ? Ask::Connection : Ask::Device;
  }
  // Prices come from the loaded list (Apple), the list kept by number
  // (Kindle), or not at all: the packs say "BUY" (Google).
  enum class Prices { List, ByNumber, None };
  Prices prices() const {
    return s_ == StoreBuild::Apple ? Prices::List : s_ == StoreBuild::Kindle ? Prices::ByNumber : Prices::None;
  }

  // --- the listener's alerts and restores
  // Native alerts for purchases, cancels and unknown states (not Kindle).
  bool showsAlerts() const { return s_ != StoreBuild::Kindle; }
  // The purchase alert names the price (Apple).
  bool pricesInAlert() const { return s_ == StoreBuild::Apple; }
  // A restore arrives as "restored" (Apple) or as "purchased" (Google, Kindle).
  bool restoresAsRestored() const { return s_ == StoreBuild::Apple; }
  // A restore is confirmed by an alert (Apple, Google).
  bool showsRestoreAlert() const { return s_ != StoreBuild::Kindle; }
  // A failed purchase says why (Google); a failed restore says so (Apple).
  bool explainsFailedPurchase() const { return s_ == StoreBuild::Google; }
  bool reportsFailedRestore() const { return s_ == StoreBuild::Apple; }

  // --- the game network and push
  enum class Network {
    GameCenter,  // started at the application-start event when the record allows
    GooglePlay,  // started at once, audio stopped while the app is suspended
    None,
  };
  Network network() const {
    return s_ == StoreBuild::Apple ? Network::GameCenter
           : s_ == StoreBuild::Google ? Network::GooglePlay
                                      : Network::None;
  }
  // Push notifications are listened for (Apple, Google); a notification's
  // alert shows as a banner on Google.
  bool hasPush() const { return s_ != StoreBuild::Kindle; }
  bool bannersPush() const { return s_ == StoreBuild::Google; }
  // The script the push token is posted to ("" when none).
  std::string pushTokenScript(bool pro) const {
    if (s_ == StoreBuild::Apple) return pro ? "saveAppleDevicePro.php" : "saveAppleDevice.php";
    return s_ == StoreBuild::Google ? "saveAndroidDevice.php" : "";
  }
  // The first menu holds the Play sign-in panel until the player signs in
  // or skips it (Google).
  bool signInPanel() const { return network() == Network::GooglePlay; }
  // The stats icon opens a menu of the Play panels first (Google).
  bool statsSubMenu() const { return network() == Network::GooglePlay; }
  // Scores go to the network as the board runs (Google) rather than when the
  // stats or the menu are opened (Game Center).
  bool postsScoresLive() const { return network() == Network::GooglePlay; }

  // --- matches
  enum class Matches {
    TurnBased,  // Game Center: saved in "matchSet.json", its lobby "matchGC"
    Realtime,   // Google Play: a room, its lobby "matchGPGS"
    None,       // the menu's second button names friends' scores and does nothing
  };
  Matches matches() const {
    return s_ == StoreBuild::Apple ? Matches::TurnBased
           : s_ == StoreBuild::Google ? Matches::Realtime
                                      : Matches::None;
  }
  bool hasMatches() const { return matches() != Matches::None; }
  // The lobby scene the menu and a match's end lead to ("" when none).
  std::string matchLobby() const {
    return s_ == StoreBuild::Apple ? "matchGC" : s_ == StoreBuild::Google ? "matchGPGS" : "";
  }

  // --- the device and the menu
  // Android devices have a back key; Apple builds have no listener for it.
  bool hasBackKey() const { return s_ != StoreBuild::Apple; }
  // The menu's first icon opens Game Center (Apple) or quits the app.
  bool quitIcon() const { return network() != Network::GameCenter; }
  // The menu's SMS icon is hidden and the icon row closes up (Google).
  bool sharesBySms() const { return s_ != StoreBuild::Google; }
  // The Pro edition: 1,000 gems and the first gift on a first run (Apple),
  // a cheaper gem trade elsewhere.
  bool proStartsWithGems() const { return s_ == StoreBuild::Apple; }
  bool proTradesCheaper() const { return s_ != StoreBuild::Apple; }
  // Another app's audio is asked about at the start (Apple).
  bool asksOtherAudio() const { return s_ == StoreBuild::Apple; }
  // Fonts are named by their full names (Apple; also any simulator).
  bool fullFontNames() const { return s_ == StoreBuild::Apple; }
  // Sounds are AAC (Apple) or Ogg files.
  std::string soundFile(const std::string& stem) const {
    return s_ == StoreBuild::Apple ? "SND/aac" + stem + ".aac" : "SND/ogg" + stem + ".ogg";
  }
  // The device kind the ad-removal request names.
  std::string deviceKind(const std::string& model) const {
    if (s_ == StoreBuild::Apple) return model.rfind("iPad", 0) == 0 ? "iPad" : "iPhone";
    return s_ == StoreBuild::Kindle ? "kindle" : "android";
  }

  // --- adverts
  // The video network's app-id key in the settings; "" when the build shows
  // house adverts only (Kindle).
  std::string videoAdvertKey() const {
    return s_ == StoreBuild::Apple ? "apple" : s_ == StoreBuild::Google ? "google" : "";
  }
  bool videoAdverts() const { return !videoAdvertKey().empty(); }
  // A video ends at its "adEnd" (Apple) or at the "adView" after it (Google).
  bool videoEndsAtView() const { return s_ == StoreBuild::Google; }

  // --- store links
  // A product's page in this build's store: by its Apple id, or by its
  // package; "" when the build's store has no id for it.
  std::string storePage(const std::string& appleId, const std::string& package) const {
    if (s_ == StoreBuild::Apple) return appleId.empty() ? "" : "itms-apps://itunes.apple.com/app/id" + appleId;
    if (package.empty()) return "";
    return s_ == StoreBuild::Google ? "market://details?id=" + package : "amzn://apps/android?p=" + package;
  }
  // Where the player rates this game.
  std::string ratePage(const std::string& appleId, const std::string& package) const {
    if (s_ == StoreBuild::Apple) return appleId.empty() ? "" : storePage(appleId, "") + "?action=write-review";
    if (package.empty()) return "";
    return s_ == StoreBuild::Google ? storePage("", package) : storePage("", package) + "&showAll=1";
  }

 private:
  StoreBuild s_;
};

}  // namespace tz
