// The module shop: the gem store panel, the store page of builds without
// purchases, the coin trade, the five purchase offers (shop_offers.cpp) and
// the hour's and the ad removal's requests. Each request goes through the
// one purchase procedure (store/purchase_requests.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/app.h"

namespace tz {

// What the store needs of a game scene that is up. The game scene links it
// when it enters and unlinks it when it exits.
struct GameLink {
  // The live solo record: seconds left (the clock's) and seconds given;
  // false when no solo board is held (a match, or no board yet).
  std::function<bool(int64_t& secondsLeft, int64_t& secondsGiven)> readTimes;
  // Sets both on the live record (the clock follows the seconds left) and
  // saves "tileSet.json".
  std::function<void(int64_t secondsLeft, int64_t secondsGiven)> writeTimes;
  // A solo board is dealt and shown, so a bought "S" can be placed now.
  std::function<bool()> boardReady;
  // The game's place-an-"S" step, for an "S" bought with no offer waiting.
  Step placeS;
};

// Who opens the gem store (or the editions page): its close button and the
// back key go back there.
struct ShopOpener {
  enum class From { Menu, Game, TopSpin };
  From from = From::Menu;
  // The game's and the boost choice's step, run once when the panel closes
  // back to them (the store scene's close goes to the menu instead).
  Step back{};
};

struct PurchaseMember;
class ShopOffers;

class Shop {
 public:
  explicit Shop(App& app);
  ~Shop();
  Shop(const Shop&) = delete;
  Shop& operator=(const Shop&) = delete;

  // --- gem store
  // The close button runs the handler of the opener.
  void create(ShopOpener opener);
  // The editions page of builds without in-app purchases.
  void noIAP(ShopOpener opener);
  // The opener of the panel up; null once its close has run.
  const ShopOpener* opener() const { return opener_ ? &*opener_ : nullptr; }
  // Saves "data.json" and fades the panel out; runs no continuation.
  void closeGems();
  // The store scene's back key: back to the menu.
  void goBackNow();
  // Shows the prices and arms the packs while myIAP.buy is true.
  void unpackValidProducts();
  bool shopOpen = false;
  // Coins for 100 gems in this edition.
  int64_t tradeRate() const;

  // --- offers: each hides the caller's group `hides` while it is up and
  // sets myIAP.buy. The caller has paused its clock; `resumeTimer` runs once
  // when the offer closes, whichever way; `tileS` places a bought "S".
  void offerTileS(Step resumeTimer, Step tileS, rt::GroupPtr hides);
  void offerVowel(Step resumeTimer, rt::GroupPtr hides);
  void offerSwap(Step resumeTimer, rt::GroupPtr hides);
  void offerSymbol(Step resumeTimer, rt::GroupPtr hides);
  void offerSpecial(Step resumeTimer, rt::GroupPtr hides);
  // The close of each offer: does nothing unless that offer is up.
  void closeSaleNow();
  void swapCloseNow();
  void symbolCloseNow();
  void vowelCloseNow();
  void tileCloseNow();
  // Each offer is up while its entry is on the overlay stack.
  bool specialOpen() const;
  bool swapOpen() const;
  bool symbolOpen() const;
  bool vowelOpen() const;
  bool tileOpen() const;

  // --- requests
  // The hour (product 11). The caller sets myIAP.bought60min false and
  // myIAP.buy true; `next` runs once when the request ends, whatever the
  // outcome (myIAP.bought60min tells them apart).
  void buy60Min(Step next);
  // The game scene's exits: the hour's request no longer waits and its
  // step never runs; a late answer is still granted.
  void dropHour();
  // Ad removal (product 1); deviceKind "iPad", "iPhone", "android", "kindle".
  void removeAds(const std::string& deviceKind, bool notifyCancel, Step onDone);
  // The house advert that asked went: its request no longer waits and its
  // steps never run; a late answer is still granted.
  void dropAds();

  // --- the game scene
  void linkGame(GameLink link);
  void unlinkGame();
  const GameLink* gameLink() const;
  // The step of a bought "S": runs now when the game scene shows a solo
  // board and no S is on offer there, otherwise it waits for
  // placeWaitingTile. Without a step the game link's placeS places it. A
  // bought S stays owed (on disk, with the kept purchases) until it is
  // placed: quitting, the back key or a kill only put off its offer.
  void placeTile(Step tileS);
  // The game scene's resume: offers an owed "S" (or a step that waited) on
  // the board; true when one was offered.
  bool placeWaitingTile();
  // The S on offer was placed on the board: one less is owed, saved in the
  // same step as the board; the next owed one is offered.
  void tilePlaced();
  // The step that was to offer it found no board after all.
  void tileNotOffered();
  // An S is owed, or a step waits, and none is on offer.
  bool tileWaiting() const;
  // Redraws "My Gems" of an open gem store (a grant or take-back that no
  // request of the panel waited for).
  void showBalance();

 private:
  struct Panel;
  friend class ShopOffers;

  // The one purchase procedure, with this view's purchase sound.
  void purchase(PurchaseMember m, rt::OwnerId owner);
  void takeBuySound();
  void notAvailableBox(Step onClose);
  void removeAdsFor(rt::OwnerId owner, bool notifyCancel, Step onDone);

  // Panel steps.
  void buildFrame(Panel& p, bool editions);
  void buildPacks(Panel& p);
  void buildTradeRow(Panel& p, float y);
  void buildTurnOffAds(Panel& p);
  void placeTradeRow(Panel& p, float dx);
  // A panel still up (or fading) goes at once: one panel at a time.
  void dropPanel();
  void showLoading();
  void hideLoading();
  void activate();
  void deactivate();
  void updateGem();
  void trade();
  void tradeNow();
  void startPack(int slot);
  void packCleanUp(int slot, const std::shared_ptr<Panel>& p);
  void closeMenu();
  void closeToOpener();
  void closeButton();
  std::string priceOf(int n) const;


  App& app_;
  std::shared_ptr<Panel> panel_;
  std::unique_ptr<ShopOffers> offers_;
  rt::SoundHandle buySound_;
  rt::OwnerId hourOwner_ = 0, adsOwner_ = 0;
  std::unique_ptr<GameLink> link_;
  std::optional<ShopOpener> opener_;
  Step waitingTile_;
  bool tileOffered_ = false;  // an S pick is up on the linked board
};

}  // namespace tz
