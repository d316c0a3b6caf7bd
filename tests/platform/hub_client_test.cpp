// The hub's client: one sign-in at a time, a sign-in the hub never answers,
// and the TCP link's back-off against hubs that take a link and say nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/desktop.h"
#include "platform/core/runtime.h"
#include "platform/standins/game_network.h"
#include "support/temp_dir.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

rt::RuntimeConfig quiet(const std::string& dir) {
  rt::RuntimeConfig c;
  c.documentsDir = dir;
  c.logEcho = false;
  c.seed = 5;
  return c;
}

// A link the test drives by hand: it comes up and goes down when told, keeps
// every line the client sent and hands the client the hub's lines.
class HandLink : public rt::HubLink {
 public:
  bool send(const std::string& line) override {
    if (!up_) return false;
    sent.push_back(json::parse(line));
    return true;
  }
  bool up() const override { return up_; }
  void drop() override {
    ++drops;
    goDown();
  }
  void comeUp() {
    up_ = true;
    if (onUp) onUp();
  }
  void goDown() {
    if (!up_) return;
    up_ = false;
    if (onDown) onDown();
  }
  void hubSays(const json& frame) {
    if (onLine) onLine(frame.dump());
  }
  // The rids of the hellos sent so far.
  std::vector<int64_t> hellos() const {
    std::vector<int64_t> out;
    for (const auto& f : sent)
      if (f.value("op", "") == "hello") out.push_back(f["rid"].get<int64_t>());
    return out;
  }
  void answerHello(int64_t rid) {
    hubSays({{"re", rid}, {"ok", true}, {"playerID", "A-1"}, {"alias", "Ann"}, {"hub", "H-1"}});
  }
  std::vector<json> sent;
  int drops = 0;

 private:
  bool up_ = false;
};

class HubClientTest : public ::testing::Test {
 protected:
  HubClientTest() : dir_(tztest::freshTempDir("tz_hubclient_")), rt_(quiet(dir_.string()), rt::desktopParts()) {
    link_ = std::make_shared<HandLink>();
    client_ = std::make_unique<rt::NetClient>(rt_, link_, "A-1", "Ann", "ann-secret-0123456789");
    client_->setRefusedListener([this](const std::string& why) { refused_.push_back(why); });
  }
  ~HubClientTest() override {
    client_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A sign-in whose answers are counted: [ok, failed].
  std::function<void(const rt::ServiceEvent&)> counted(int* ok, int* failed) {
    return [ok, failed](const rt::ServiceEvent& e) {
      EXPECT_EQ(e.name, "login");
      ++*(e.isError ? failed : ok);
    };
  }
  fs::path dir_;
  rt::Runtime rt_;
  std::shared_ptr<HandLink> link_;
  std::unique_ptr<rt::NetClient> client_;
  std::vector<std::string> refused_;
};

TEST_F(HubClientTest, ALoginJoinsTheSignInInFlight) {
  int ok = 0, failed = 0;
  // Asked before the link is up: the sign-in goes out once it is.
  client_->login(counted(&ok, &failed));
  link_->comeUp();
  ASSERT_EQ(link_->hellos().size(), 1u);
  client_->login(counted(&ok, &failed));
  EXPECT_EQ(link_->hellos().size(), 1u) << "a second login while the first is unanswered sends nothing";
  link_->answerHello(link_->hellos()[0]);
  rt_.advance(1);
  EXPECT_EQ(ok, 2);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(client_->connected());

  // The hub goes and returns: the client signs back in by itself, and the
  // game's own login on the way joins that sign-in.
  link_->goDown();
  rt_.advance(1);
  link_->comeUp();
  ASSERT_EQ(link_->hellos().size(), 2u);
  client_->login(counted(&ok, &failed));
  client_->login(counted(&ok, &failed));
  EXPECT_EQ(link_->hellos().size(), 2u);
  link_->answerHello(link_->hellos()[1]);
  rt_.advance(1);
  EXPECT_EQ(ok, 4);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(refused_.empty());
  EXPECT_TRUE(client_->connected());
  EXPECT_EQ(client_->droppedFrames(), 0u);
}

TEST_F(HubClientTest, ARefusedSignInIsToldOnceToEveryoneWhoAsked) {
  int ok = 0, failed = 0;
  link_->comeUp();
  client_->login(counted(&ok, &failed));
  client_->login(counted(&ok, &failed));
  ASSERT_EQ(link_->hellos().size(), 1u);
  link_->hubSays({{"re", link_->hellos()[0]}, {"ok", false}, {"error", "already signed in"}});
  rt_.advance(1);
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(refused_, (std::vector<std::string>{"already signed in"}));
  // A login after the answer is a sign-in of its own.
  client_->login(counted(&ok, &failed));
  EXPECT_EQ(link_->hellos().size(), 2u);
}

TEST_F(HubClientTest, ASignInTheLinkLosesIsNotJoinedByTheNextOne) {
  int ok = 0, failed = 0;
  link_->comeUp();
  client_->login(counted(&ok, &failed));
  link_->goDown();
  link_->comeUp();
  client_->login(counted(&ok, &failed));
  ASSERT_EQ(link_->hellos().size(), 2u) << "the lost hello is over; the new link gets its own";
  link_->answerHello(link_->hellos()[1]);
  rt_.advance(1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(ok, 1);
  EXPECT_TRUE(client_->connected());
}

TEST_F(HubClientTest, AHelloWithNoAnswerGivesUpOnTheLinkAfterTenSeconds) {
  int ok = 0, failed = 0;
  link_->comeUp();
  client_->login(counted(&ok, &failed));
  ASSERT_EQ(link_->hellos().size(), 1u);
  rt_.advance(rt::NetClient::kHelloTimeoutMs - 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(link_->drops, 0);
  rt_.advance(1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(link_->drops, 1) << "the link is closed and connects again";
  EXPECT_FALSE(client_->connected());
  // A late answer to the abandoned hello signs nobody in.
  link_->comeUp();
  link_->answerHello(link_->hellos()[0]);
  rt_.advance(1);
  EXPECT_FALSE(client_->connected());
  EXPECT_EQ(ok, 0);
  // An answered hello leaves no timer to drop the link later.
  client_->login(counted(&ok, &failed));
  ASSERT_EQ(link_->hellos().size(), 2u);
  link_->answerHello(link_->hellos()[1]);
  rt_.advance(rt::NetClient::kHelloTimeoutMs * 2);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(link_->drops, 1);
  EXPECT_TRUE(client_->connected());
}

// A TCP port that accepts links and, per link, says `greeting` (when set)
// and closes it, or holds it open without a word. Records when each came.
class MuteHub {
 public:
  enum class Mode { CloseAtOnce, GreetThenClose, HoldSilent };
  explicit MuteHub(Mode mode) : mode_(mode) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 64) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~MuteHub() {
    stop_ = true;
    thread_.join();
    for (int c : held_) ::close(c);
    ::close(fd_);
  }
  int port() const { return port_; }
  void setMode(Mode m) { mode_ = m; }
  std::vector<std::chrono::steady_clock::time_point> arrivals() {
    std::lock_guard<std::mutex> l(m_);
    return arrivals_;
  }
  // Links held open that the client has since closed.
  int closedByClient() { return closedByClient_.load(); }

 private:
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) continue;
        {
          std::lock_guard<std::mutex> l(m_);
          arrivals_.push_back(std::chrono::steady_clock::now());
        }
        const Mode m = mode_;
        if (m == Mode::GreetThenClose) {
          const char line[] = "{\"ev\":\"room\"}\n";
          (void)!::send(c, line, sizeof line - 1, MSG_NOSIGNAL);
        }
        if (m == Mode::HoldSilent)
          held_.push_back(c);
        else
          ::close(c);
      }
      for (auto it = held_.begin(); it != held_.end();) {
        char b[256];
        pollfd q{*it, POLLIN, 0};
        // The client's hello is read and ignored; an end of file is its close.
        if (::poll(&q, 1, 0) > 0 && ::recv(*it, b, sizeof b, MSG_DONTWAIT) == 0) {
          ::close(*it);
          ++closedByClient_;
          it = held_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  int fd_ = -1, port_ = 0;
  std::atomic<Mode> mode_;
  std::atomic<bool> stop_{false};
  std::atomic<int> closedByClient_{0};
  std::vector<int> held_;
  std::mutex m_;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
  std::thread thread_;
};

int64_t msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

TEST(HubClientLink, APortThatAcceptsAndClosesIsTriedEverMoreSlowly) {
  MuteHub hub(MuteHub::Mode::CloseAtOnce);
  ASSERT_GT(hub.port(), 0);
  {
    rt::TcpLink link(hub.port());
    link.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    // 100 + 200 + 400 + 800 ms of back-off: five links, never thousands.
    EXPECT_GE(link.attempts(), 3);
    EXPECT_LE(link.attempts(), 7);
  }
  auto at = hub.arrivals();
  ASSERT_GE(at.size(), 4u);
  EXPECT_GT(msBetween(at[2], at[3]), msBetween(at[0], at[1])) << "the wait grows";
}

TEST(HubClientLink, ALinkThatCarriedAFrameStartsTheBackOffOver) {
  MuteHub hub(MuteHub::Mode::CloseAtOnce);
  ASSERT_GT(hub.port(), 0);
  rt::TcpLink link(hub.port());
  link.start();
  // Four silent links: the next wait is 800 ms.
  for (int i = 0; i < 300 && hub.arrivals().size() < 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(hub.arrivals().size(), 4u);
  hub.setMode(MuteHub::Mode::GreetThenClose);
  for (int i = 0; i < 400 && hub.arrivals().size() < 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(hub.arrivals().size(), 5u);
  hub.setMode(MuteHub::Mode::CloseAtOnce);
  // The link that spoke is followed at once, and the silent one after it
  // waits the first step again, not the 1.6 s the count had reached.
  for (int i = 0; i < 150 && hub.arrivals().size() < 7; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto at = hub.arrivals();
  ASSERT_GE(at.size(), 7u);
  EXPECT_LT(msBetween(at[4], at[5]), 300);
  EXPECT_LT(msBetween(at[5], at[6]), 600);
}

TEST(HubClientLink, AHubThatNeverAnswersTheHelloIsLeftAndTriedAgainLater) {
  auto dir = tztest::freshTempDir("tz_hubmute_");
  MuteHub hub(MuteHub::Mode::HoldSilent);
  ASSERT_GT(hub.port(), 0);
  rt::Runtime r(quiet(dir.string()), rt::desktopParts());
  auto link = std::make_shared<rt::TcpLink>(hub.port());
  rt::NetClient ann(r, link, "A-1", "Ann", "ann-secret-0123456789");
  rt::ServiceEvent answer;
  answer.name = "none";
  ann.login([&](const rt::ServiceEvent& e) { answer = e; });
  auto until = [&](const std::function<bool()>& done, int64_t stepMs) {
    for (int i = 0; i < 400 && !done(); ++i) {
      r.advance(stepMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  ASSERT_TRUE(until([&] { return link->up(); }, 1));
  // Just short of the time-out: still waiting, the link still open.
  r.advance(rt::NetClient::kHelloTimeoutMs - 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answer.name, "none");
  EXPECT_EQ(hub.closedByClient(), 0);
  EXPECT_EQ(hub.arrivals().size(), 1u);
  ASSERT_TRUE(until([&] { return answer.name != "none"; }, 5));
  EXPECT_TRUE(answer.isError);
  EXPECT_EQ(answer.errorMessage, "The game network is not reachable.");
  EXPECT_FALSE(ann.connected());
  ASSERT_TRUE(until([&] { return hub.closedByClient() == 1; }, 0)) << "the silent link is closed";
  // Tried again, after the first back-off step.
  ASSERT_TRUE(until([&] { return hub.arrivals().size() == 2; }, 0));
  auto at = hub.arrivals();
  EXPECT_GE(msBetween(at[0], at[1]), 90);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
