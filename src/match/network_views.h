// The game network's own views, drawn as overlays of our own that list what
// the network holds: the player picker, the invitation inbox, the waiting
// room (Google Play), the matchmaker and the match list (Game Center), and
// the leaderboards and achievements. One view at a time; its answer reaches
// the caller's listener as the network's answer would, on a later step.
#pragma once

#include <string>
#include <vector>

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
  void show(const std::string& view, const nlohmann::json& params, Answer answer);
  // Removes the view without answering.
  void close();
  bool isOpen() const { return group_ != nullptr; }
  const std::string& current() const { return view_; }

 private:
  struct Row {
    std::string label;
    std::function<void()> action;
  };
  void build(const std::string& title, const std::vector<Row>& rows, const std::vector<Row>& footer,
             const std::string& note = "");
  void answerNow(rt::ServiceEvent e);
  void fill(const rt::ServiceEvent& reply);
  App& app_;
  std::string view_;
  nlohmann::json params_;
  Answer answer_;
  rt::GroupPtr group_;
  rt::SheetPtr sheet_;
  std::shared_ptr<bool> token_;  // replies for an earlier view are ignored
};

}  // namespace tz
