// The game network of our own: a hub that holds the players, real-time rooms
// with their invitations and auto-match queue, turn-based matches, scores
// and achievements, and the client that the runtime's game-network stand-in
// uses to reach it. Two transports carry the same newline-delimited JSON
// frames: an in-process hub for tests (two apps in one process, each answer
// delivered on the receiver's own loop, with scripted faults) and a TCP hub
// on 127.0.0.1 for two programs on one machine.
//
// Frames. Client to hub: {"op": name, "rid": n, ...}; "rid" asks for a reply.
// Hub to client: a reply {"re": n, "ok": bool, "error"?: text, ...} or an
// event {"ev": "message" | "room" | "invitation", ...}. A frame that is not
// one of these, or whose fields have the wrong types, is dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/standins/services.h"

namespace rt {

class Runtime;

// Longest frame either side accepts, in bytes (the board message is ~600).
inline constexpr size_t kMaxFrameBytes = 64 * 1024;
// Longest room-message text the hub forwards.
inline constexpr size_t kMaxMessageText = 8 * 1024;

// Parses one frame line: a JSON object, or null when it is anything else.
nlohmann::json parseFrame(const std::string& line);

// ------------------------------------------------------------------ hub

// The hub's rules, free of any transport. Every call returns the frames to
// send, each addressed to one player id.
class HubCore {
 public:
  using Out = std::vector<std::pair<std::string, nlohmann::json>>;
  // matchFile: where turn-based matches are kept ("" keeps them in memory).
  explicit HubCore(std::string matchFile = "");

  // A frame from a connection. `who` is the connection's player id ("" until
  // its "hello"); a hello sets it.
  void handle(std::string& who, const nlohmann::json& frame, Out& out);
  // A connection of `who` went away: it leaves its rooms.
  void disconnected(const std::string& who, Out& out);

  // For tests and the hub's own log.
  size_t roomCount() const { return rooms_.size(); }
  size_t matchCount() const { return matches_.size(); }
  nlohmann::json matchesJson() const;

 private:
  struct Room {
    std::vector<std::string> members;
    std::set<std::string> invited;
    bool autoMatch = false;
    std::vector<std::pair<std::string, int64_t>> waiters;  // waiting-room replies owed
  };
  struct Seat {
    std::string playerID;  // "" while auto-match has found nobody
    std::string status;    // "active", "invited", "declined", "matching", "done"
    std::string outcome;
  };
  struct Match {
    std::vector<Seat> seats;
    int current = 0;
    std::string status;  // "open", "matching", "ended"
    std::string data;
    bool autoMatch = false;
    std::set<std::string> removedBy;
  };

  void reply(Out& out, const std::string& to, int64_t rid, nlohmann::json body);
  void fail(Out& out, const std::string& to, int64_t rid, const std::string& why);
  void checkStart(const std::string& roomID, Out& out);
  void leave(const std::string& who, const std::string& roomID, Out& out);
  std::string alias(const std::string& id) const;
  void saveMatches() const;
  void loadMatches();

  std::string matchFile_;
  std::map<std::string, std::pair<std::string, bool>> players_;  // id -> alias, online
  std::map<std::string, Room> rooms_;
  std::deque<std::string> autoQueue_;
  std::map<std::string, Match> matches_;
  std::map<std::string, std::map<std::string, int64_t>> scores_;  // board -> player -> best
  std::map<std::string, std::set<std::string>> achievements_;      // player -> ids
  int64_t nextRoom_ = 1, nextMatch_ = 1;
};

// ----------------------------------------------------------------- links

// One client's line-based link to a hub.
class HubLink {
 public:
  virtual ~HubLink() = default;
  // Sends one frame; false when the link is down.
  virtual bool send(const std::string& line) = 0;
  virtual bool up() const = 0;
  // Called on the client's loop (a frame listener) to take in waiting lines.
  virtual void poll() {}
  // Set by the client: each received line, and the link going down.
  std::function<void(const std::string&)> onLine;
  std::function<void()> onDown;
};

// --------------------------------------------------------------- client

// A player's client of the hub. Every answer and event reaches its listener
// on the runtime's loop, never inside the call that asked.
class NetClient {
 public:
  NetClient(Runtime& rt, std::shared_ptr<HubLink> link, std::string playerID, std::string alias);
  ~NetClient();
  NetClient(const NetClient&) = delete;
  NetClient& operator=(const NetClient&) = delete;

  // Sign-in: answers {playerID, alias} or an error.
  void login(ServiceListener l);
  void logout();
  bool connected() const;
  nlohmann::json localPlayer() const { return {{"playerID", id_}, {"alias", alias_}}; }
  const std::string& playerID() const { return id_; }
  const std::string& alias() const { return alias_; }

  // A request with a reply: the event's name is the op, data the reply's
  // fields; isError with errorMessage when the hub refused or the link is down.
  void request(const std::string& op, nlohmann::json params, ServiceListener l);

  // Real-time rooms.
  void setRoomListener(ServiceListener l) { roomListener_ = std::move(l); }
  void setMessageListener(ServiceListener l) { messageListener_ = std::move(l); }
  void setInvitationListener(ServiceListener l) { invitationListener_ = std::move(l); }
  // Event "message": data {roomID, from, text}. Sent to the listed players only.
  void sendMessage(const std::string& roomID, const std::vector<std::string>& to,
                   const std::string& text);
  void leaveRoom(const std::string& roomID);

  // Frames dropped because they failed the checks.
  size_t droppedFrames() const { return dropped_; }

  // The link's callbacks (public for the transports' tests).
  void receive(const std::string& line);
  void linkDown();

 private:
  void deliver(const ServiceListener& l, ServiceEvent e);
  void sendFrame(nlohmann::json f);
  Runtime& rt_;
  std::shared_ptr<HubLink> link_;
  std::string id_, alias_;
  bool signedIn_ = false;
  int64_t nextRid_ = 1;
  std::map<int64_t, std::pair<std::string, ServiceListener>> waiting_;
  ServiceListener roomListener_, messageListener_, invitationListener_;
  size_t dropped_ = 0;
  int frameListener_ = 0;
  std::shared_ptr<bool> alive_;
};

// Checks a reply's fields for its op; false drops it.
bool validReply(const std::string& op, const nlohmann::json& reply);
// Checks an event frame; false drops it.
bool validEvent(const nlohmann::json& ev);

// ------------------------------------------------------- in-process hub

// Two or more apps in one process meet here. Frames travel as text, so the
// clients' strict checks run as they do over TCP.
class LocalHub {
 public:
  LocalHub() = default;
  // A client for a player on a runtime; attach it with gameNetwork().attach().
  std::shared_ptr<NetClient> connect(Runtime& rt, const std::string& playerID,
                                     const std::string& alias);

  // Faults a test can script.
  int64_t latencyMs = 0;                   // every frame to a client
  void dropNext(int n) { drop_ += n; }     // room messages lost
  void duplicateNext(int n) { dup_ += n; } // room messages delivered twice
  void reorderNext() { reorder_ = true; }  // the next room message comes after the one behind it
  void failNext(const std::string& op) { fail_.insert(op); }  // "tb.endTurn", "tb.remove", ...
  void disconnect(const std::string& playerID);
  // A raw line to a player's client, as if the hub had sent it.
  void injectRaw(const std::string& playerID, const std::string& line);
  HubCore& core() { return core_; }
  // Every op the hub received, in order, with its player.
  const std::vector<std::pair<std::string, nlohmann::json>>& received() const { return log_; }
  size_t countOp(const std::string& op) const;

 private:
  class Link;
  void fromClient(Link& l, const std::string& line);
  void toClient(const std::string& player, const nlohmann::json& frame);
  HubCore core_;
  std::vector<std::shared_ptr<Link>> links_;
  int drop_ = 0, dup_ = 0;
  bool reorder_ = false;
  std::shared_ptr<std::pair<Link*, std::string>> held_;
  std::set<std::string> fail_;
  std::vector<std::pair<std::string, nlohmann::json>> log_;
};

// ------------------------------------------------------------- TCP hub

// The hub for programs on one machine: 127.0.0.1 only, one thread of its own.
class TcpHubServer {
 public:
  // Binds 127.0.0.1:port (0: any free port); null when the port is taken.
  static std::unique_ptr<TcpHubServer> start(int port, const std::string& matchFile);
  ~TcpHubServer();
  int port() const { return port_; }
  void stop();

 private:
  TcpHubServer() = default;
  void run();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// A TCP link to the hub on 127.0.0.1:port. When no hub answers it starts one
// in this program (when `startHub` is set), so the first program is the hub.
class TcpLink : public HubLink {
 public:
  TcpLink(int port, std::string matchFile, bool startHub = true);
  ~TcpLink() override;
  bool send(const std::string& line) override;
  bool up() const override { return fd_ >= 0; }
  void poll() override;
  // Connects, starting a hub first when none answers; true when up.
  bool ensure();
  bool hostsHub() const { return server_ != nullptr; }

 private:
  void drop();
  int port_;
  std::string matchFile_;
  bool startHub_;
  int fd_ = -1;
  std::string inbuf_;
  std::unique_ptr<TcpHubServer> server_;
  int64_t lastTry_ = -1;
};

// The hub's port and match file for the program.
inline constexpr int kDefaultHubPort = 47613;
std::string defaultHubFile();

}  // namespace rt
