// The connection probe answers from its last background result, so a slow
// network never holds the loop for the connect's time-out.
#include "platform/desktop.h"
#include "platform/core/connection_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/core/http.h"
#include "platform/core/runtime.h"
#include "support/local_server.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A listening socket that never accepts, with its queue filled: further
// connects get no answer and hang until their time-out.
class SilentPort {
 public:
  // sin_port stays zero, so the kernel picks a free port and getsockname reads it back. If a step
  // fails, port_ stays -1, which the test checks before it goes on.
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, 0) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    // The sockets are non-blocking, or the constructor itself would hang on the full queue. They
    // stay open for the object's lifetime so that they keep their places in it.
    for (int i = 0; i < 4; ++i) {
      int c = ::socket(AF_INET, SOCK_STREAM, 0);
      ::fcntl(c, F_SETFL, O_NONBLOCK);
      ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers_.push_back(c);
    }
    // Gives the kernel time to settle the filler connects before a test uses the port.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~SilentPort() {
    for (int c : fillers_) ::close(c);
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = -1;
  std::vector<int> fillers_;
};

TEST(ConnectionProbe, ListeningPortIsConnectedFromTheFirstQuestion) {
  tztest::LocalServer server;
  ASSERT_TRUE(server.start());
  rt::ConnectionProbe probe;
  probe.firstWaitMs = 1000;  // far more than a local connect needs
  EXPECT_TRUE(probe.connected("127.0.0.1", server.port()));
  EXPECT_TRUE(probe.connected("127.0.0.1", server.port()));
  // The port differs from the one just answered for, so the cached true must not be reused.
  int closed = tztest::closedPort();
  EXPECT_FALSE(probe.connected("127.0.0.1", closed)) << "a new target is probed afresh";
}

TEST(ConnectionProbe, SilentNetworkDoesNotHoldTheCaller) {
  SilentPort silent;
  ASSERT_GT(silent.port(), 0);
  {
    // Only meaningful where the kernel really leaves such a connect hanging.
    auto t = Clock::now();
    bool ok = rt::tcpProbe("127.0.0.1", silent.port(), 300);
    // A connect that hangs uses up its 300 ms. A success, or a failure before 250 ms, means the
    // kernel answered, and the timings below would prove nothing.
    if (ok || msSince(t) < 250) GTEST_SKIP() << "this kernel answers a full queue";
  }
  // Taken outside the block so that the last check also counts the probe's destructor. Waiting
  // there for the worker's 1500 ms connect would break the 1200 ms limit.
  auto before = Clock::now();
  {
    rt::ConnectionProbe probe;
    probe.timeoutMs = 1500;
    probe.firstWaitMs = 100;
    auto t = Clock::now();
    EXPECT_FALSE(probe.connected("127.0.0.1", silent.port()));
    EXPECT_LT(msSince(t), 600) << "the first answer waits only briefly";
    EXPECT_TRUE(probe.probing());
    t = Clock::now();
    // Paying the 100 ms first wait on each of the 20 questions would take 2000 ms, far over the
    // limit of 600.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(probe.connected("127.0.0.1", silent.port()));
    EXPECT_LT(msSince(t), 600) << "while the worker connects, answers come at once";
  }
  EXPECT_LT(msSince(before), 1200) << "dropping the probe does not wait for its worker";
}

TEST(ConnectionProbe, AnswersFromTheLastResultAndRefreshesBehind) {
  auto server = std::make_unique<tztest::LocalServer>();
  ASSERT_TRUE(server->start());
  // Copied now, because the server object is gone when the later questions are asked.
  const int port = server->port();
  rt::ConnectionProbe probe;
  probe.firstWaitMs = 1000;
  probe.refreshMs = 0;  // every question starts a fresh probe
  ASSERT_TRUE(probe.connected("127.0.0.1", port));
  server.reset();  // the port is closed now
  EXPECT_TRUE(probe.connected("127.0.0.1", port)) << "the cached answer, at once";
  bool seenOffline = false;
  // Each question returns the previous result and starts the next probe, so the change shows up
  // some rounds later. The loop sleeps for at most 200 times 5 ms, about a second, and stops at
  // the first offline answer.
  for (int i = 0; i < 200 && !seenOffline; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seenOffline = !probe.connected("127.0.0.1", port);
  }
  EXPECT_TRUE(seenOffline);
}

TEST(ConnectionProbe, RuntimeUsesTheOverrideOrTheProbe) {
  tztest::LocalServer server;
  ASSERT_TRUE(server.start());
  rt::RuntimeConfig cfg;
  cfg.documentsDir = tztest::scratchTempDir("tz_probe_").string();
  cfg.logEcho = false;
  rt::Runtime r(cfg, rt::desktopParts());
  r.probeHost = "127.0.0.1";
  r.probePort = tztest::closedPort();
  // The probe port is closed at this point, so true can only come from the override.
  r.probeOverride = [] { return true; };
  EXPECT_TRUE(r.networkConnection());
  r.probeOverride = nullptr;
  r.connectionProbe().firstWaitMs = 1000;
  EXPECT_FALSE(r.networkConnection());
  // A new port is a new target, so the false just given for the closed port is not reused.
  r.probePort = server.port();
  EXPECT_TRUE(r.networkConnection());
}

}  // namespace
