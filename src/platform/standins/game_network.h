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

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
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

// What the hub holds at most: a request beyond a bound is refused.
inline constexpr size_t kMaxHubPlayers = 10000;
inline constexpr size_t kMaxRoomsPerPlayer = 8;
inline constexpr size_t kMaxRooms = 4096;
inline constexpr size_t kMaxOpenMatchesPerPlayer = 64;
inline constexpr size_t kMaxMatches = 50000;
inline constexpr size_t kMaxBoards = 64;
inline constexpr size_t kMaxAchievements = 256;
// Rows of a players list: far inside kMaxFrameBytes with the longest aliases.
inline constexpr size_t kMaxPlayerRows = 200;
// Highest score a leaderboard takes.
inline constexpr int64_t kMaxScore = 1000000000;

// Highest match number a hub hands out or reads: far above any real count,
// far below the integer's end.
inline constexpr int64_t kMaxMatchNumber = 1000000000000;
// New player ids one link may bind in a minute, and the whole hub.
inline constexpr size_t kNewIdsPerLinkMinute = 5;
inline constexpr size_t kNewIdsPerMinute = 2000;
// A binding with no match and no sign-in for this long gives way to a new
// player when the hub is full.
inline constexpr int64_t kStaleBindingSeconds = 7 * 24 * 3600;

class HubStore;

// The hub's rules, free of any transport. Every call returns the frames to
// send, each addressed to one player id.
class HubCore {
 public:
  using Out = std::vector<std::pair<std::string, nlohmann::json>>;
  // Runs before each commit; false fails it with the error given (a test
  // injects write faults this way). The default lets every commit go.
  using Writer = std::function<bool(std::string* error)>;
  // What the hub knows of one link: the new ids it bound lately.
  struct LinkState {
    std::deque<int64_t> newIdTimes;  // seconds, oldest first
  };
  // hubFile: where players and turn-based matches are kept (see
  // hubDatabasePath; "" keeps them in memory). An old JSON hub file there is
  // imported once and set aside. log: told each repaired fault (never a secret).
  explicit HubCore(std::string hubFile = "", std::function<void(const std::string&)> log = nullptr);
  ~HubCore();
  HubCore(HubCore&&) noexcept;
  HubCore& operator=(HubCore&&) noexcept;

  // A frame from a connection. `who` is the connection's player id ("" until
  // its "hello"); an accepted hello sets it. link: the connection's own state
  // (null: no per-link bound, as for a test's direct calls).
  void handle(std::string& who, const nlohmann::json& frame, Out& out, LinkState* link = nullptr);
  // A connection of `who` went away: it leaves its rooms.
  void disconnected(const std::string& who, Out& out);

  // Another hub serves the file: this one holds nothing and must not serve.
  bool served() const { return served_; }
  // That hub's port (0 when it names none).
  int servedBy() const { return servedBy_; }
  // Names the port this hub serves on beside its database.
  void setPort(int port);

  // For tests and the hub's own log.
  size_t roomCount() const { return rooms_.size(); }
  size_t matchCount() const { return matches_.size(); }
  size_t playerCount() const { return players_.size(); }
  size_t onlineCount() const { return online_.size(); }
  const std::string& hubID() const { return hubID_; }
  int64_t nextMatchNumber() const { return nextMatch_; }
  nlohmann::json matchesJson() const;
  Writer writer;
  // Seconds of the wall clock (a test sets its own).
  std::function<int64_t()> clock;
  // The leaderboards and achievements the network knows; others are refused.
  std::set<std::string> knownBoards, knownAchievements;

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
    bool played = false;   // has passed a turn
  };
  struct Match {
    std::vector<Seat> seats;
    int current = 0;
    std::string status;  // "open", "matching", "ended"
    std::string data;
    bool autoMatch = false;
    std::set<std::string> removedBy;
  };
  struct Player {
    std::string alias;
    // The secret is kept only as a salted SHA-256 (hex); "" while no hello
    // has bound one.
    std::string salt, hash;
    bool online = false;
    size_t rooms = 0;  // rooms it is a member of
    int64_t seen = 0;  // last sign-in, seconds
  };

  // A match row: every field checked; false drops it.
  static bool readMatch(const nlohmann::json& mj, Match& m);
  // A player row as stored or imported; clear: it held its secret in clear
  // (hashed now).
  static bool readPlayer(const nlohmann::json& pj, Player& p, bool* clear = nullptr);
  static nlohmann::json matchRow(const Match& m);
  static nlohmann::json playerRow(const Player& p);

 public:
  // A stored row's text read as the hub reads it at start: the row as it is
  // kept (and written back), or discarded with why.
  static nlohmann::json readMatchRow(const std::string& text, std::string* why = nullptr);
  static nlohmann::json readPlayerRow(const std::string& text, std::string* why = nullptr);

 private:
  void reply(Out& out, const std::string& to, int64_t rid, nlohmann::json body);
  void fail(Out& out, const std::string& to, int64_t rid, const std::string& why);
  void hello(std::string& who, const nlohmann::json& f, int64_t rid, Out& out, LinkState* link);
  bool mayBindNewId(LinkState* link, int64_t now);
  std::string stalestBinding(int64_t now) const;
  // One request: its sender (stamped by the transport), frame, reply id
  // (-1: none asked) and the frames to send.
  struct Req {
    const std::string& who;
    const nlohmann::json& f;
    int64_t rid;
    Out& out;
  };
  void listPlayers(const Req& q);
  void createRoom(const Req& q);
  void listInvitations(const Req& q);
  std::map<std::string, Room>::iterator invitedRoom(const Req& q);
  void joinRoom(const Req& q);
  void declineRoom(const Req& q);
  void waitRoom(const Req& q);
  void leaveRoomOp(const Req& q);
  void relayMessage(const Req& q);
  void postScore(const Req& q);
  void postAchievement(const Req& q);
  void listBoards(const Req& q);
  void listAchievements(const Req& q);
  // The request's rows in one transaction; false (logged) when it failed.
  bool commitRows(const std::function<bool(HubStore&)>& rows);
  bool saveMatchRow(const std::string& id, bool withNext = false);
  bool saved(const Req& q, const std::function<bool(HubStore&)>& rows, const std::function<void()>& undo);
  void openNewMatch(const Req& q, std::vector<Seat> seats, const std::string& status, bool autoMatch);
  void tbCreate(const Req& q);
  void tbList(const Req& q);
  void turnBased(const Req& q, const std::string& op);
  void commitMatch(const Req& q, const std::string& id, Match& m, const Match& before, nlohmann::json body);
  void tbLoad(const Req& q, const std::string& id, Match& m, int me);
  void tbEndTurn(const Req& q, const std::string& id, Match& m, int me);
  void tbEndMatch(const Req& q, const std::string& id, Match& m, int me);
  void tbDecline(const Req& q, const std::string& id, Match& m, int me);
  void tbRemove(const Req& q, const std::string& id, Match& m, int me);
  void checkStart(const std::string& roomID, Out& out);
  void leave(const std::string& who, const std::string& roomID, Out& out);
  std::string newRoom(const std::string& who, bool autoMatch);
  std::string alias(const std::string& id) const;
  bool sharesMatch(const std::string& a, const std::string& b) const;
  size_t openMatchesOf(const std::string& who) const;
  // The indexes kept beside matches_: each player's matches, and the
  // auto-match seats another player may take.
  void indexMatch(const std::string& id, const Match& m);
  void unindexMatch(const std::string& id, const Match& m);
  void openStore(const std::string& hubFile);
  // keptAside: the file is already where a file that cannot be read goes.
  void importFile(const std::string& jsonFile, bool keptAside);
  void loadRows();
  void note(const std::string& line) const;

  std::unique_ptr<HubStore> store_;
  bool served_ = false;
  int servedBy_ = 0;
  std::function<void(const std::string&)> log_;
  std::string hubID_;
  std::map<std::string, Player> players_;
  std::set<std::string> online_;
  std::map<std::string, Room> rooms_;
  std::deque<std::string> autoQueue_;
  std::map<std::string, Match> matches_;
  std::map<std::string, std::set<std::string>> playerMatches_;  // player -> its match ids
  std::set<std::string> openSeats_;                              // auto matches with a seat to take
  std::map<std::string, std::map<std::string, int64_t>> scores_;  // board -> player -> best
  std::map<std::string, std::set<std::string>> achievements_;      // player -> ids
  std::deque<int64_t> newIdTimes_;  // the hub's new ids of the last minute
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
  // Called on the client's loop to take in waiting lines and link changes.
  virtual void poll() {}
  // The client calls start() once its callbacks are set, and stopWaking()
  // before it goes, so no thread of the link calls wakeClient after that.
  virtual void start() {}
  virtual void stopWaking() {}
  // The client goes: the hub is told at once (the in-process hub frees the
  // player for its next sign-in).
  virtual void close() {}
  // The client gives up on the connection it has (a hub that does not
  // answer): it is closed, and the link connects again as after a loss.
  virtual void drop() {}
  // Set by the client: each received line, the link going down, the link
  // (back) up, and a way to have poll() run soon from another thread.
  std::function<void(const std::string&)> onLine;
  std::function<void()> onDown;
  std::function<void()> onUp;
  std::function<void()> wakeClient;
};

// --------------------------------------------------------------- client

// A player's client of the hub. Every answer and event reaches its listener
// on the runtime's loop, never inside the call that asked.
class NetClient {
 public:
  // secret: the player's own proof to the hub ("" makes one for this run).
  NetClient(Runtime& rt, std::shared_ptr<HubLink> link, std::string playerID, std::string alias,
            std::string secret = "");
  ~NetClient();
  NetClient(const NetClient&) = delete;
  NetClient& operator=(const NetClient&) = delete;

  // Sign-in: answers {playerID, alias} or an error. While the link is still
  // coming up the sign-in waits for it (at most kLoginWaitMs). Once signed
  // in, a link that drops and returns signs in again by itself.
  void login(ServiceListener l);
  void logout();
  bool connected() const;
  static constexpr int64_t kLoginWaitMs = 4000;
  // A hello unanswered this long gives up on the link (closed, and
  // connected again through the link's back-off).
  static constexpr int64_t kHelloTimeoutMs = 10000;
  // The hub's identity from its hello reply ("" before one).
  const std::string& hubID() const { return hubID_; }
  // Told each time connected() changes, on the runtime's loop.
  void setStatusListener(std::function<void(bool connected)> l) { statusListener_ = std::move(l); }
  // Told the hub's words when it refuses the sign-in itself (this player
  // is signed in in another window, a wrong secret), on the runtime's loop.
  // Not told when the hub is merely unreachable.
  void setRefusedListener(std::function<void(const std::string&)> l) { refusedListener_ = std::move(l); }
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
  void linkUp();

 private:
  // Sends the hello, or joins the one in flight.
  void sendHello(ServiceListener l);
  void setSignedIn(bool on);
  void deliver(const ServiceListener& l, ServiceEvent e);
  void sendFrame(nlohmann::json f);
  Runtime& rt_;
  std::shared_ptr<HubLink> link_;
  std::string id_, alias_, secret_, hubID_;
  bool signedIn_ = false;
  bool wantSignIn_ = false;  // signed in by the player: sign in again when the link returns
  std::vector<ServiceListener> loginWaiting_;
  struct HelloInFlight {
    std::vector<ServiceListener> listeners;
    uint64_t timer = 0;
  };
  std::shared_ptr<HelloInFlight> hello_;  // the sign-in sent and not yet answered
  uint64_t loginTimer_ = 0;  // the wait for the link, while one runs
  std::function<void(bool)> statusListener_;
  std::function<void(const std::string&)> refusedListener_;
  int64_t nextRid_ = 1;
  std::map<int64_t, std::pair<std::string, ServiceListener>> waiting_;
  ServiceListener roomListener_, messageListener_, invitationListener_;
  size_t dropped_ = 0;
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
  // secret "": one fixed for the player id, so a reconnect is the same player.
  std::shared_ptr<NetClient> connect(Runtime& rt, const std::string& playerID,
                                     const std::string& alias, const std::string& secret = "");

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
  void closed(Link& l);
  // direct: the link that asked (frames to a link with no player yet).
  void toClient(Link* direct, const std::string& player, const nlohmann::json& frame);
  HubCore core_;
  std::vector<std::shared_ptr<Link>> links_;
  int drop_ = 0, dup_ = 0;
  bool reorder_ = false;
  std::shared_ptr<std::pair<Link*, std::string>> held_;
  std::set<std::string> fail_;
  std::vector<std::pair<std::string, nlohmann::json>> log_;
};

// ------------------------------------------------------------- TCP hub

// What one connection may have waiting to be sent before the hub drops it.
inline constexpr size_t kMaxQueuedBytes = 1024 * 1024;
// Signed-in links, and links that have not signed in yet (counted apart).
inline constexpr size_t kMaxHubConnections = 4096;
inline constexpr size_t kMaxUnsignedLinks = 2048;
// A link that has not signed in this long after it came (or signed out) is closed.
inline constexpr int64_t kHelloWindowMs = 5000;
inline constexpr int kHubBacklog = 1024;

// The hub for programs on one machine: 127.0.0.1 only, one thread of its
// own polling every connection; frames go out through per-connection queues
// written without blocking, routed by player id.
class TcpHubServer {
 public:
  // Binds 127.0.0.1:port (0: any free port); null when the port is taken,
  // or when another hub serves the file (*servedBy: its port, -1 when it
  // names none). idleExitMs > 0: the server ends by itself after that long
  // without a signed-in player (see finished()). log: the hub's own lines.
  static std::unique_ptr<TcpHubServer> start(int port, const std::string& matchFile, int64_t idleExitMs = 0,
                                             std::function<void(const std::string&)> log = nullptr,
                                             int* servedBy = nullptr);
  ~TcpHubServer();
  int port() const { return port_; }
  void stop();
  // Blocks until the server ended by itself (idle) or stop() was called.
  void wait();
  bool finished() const;
  // Runs on the hub's thread with its core (tests: inject write faults).
  void withCore(const std::function<void(HubCore&)>& fn);
  size_t connectionCount() const;
  size_t droppedSlowReaders() const;
  // Links with no player now, and those closed for never signing in.
  size_t unsignedCount() const;
  size_t silentLinksClosed() const;
  // How long a link may stay without a player (tests shorten it).
  void setHelloWindowMs(int64_t ms);

 private:
  TcpHubServer() = default;
  void run();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// Starts the hub as a program of its own, detached from this one (a new
// session; it outlives every window): `exe --hub --hub-port P --hub-file F`.
// True when the program was started (not that it bound the port).
bool startHubProcess(const std::string& exe, int port, const std::string& matchFile);

// A TCP link to the hub on 127.0.0.1:port, kept by a thread of its own:
// it connects, and after a loss connects again with back-off (100 ms
// doubling to 5 s; a link that carried a frame starts it over), calling
// startHub when no hub answers. Lines and link
// changes reach the client on its loop through wakeClient; nothing here
// blocks the caller.
class TcpLink : public HubLink {
 public:
  explicit TcpLink(int port, std::function<void()> startHub = nullptr);
  ~TcpLink() override;
  bool send(const std::string& line) override;
  bool up() const override { return up_; }
  void poll() override;
  void start() override;
  void stopWaking() override;
  void drop() override;
  // Connection attempts so far (tests).
  int attempts() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> sh_;
  int port_;
  std::function<void()> startHub_;
  bool up_ = false;
  std::thread thread_;
};

// The hub's port and match file for the program.
// Below Linux's ephemeral range (32768-60999), so no outgoing connection
// can hold it.
inline constexpr int kDefaultHubPort = 27613;
// A hub with no connection for this long ends by itself.
inline constexpr int64_t kHubIdleExitMs = 10 * 60 * 1000;
std::string defaultHubFile();

}  // namespace rt
