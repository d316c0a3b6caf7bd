// The module topSpin: the boost choice before a solo game, the board reports
// to the web service and the top-board downloads; its new-high-score notice
// is a HighScoreNotice (high_score_notice.*).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "shell/app.h"

namespace tz {

class HighScoreNotice;

// The web service's replies, read before use (depth-limited, never throwing).
// A board report's: whether it succeeded, and the new thresholds it gives
// (whole numbers or numeric text above 0).
struct ReportReply {
  bool success = false;
  std::optional<int64_t> T25, T100;
};
ReportReply readReportReply(const std::string& body);
// A top-board download's: the "newSet.json" to write ({"MPO","CLTT","CCB"})
// when it holds a sound board with a whole payout; else no set, and `why`
// says what was wrong when it is worth a log line.
struct TopBoardReply {
  std::optional<json> set;
  std::string why;
};
TopBoardReply readTopBoardReply(const std::string& body);

class TopSpin {
 public:
  explicit TopSpin(App& app);
  ~TopSpin();

  // Reports a finished solo board; returns at once.
  void checkTile(int64_t payout, const json& tileSet = json());
  // The new-high-score notice: "Congratulations!", the payout and five
  // firework bursts; OK, armed with the last burst, removes it and runs onOK.
  // The back key over it runs onBack (empty: it only closes).
  void showHighScore(int64_t score, Step onOK, Step onBack = nullptr);
  // Removes the notice without running onOK.
  void closeCongrats();
  // The notice is up while its entry is on the overlay stack.
  bool highScoreOn() const;

  // The boost choice screen. onPlay starts the next game; onCancel runs when
  // a download gives up on its own.
  // The back key over it closes it and runs onBack.
  void choiceScreen(Step onPlay, Step onCancel, Step onBack = nullptr);
  void closeChoice();
  void showGroup();
  void hideGroup();
  // The advert's end step when the screen opened behind an advert.
  void showGroupNow();
  // Add Gems, and YES of the not-enough-gems question.
  void getGems();
  // The gem store's return step.
  void refreshGems();
  void displayBoost(int n);
  void nextBoost();
  void prevBoost();
  void playPlain();
  void playWithBoost(int n);
  bool choiceOn = false;
  bool waitingForAdvert = false;  // the controls are locked behind the advert
  int boostShown = 1;

  // Downloads of a top board (TOP 1% and TOP 2%).
  void loadTop25();
  void loadTop100();
  struct LoadGame {
    rt::TimerId checkConnection = 0;
    bool isTimerOn = false;
    int64_t timerTimeOut = 0;  // ms counted by the tick
  } loadGame;
  void timeMeOut();
  void cancelTimer();
  bool downloading() const { return loadGame.isTimerOn; }

  static std::string boostName(int n);
  static std::string boostTxt(int n);
  // Gems a boost costs (1..5); 0 for any other n.
  static int64_t boostPrice(int n);

  // The screen's parts, for tests.
  rt::GroupPtr chooseGroup, gemGroup, boxGroup;
  rt::ButtonPtr addGemsBtn, nextBtn, prevBtn, playBtn, playWithBtn;
  std::shared_ptr<rt::Text> gemText, nameText, descText, priceText;
  std::shared_ptr<rt::Sprite> bigIcon, smallIcon;

 private:
  void loadTop(int n);
  void onDownloadReply(uint64_t token, int n, const rt::HttpReply& reply);
  void serverBox();
  void notConnectedBox(bool giveUp);
  void notEnoughGems();
  void giveUp();
  void buildScreen();
  void buildFrame(float cx, float cy);
  void buildArrows(float cx, float cy);
  void buildPlayButtons(float cx, float cy);
  void buildGemBar(float cx, float cy);
  void buildBoostBox(float cx, float cy);
  void setControlsActive(bool on);
  void setGroupsVisible(bool on);
  bool controlActive(const rt::ButtonPtr& b) const;
  App& app_;
  std::unique_ptr<HighScoreNotice> notice_;
  Step onPlay_, onCancel_;
  uint64_t token_ = 0;           // the download that may still answer
  rt::OwnerId visitOwner_ = 0;   // the scene visit the download belongs to
  uint64_t choiceEntry_ = 0;     // the choice screen's entry on the stack
  rt::SheetPtr gemSheet_, blueSheet_, boostSheet_, iconSheet_, circleSheet_;
};

// The boost word that the boost choice hands to the next deal.
void setBoostWord(App& app, const std::string& word);

}  // namespace tz
