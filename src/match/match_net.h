// The game network as the match code uses it: typed calls over the hub
// client attached to the runtime's game network. Every answer arrives later
// on the app's loop. Without a client (a game network that is not reachable)
// each call answers as a failure.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/standins/game_network.h"
#include "shell/app.h"

namespace tz::matchnet {

rt::NetClient* client(App& app);

// ---- turn-based
// A match's state and a seat's, as the network words them ("open",
// "matching", "ended"; "active", "invited", "declined", "matching", "done").
enum class MatchStatus { Open, Matching, Ended, Unknown };
enum class SeatStatus { Active, Invited, Declined, Matching, Done, Unknown };
MatchStatus matchStatusOf(const std::string& word);
SeatStatus seatStatusOf(const std::string& word);

struct LoadAnswer {
  bool ok = false;
  std::string matchID, status, data;
  nlohmann::json participants = nlohmann::json::array();
};
void loadMatch(App& app, const std::string& matchID, std::function<void(const LoadAnswer&)> done);
using Done = std::function<void(bool ok)>;
void endTurn(App& app, const std::string& matchID, int64_t nextIndex, const std::string& data, Done done = nullptr);
void endMatch(App& app, const std::string& matchID, const std::string& data,
              const std::map<std::string, std::string>& outcome, Done done = nullptr);
void removeMatch(App& app, const std::string& matchID, Done done = nullptr);

// ---- real-time rooms
struct RoomListeners {
  std::function<void(const std::string& text, const std::string& from, const std::string& roomID)> message;
  // "peerLeft" (data: the player) or "disconnected" (this device lost the
  // network; roomID "")
  std::function<void(const std::string& type, const std::string& playerID, const std::string& roomID)> room;
  std::function<void()> invitation;  // during a game: ignored by the caller
};
void setRoomListeners(App& app, RoomListeners l);
void clearRoomListeners(App& app);
void sendTo(App& app, const std::string& roomID, const std::string& playerID, const std::string& text);
void leaveRoom(App& app, const std::string& roomID);

// ---- posting: answers true only when the network confirmed it
void unlockAchievement(App& app, const std::string& id, Done done);
void submitScore(App& app, const std::string& board, int64_t value, Done done);

}  // namespace tz::matchnet
