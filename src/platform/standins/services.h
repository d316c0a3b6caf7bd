// Device services that have no desktop counterpart: the advert service, the
// game networks and push (the store is in store_service.h). Each is a scriptable stand-in: calls
// are recorded, answers come when a test (or the script driver) gives them,
// or from the configured defaults. Answers always arrive on the runtime's
// next step (a zero-delay timer), never inside the call that asked.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rt {

class Runtime;
class NetClient;

// A generic service event: mirrors what the game's listeners read.
struct ServiceEvent {
  std::string name;          // "init", "login", "loadLocalPlayer", "storeTransaction", ...
  std::string type;          // sub-type, e.g. "showSignIn", "remoteRegistration"
  nlohmann::json data;       // payload (null: none)
  bool isError = false;
  int errorCode = 0;
  std::string errorMessage;
};
using ServiceListener = std::function<void(const ServiceEvent&)>;

struct ServiceCall {  // what the game asked for
  std::string what;
  nlohmann::json params;
};

class ServiceBase {
 public:
  explicit ServiceBase(Runtime& rt) : rt_(rt) {}
  virtual ~ServiceBase() = default;
  const std::vector<ServiceCall>& calls() const { return calls_; }
  bool called(const std::string& what) const;
  void clearCalls() { calls_.clear(); }

 protected:
  void record(const std::string& what, nlohmann::json params = nullptr) {
    calls_.push_back({what, std::move(params)});
  }
  // Hands an event to a listener on the runtime's next step.
  void deliver(ServiceListener l, ServiceEvent e);
  Runtime& rt_;
  std::vector<ServiceCall> calls_;
};

// Push notifications.
class Push : public ServiceBase {
 public:
  using ServiceBase::ServiceBase;
  void setListener(ServiceListener l) { listener_ = std::move(l); }
  bool hasListener() const { return static_cast<bool>(listener_); }
  // Test side: the device got a token (event "notification", type
  // "remoteRegistration", data.token) / a message arrived (type "remote",
  // data.alert and data.custom).
  void injectToken(const std::string& token);
  void injectMessage(const std::string& alert, nlohmann::json custom = nullptr);

 private:
  ServiceListener listener_;
};

// Game Center / Google Play Game Services.
class GameNetwork : public ServiceBase {
 public:
  using ServiceBase::ServiceBase;
  // Scripted answers (defaults: init succeeds, login succeeds, player below).
  bool initSucceeds = true;
  bool loginSucceeds = true;
  bool autoAnswer = true;  // false: requests wait for answerPending()
  nlohmann::json localPlayer = {{"playerID", "P-LOCAL-1"}, {"alias", "Player"}};
  bool connected = false;  // what isConnected() reports

  void init(const std::string& provider, ServiceListener l);
  void login(bool userInitiated, ServiceListener l);
  void logout();
  bool isConnected() const;
  // Answered under its own name; "loadLocalPlayer" answers with localPlayer.
  void request(const std::string& what, const nlohmann::json& params, ServiceListener l);
  // A view answers when the player acts in it: it always waits for answerPending().
  void show(const std::string& view, const nlohmann::json& params, ServiceListener l);

  // A client of a hub (game_network.h). Once one is attached, the start,
  // sign-in, sign-out, local player and connected test go through it, and
  // client() reaches the rooms, matches and posting.
  void attach(std::shared_ptr<NetClient> c) { client_ = std::move(c); }
  NetClient* client() const { return client_.get(); }

  // Test side.
  size_t pendingCount() const { return pending_.size(); }
  // Answers the oldest waiting request with the given event.
  bool answerPending(const ServiceEvent& e);
  // Sends an event to the init listener (e.g. Game Center's later events).
  void injectInitEvent(const ServiceEvent& e);
  // Result of a sign-in attempt from outside ("signedIn", "signedOut", "error").
  void injectSignIn(const std::string& outcome);

 private:
  void answer(const std::string& what, ServiceListener l, ServiceEvent e);
  std::string provider_;
  ServiceListener initListener_;
  std::vector<std::pair<ServiceListener, ServiceEvent>> pending_;
  std::shared_ptr<NetClient> client_;
};

}  // namespace rt
