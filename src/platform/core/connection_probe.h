// Whether the network answers, without holding up the loop: a worker thread
// makes the TCP connection and the loop reads its last result.
//
// The first question about a target waits a short while (firstWaitMs) for
// the first answer, so a good network reports true from the start; on a slow
// network that answer, and every one until the worker is done, is "no
// connection" (the same as the connect timing out). Later questions answer
// at once from the last result and start a fresh probe when it is older than
// refreshMs.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace rt {

class ConnectionProbe {
 public:
  ConnectionProbe();
  ~ConnectionProbe();
  ConnectionProbe(const ConnectionProbe&) = delete;
  ConnectionProbe& operator=(const ConnectionProbe&) = delete;

  bool connected(const std::string& host, int port);
  // True while a worker is connecting.
  bool probing() const;

  int timeoutMs = 2000;
  int firstWaitMs = 250;
  int refreshMs = 5000;

 private:
  struct State;
  void start(const std::string& host, int port);
  std::shared_ptr<State> state_;
};

}  // namespace rt
