/*
 * Records what the game asks of push and the game network, and turns scripted or injected answers
 * into events for its listeners. Without a client, a request is answered from the public settings;
 * with autoAnswer off, its listener and event wait in pending_ until answerPending or injectSignIn
 * releases them. With a client attached, sign-in, sign-out and requests other than loadLocalPlayer
 * go to it, while show still waits here. Answers made here leave through deliver, so the asking
 * call returns before its listener runs.
 */
#include "platform/standins/services.h"

#include <algorithm>

#include "platform/standins/game_network.h"
#include "platform/core/runtime.h"

namespace rt {

// Compares the name exactly and ignores the parameters; calls dropped by clearCalls no longer
// count.
bool ServiceBase::called(const std::string& what) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const ServiceCall& c) { return c.what == what; });
}

void ServiceBase::deliver(ServiceListener l, ServiceEvent e) {
  // Calling an empty std::function throws, so a missing listener ends here and callers need not
  // test for one.
  if (!l) return;
  // A zero-delay timer, not post(): post() runs at once outside a handler,
  // and an answer must never arrive inside the call that asked.
  rt_.after(0, [l = std::move(l), e = std::move(e)] { l(e); });
}

// ------------------------------------------------------------------ Push

void Push::injectToken(const std::string& token) {
  ServiceEvent e;
  e.name = "notification";
  e.type = "remoteRegistration";
  e.data = {{"token", token}};
  // The listener is copied now, so a later setListener does not redirect an event already on its
  // way.
  deliver(listener_, std::move(e));
}

void Push::injectMessage(const std::string& alert, nlohmann::json custom) {
  ServiceEvent e;
  e.name = "notification";
  e.type = "remote";
  // Without a custom payload the key is still present and holds null.
  e.data = {{"alert", alert}, {"custom", std::move(custom)}};
  deliver(listener_, std::move(e));
}

// ----------------------------------------------------------- GameNetwork

void GameNetwork::answer(const std::string& what, ServiceListener l, ServiceEvent e) {
  if (!l) return;
  if (e.name.empty()) e.name = what;
  // A parked event lends only its name later: answerPending sends the event it is given, not this
  // prepared default.
  if (autoAnswer)
    deliver(std::move(l), std::move(e));
  else
    pending_.emplace_back(std::move(l), std::move(e));
}

bool GameNetwork::isConnected() const { return client_ ? client_->connected() : connected; }

void GameNetwork::init(const std::string& provider, ServiceListener l) {
  record("init", {{"provider", provider}});
  provider_ = provider;
  // Copied before l is moved away, because injectInitEvent and injectSignIn still need it after
  // the start was answered.
  initListener_ = l;
  if (client_) {
    // Game Center's start signs the player in; Google's start only starts.
    if (provider == "gamecenter") {
      // The sign-in answer is passed on as an init event: on success its data becomes true, on
      // error the code and message stay.
      client_->login([l](const ServiceEvent& e) {
        ServiceEvent out = e;
        out.name = "init";
        if (!e.isError) out.data = true;
        if (l) l(out);
      });
      return;
    }
    ServiceEvent e;
    e.name = "init";
    e.data = true;
    deliver(std::move(l), std::move(e));
    return;
  }
  ServiceEvent e;
  e.name = "init";
  e.data = initSucceeds;
  e.isError = !initSucceeds;
  if (!initSucceeds) e.errorMessage = "The game network could not start.";
  answer("init", std::move(l), std::move(e));
}

void GameNetwork::login(bool userInitiated, ServiceListener l) {
  record("login", {{"userInitiated", userInitiated}});
  if (client_) {
    client_->login(std::move(l));
    return;
  }
  ServiceEvent e;
  e.name = "login";
  e.isError = !loginSucceeds;
  if (loginSucceeds) {
    e.data = localPlayer;
  } else {
    e.errorMessage = "Sign-in failed.";
  }
  // The connection holds once the answer would arrive; a failed sign-in drops it.
  if (autoAnswer) connected = loginSucceeds;
  answer("login", std::move(l), std::move(e));
}

void GameNetwork::logout() {
  record("logout");
  connected = false;
  if (client_) client_->logout();
}

void GameNetwork::request(const std::string& what, const nlohmann::json& params, ServiceListener l) {
  record(what, params);
  if (client_) {
    if (what == "loadLocalPlayer") {
      ServiceEvent e;
      e.name = what;
      // With the client not connected the event carries null data and no error flag.
      if (client_->connected()) e.data = client_->localPlayer();
      deliver(std::move(l), std::move(e));
      return;
    }
    client_->request(what, params, std::move(l));
    return;
  }
  ServiceEvent e;
  e.name = what;
  if (what == "loadLocalPlayer") e.data = localPlayer;
  answer(what, std::move(l), std::move(e));
}

void GameNetwork::show(const std::string& view, const nlohmann::json& params, ServiceListener l) {
  record("show", {{"view", view}, {"params", params}});
  // A view answers when the player acts in it: always the test's choice.
  if (l) {
    ServiceEvent e;
    e.name = view;
    // Waits here even when autoAnswer is on or a client is attached.
    pending_.emplace_back(std::move(l), std::move(e));
  }
}

bool GameNetwork::answerPending(const ServiceEvent& e) {
  if (pending_.empty()) return false;
  auto [l, waiting] = std::move(pending_.front());
  pending_.erase(pending_.begin());
  ServiceEvent out = e;
  if (out.name.empty()) out.name = waiting.name;
  // A successful sign-in sets the flag; a failed one leaves it as it was.
  if (out.name == "login" && !out.isError) connected = true;
  deliver(std::move(l), std::move(out));
  return true;
}

void GameNetwork::injectInitEvent(const ServiceEvent& e) { deliver(initListener_, e); }

void GameNetwork::injectSignIn(const std::string& outcome) {
  // For "signedOut" this gives connected false, no error and null data, with the outcome readable
  // in type.
  connected = outcome == "signedIn";
  ServiceEvent e;
  e.name = "login";
  e.type = outcome;
  e.isError = outcome == "error";
  if (connected) e.data = localPlayer;
  // A sign-in that waits for its answer gets it; otherwise the init listener hears.
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [](const auto& p) { return p.second.name == "login"; });
  // Found by name, not by age, so older requests of other kinds keep their place in the queue.
  if (it != pending_.end()) {
    auto l = std::move(it->first);
    pending_.erase(it);
    deliver(std::move(l), std::move(e));
    return;
  }
  deliver(initListener_, std::move(e));
}

}  // namespace rt
