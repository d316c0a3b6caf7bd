// The game network's own views, drawn as overlays of our own that list what
// the network holds: the player picker, the invitation inbox, the waiting
// room (Google Play), the matchmaker and the match list (Game Center), and
// the leaderboards and achievements. One view at a time; its answer reaches
// the caller's listener as the network's answer would, on a later step.
// A list longer than the panel scrolls by its arrows.
#pragma once

#include <string>
#include <vector>

#include "platform/core/overlay_stack.h"
#include "shell/app.h"

namespace tz {

class NetworkView {
 public:
  explicit NetworkView(App& app);
  ~NetworkView();
  NetworkView(const NetworkView&) = delete;
  NetworkView& operator=(const NetworkView&) = delete;

  using Answer = std::function<void(const rt::ServiceEvent&)>;
  // view: "playerPicker", "invitations", "waitingRoom" (params.roomID),
  // "matchmaker", "matchList", "leaderboards" or "achievements".
  // Answers: picker {playerIDs: [picked] or [] for an automatic pick};
  // inbox {roomID}; waiting room type "start" with {roomID, playerIDs};
  // matchmaker and match list {matchID, status}, or no data when closed
  // without a match; a cancel has type "cancelled"; a failed request isError.
  // In the inbox and the match list an invitation can be declined.
  void show(const std::string& view, const nlohmann::json& params, Answer answer);
  // Removes the view without answering.
  void close();
  bool isOpen() const { return group_ != nullptr; }
  const std::string& current() const { return view_; }
  // What the back key does over a view; unset, it answers as the view's
  // cancel or close button does.
  std::function<void()> onBack;

  // Rows that fit the panel; the rest scroll in.
  static constexpr size_t kRowsShown = 5;
  // The list: how many rows, the first one shown; scroll by rows (clamped).
  size_t rowCount() const { return rows_.size(); }
  size_t firstShown() const { return first_; }
  void scroll(int rows);

 private:
  struct Row {
    std::string label;
    std::function<void()> action;
    std::function<void()> decline;  // a second, small button beside the row
  };
  void build(const std::string& title, std::vector<Row> rows, std::vector<Row> footer, const std::string& note = "");
  void drawRows();
  void answerNow(rt::ServiceEvent e);
  void fill(const rt::ServiceEvent& reply);
  void fillPlayers(const json& data);
  void fillInvitations(const json& data);
  void fillMatches(const json& data);
  void fillPosted(const json& data);
  void createMatch(const std::string& view, const json& params);
  // Turns an invitation down, then shows the list as the network holds it.
  void declineThenList(const std::string& op, const nlohmann::json& params, const std::string& listOp);
  void backKey();
  App& app_;
  std::string view_;
  nlohmann::json params_;
  Answer answer_;
  rt::GroupPtr group_, list_;
  rt::SheetPtr sheet_, circleSheet_;
  std::vector<Row> rows_, footer_;
  size_t first_ = 0;
  rt::OverlayStack::Id entry_ = 0;
  int keyListener_ = 0;  // Escape while the view is up
  std::shared_ptr<bool> token_;  // replies for an earlier view are ignored
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tz
