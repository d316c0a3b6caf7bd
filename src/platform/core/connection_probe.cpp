#include "platform/core/connection_probe.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/http.h"

namespace rt {

// Shared with the workers: a worker still connecting when the probe goes
// keeps it alive and finishes alone (the runtime never waits for it).
struct ConnectionProbe::State {
  std::mutex m;
  std::condition_variable cv;
  bool known = false, result = false, running = false;
  bool waited = false;  // the first question about this target waited already
  std::string host;  // what the last result is about
  int port = 0;
  std::chrono::steady_clock::time_point at;
};

ConnectionProbe::ConnectionProbe() : state_(std::make_shared<State>()) {}

ConnectionProbe::~ConnectionProbe() = default;

bool ConnectionProbe::probing() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->running;
}

void ConnectionProbe::start(const std::string& host, int port) {
  // Called with the lock held.
  state_->running = true;
  std::shared_ptr<State> st = state_;
  int timeout = timeoutMs;
  std::thread([st, host, port, timeout] {
    bool ok = tcpProbe(host, port, timeout);
    std::lock_guard<std::mutex> lock(st->m);
    st->running = false;
    if (host == st->host && port == st->port) {
      st->known = true;
      st->result = ok;
      st->at = std::chrono::steady_clock::now();
    }
    st->cv.notify_all();
  }).detach();
}

bool ConnectionProbe::connected(const std::string& host, int port) {
  std::unique_lock<std::mutex> lock(state_->m);
  auto now = std::chrono::steady_clock::now();
  if (host != state_->host || port != state_->port) {
    // A new target: what was known is about another one.
    state_->host = host;
    state_->port = port;
    state_->known = false;
    state_->waited = false;
  }
  if (!state_->known) {
    if (!state_->running) start(host, port);
    if (!state_->waited) {
      state_->waited = true;
      state_->cv.wait_for(lock, std::chrono::milliseconds(firstWaitMs),
                          [&] { return state_->known; });
    }
    return state_->known && state_->result;
  }
  if (!state_->running && now - state_->at >= std::chrono::milliseconds(refreshMs))
    start(host, port);
  return state_->result;
}

}  // namespace rt
