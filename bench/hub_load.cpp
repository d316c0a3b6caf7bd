// Load and fault runs of the game network's hub on 127.0.0.1, side by side
// with a bare relay of its own (one poll thread, TCP_NODELAY, backlog 1024)
// that forwards "ID TEXT" lines to the connection that said "I ID". Prints
// each figure and its ratio to the relay. Run by scripts/hub-load.sh.
//
//   hub_load [--clients N] [--rounds N] [--rooms N] [--fault-turns N] [--hub-exe PATH]
// With --hub-exe (the tazzerin program) a kill run follows: the hub program
// killed with SIGKILL at random moments of a stream of turns.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backends/headless.h"
#include "platform/core/main_loop.h"
#include "platform/core/runtime.h"
#include "platform/core/storage.h"
#include "platform/standins/game_network.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double usSince(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

void noDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in loop(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// ------------------------------------------------------------ the relay

class Relay {
 public:
  Relay() {
    lfd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(lfd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loop(0);
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd_, 1024);
    socklen_t len = sizeof a;
    getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    fcntl(lfd_, F_SETFL, O_NONBLOCK);
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
    for (auto& [fd, c] : conns_) ::close(fd);
    ::close(lfd_);
  }
  int port() const { return port_; }

 private:
  struct Conn {
    std::string id, in;
  };
  void run() {
    std::vector<pollfd> fds;
    while (!stop_) {
      fds.clear();
      fds.push_back({lfd_, POLLIN, 0});
      for (auto& [fd, c] : conns_) fds.push_back({fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      if (fds[0].revents & POLLIN)
        for (int c; (c = ::accept4(lfd_, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
          noDelay(c);
          conns_[c] = {};
        }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        auto it = conns_.find(fds[i].fd);
        char buf[16384];
        ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        if (n <= 0) continue;
        Conn& c = it->second;
        c.in.append(buf, size_t(n));
        size_t nl;
        while ((nl = c.in.find('\n')) != std::string::npos) {
          std::string line = c.in.substr(0, nl + 1);
          c.in.erase(0, nl + 1);
          const size_t sp = line.find(' ');
          if (line.rfind("I ", 0) == 0) {
            c.id = line.substr(2, line.size() - 3);
            byId_[c.id] = fds[i].fd;
            const std::string hi = "hi\n";
            ::send(fds[i].fd, hi.data(), hi.size(), MSG_NOSIGNAL);
          } else if (sp != std::string::npos) {
            auto t = byId_.find(line.substr(0, sp));
            if (t != byId_.end()) ::send(t->second, line.data(), line.size(), MSG_NOSIGNAL);
          }
        }
      }
    }
  }
  int lfd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::unordered_map<int, Conn> conns_;
  std::unordered_map<std::string, int> byId_;
};

// ------------------------------------------------------------ a client

struct Client {
  int fd = -1;
  std::string in;
  bool open(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loop(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    noDelay(fd);
    return true;
  }
  void send(const std::string& line) {
    std::string s = line + "\n";
    size_t off = 0;
    while (off < s.size()) {
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += size_t(n);
    }
  }
  // The next line, or "" after ms.
  std::string line(int ms = 5000) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t nl = in.find('\n');
      if (nl != std::string::npos) {
        std::string l = in.substr(0, nl);
        in.erase(0, nl + 1);
        return l;
      }
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
      if (left <= 0) return "";
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) return "";
      char buf[16384];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return "";
      in.append(buf, size_t(n));
    }
  }
  // The next frame; an empty object when none came or it was not JSON.
  json frame(int ms = 5000) {
    std::string l = line(ms);
    json j = l.empty() ? json::object() : json::parse(l, nullptr, false);
    return j.is_object() ? j : json::object();
  }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

std::string secretOf(const std::string& id) { return "load-secret-of-" + id + "-0000"; }

json hello(Client& c, const std::string& id) {
  c.send(json{{"op", "hello"}, {"id", id}, {"alias", id}, {"secret", secretOf(id)}, {"rid", 1}}.dump());
  return c.frame();
}

// Opens n idle clients (signed in on the hub, named on the relay).
std::vector<Client> crowd(int port, int n, bool hub) {
  std::vector<Client> cs(size_t(std::max(0, n)));
  for (int i = 0; i < n; ++i) {
    if (!cs[size_t(i)].open(port)) break;
    const std::string id = "idle-" + std::to_string(i);
    if (hub) hello(cs[size_t(i)], id);
    else {
      cs[size_t(i)].send("I " + id);
      cs[size_t(i)].line();
    }
  }
  return cs;
}

// Mean round trip of a message between two players, in microseconds, with
// `others` idle clients connected.
double roundTrip(bool hub, int port, int others, int rounds, double* firstUs) {
  auto idle = crowd(port, others, hub);
  Client a, b;
  a.open(port);
  b.open(port);
  std::string room;
  auto msgA = [&](const std::string& t) {
    if (hub) a.send(json{{"op", "msg"}, {"roomID", room}, {"to", {"B"}}, {"text", t}}.dump());
    else a.send("B " + t);
  };
  auto msgB = [&](const std::string& t) {
    if (hub) b.send(json{{"op", "msg"}, {"roomID", room}, {"to", {"A"}}, {"text", t}}.dump());
    else b.send("A " + t);
  };
  auto skipTo = [&](Client& c) { c.line(); };
  if (hub) {
    hello(a, "A");
    hello(b, "B");
    a.send(json{{"op", "createRoom"}, {"invite", {"B"}}, {"rid", 2}}.dump());
    room = a.frame().value("roomID", "");
    b.line();  // the invitation
    b.send(json{{"op", "joinRoom"}, {"roomID", room}, {"rid", 2}}.dump());
    b.line();
  } else {
    a.send("I A");
    b.send("I B");
    a.line();
    b.line();
  }
  // The first message after the join.
  auto t0 = Clock::now();
  msgA("first");
  skipTo(b);
  *firstUs = usSince(t0);
  t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    msgA("ping");
    skipTo(b);
    msgB("pong");
    skipTo(a);
  }
  const double us = usSince(t0) / rounds;
  a.close();
  b.close();
  for (auto& c : idle) c.close();
  return us;
}

// Opens n connections at once, then says hello on each: how many are greeted.
int burst(bool hub, int port, int n, double* ms) {
  auto t0 = Clock::now();
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a = loop(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fds.push_back(fd);
  }
  std::vector<std::string> ins(fds.size());
  std::vector<bool> sent(fds.size(), false), greeted(fds.size(), false);
  int done = 0;
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (done < n && Clock::now() < until) {
    std::vector<pollfd> ps;
    for (size_t i = 0; i < fds.size(); ++i)
      if (!greeted[i]) ps.push_back({fds[i], short(sent[i] ? POLLIN : POLLOUT), 0});
    if (::poll(ps.data(), ps.size(), 200) <= 0) continue;
    for (auto& p : ps) {
      size_t i = size_t(std::find(fds.begin(), fds.end(), p.fd) - fds.begin());
      if (p.revents & POLLOUT && !sent[i]) {
        const std::string id = "burst-" + std::to_string(i);
        std::string l = hub ? json{{"op", "hello"}, {"id", id}, {"alias", id}, {"secret", secretOf(id)}, {"rid", 1}}.dump() + "\n"
                            : "I " + id + "\n";
        if (::send(p.fd, l.data(), l.size(), MSG_NOSIGNAL) == ssize_t(l.size())) sent[i] = true;
      } else if (p.revents & POLLIN) {
        char buf[4096];
        ssize_t r = ::recv(p.fd, buf, sizeof buf, 0);
        if (r > 0) ins[i].append(buf, size_t(r));
        if (ins[i].find('\n') != std::string::npos) {
          greeted[i] = true;
          ++done;
        }
      }
    }
  }
  *ms = usSince(t0) / 1000.0;
  for (int fd : fds) ::close(fd);
  return done;
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Acknowledged turns that a restart lost, over `turns` turns of 8 matches
// with write faults injected (1 in 7) and the hub stopped and started again
// on its file every 40 turns.
// The hub program as a child, killed with SIGKILL mid-run and started again.
pid_t startHubChild(const std::string& exe, int port, const std::string& file) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(exe.c_str(), exe.c_str(), "--hub", "--hub-port", std::to_string(port).c_str(), "--hub-file",
            file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Up when it answers.
  for (int i = 0; i < 500; ++i) {
    Client probe;
    const bool up = probe.open(port);
    probe.close();
    if (up) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pid;
}

int killRun(const std::string& exe, int turns, int* acked, int* kills) {
  const auto dir = std::filesystem::temp_directory_path() / ("tz_hub_kills_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "matches.json").string();
  int port = 0;
  {
    auto probe = rt::TcpHubServer::start(0, "");
    port = probe->port();
  }
  pid_t hub = startHubChild(exe, port, file);
  Client a, b;
  auto connect = [&] {
    a.close();
    b.close();
    a.open(port);
    b.open(port);
    hello(a, "KA");
    hello(b, "KB");
  };
  connect();
  int rid = 10;
  std::string id;
  while (id.empty()) {
    a.send(json{{"op", "tb.create"}, {"invite", "KB"}, {"rid", ++rid}}.dump());
    json r = a.frame();
    if (r.value("ok", false)) id = r["matchID"];
  }
  int turn = 0, lastAcked = -1;
  *acked = *kills = 0;
  std::mt19937 rng(3);
  for (int t = 0; t < turns; ++t) {
    Client& who = turn % 2 == 0 ? a : b;
    who.send(json{{"op", "tb.endTurn"}, {"matchID", id}, {"next", {turn % 2 == 0 ? 1 : 0}},
                  {"data", "turn " + std::to_string(turn)}, {"rid", ++rid}}
                 .dump());
    // Killed at a random moment: before, during or after its write.
    if (rng() % 8 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
      ::kill(hub, SIGKILL);
      ::waitpid(hub, nullptr, 0);
      ++*kills;
      json r = who.frame(200);
      if (r.value("ok", false)) {
        lastAcked = turn;
        ++*acked;
      }
      hub = startHubChild(exe, port, file);
      connect();
      // What the restarted hub holds says whose turn it is now.
      a.send(json{{"op", "tb.load"}, {"matchID", id}, {"rid", ++rid}}.dump());
      json m = a.frame();
      const std::string data = m.value("data", "");
      turn = data.rfind("turn ", 0) == 0 ? std::stoi(data.substr(5)) + 1 : 0;
      continue;
    }
    json r = who.frame();
    if (r.value("ok", false)) {
      lastAcked = turn;
      ++turn;
      ++*acked;
    }
  }
  ::kill(hub, SIGKILL);
  ::waitpid(hub, nullptr, 0);
  rt::HubCore after(file);
  const std::string kept = after.matchesJson()["matches"][id].value("data", "");
  const int keptTurn = kept.rfind("turn ", 0) == 0 ? std::stoi(kept.substr(5)) : -1;
  a.close();
  b.close();
  std::filesystem::remove_all(dir);
  return keptTurn >= lastAcked ? 0 : lastAcked - keptTurn;
}

int faultRun(int turns, int* acked, int* refused, int* restarts) {
  const auto dir = std::filesystem::temp_directory_path() / ("tz_hub_faults_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "matches.json").string();
  std::mt19937 rng(7);
  auto server = rt::TcpHubServer::start(0, file);
  int port = server->port();
  auto inject = [&] {
    server->withCore([&](rt::HubCore& c) {
      auto r = std::make_shared<std::mt19937>(rng());
      c.writer = [r](std::string* e) {
        if ((*r)() % 7 == 0) {
          if (e) *e = "injected fault";
          return false;
        }
        return true;
      };
    });
  };
  inject();
  const int kMatches = 8;
  std::vector<std::string> ids(kMatches);
  std::vector<int> lastAcked(kMatches, -1), turn(kMatches, 0);
  Client a, b;
  auto connect = [&] {
    a.close();
    b.close();
    a.open(port);
    b.open(port);
    hello(a, "FA");
    hello(b, "FB");
  };
  connect();
  int rid = 10;
  for (int m = 0; m < kMatches; ++m) {
    for (;;) {
      a.send(json{{"op", "tb.create"}, {"invite", "FB"}, {"rid", ++rid}}.dump());
      json r = a.frame();
      if (r.value("ok", false)) {
        ids[size_t(m)] = r["matchID"];
        break;
      }
    }
  }
  *acked = *refused = *restarts = 0;
  for (int t = 0; t < turns; ++t) {
    const int m = t % kMatches;
    Client& who = turn[size_t(m)] % 2 == 0 ? a : b;
    const int next = turn[size_t(m)] % 2 == 0 ? 1 : 0;
    who.send(json{{"op", "tb.endTurn"}, {"matchID", ids[size_t(m)]}, {"next", {next}},
                  {"data", "turn " + std::to_string(turn[size_t(m)])}, {"rid", ++rid}}
                 .dump());
    json r = who.frame();
    if (r.value("ok", false)) {
      lastAcked[size_t(m)] = turn[size_t(m)];
      ++turn[size_t(m)];
      ++*acked;
    } else {
      ++*refused;
    }
    if (t % 40 == 39) {
      // The hub goes away and a new one starts on the same file.
      server->stop();
      server.reset();
      for (int i = 0; i < 50 && !server; ++i) {
        server = rt::TcpHubServer::start(port, file);
        if (!server) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!server) break;
      ++*restarts;
      inject();
      connect();
    }
  }
  server->stop();
  server.reset();
  rt::HubCore after(file);
  json kept = after.matchesJson()["matches"];
  int lost = 0;
  for (int m = 0; m < kMatches; ++m) {
    const std::string want = lastAcked[size_t(m)] < 0 ? "" : "turn " + std::to_string(lastAcked[size_t(m)]);
    if (!kept.contains(ids[size_t(m)]) || kept[ids[size_t(m)]].value("data", "") != want) ++lost;
  }
  a.close();
  b.close();
  std::filesystem::remove_all(dir);
  return lost;
}

// A headless backend that counts the loop's waits that ended.
class CountingBackend : public rt::HeadlessBackend {
 public:
  void waitInput(int64_t ms) override {
    rt::HeadlessBackend::waitInput(ms);
    ++waits;
  }
  std::atomic<int64_t> waits{0};
};

// The game's own client on its real main loop: how soon a message that
// reaches its socket is in the game's listener, and how often the idle loop
// wakes.
void pickup(int messages) {
  auto hub = rt::TcpHubServer::start(0, "");
  const auto dir = std::filesystem::temp_directory_path() / ("tz_hub_pickup_" + std::to_string(::getpid()));
  rt::RuntimeConfig cfg;
  cfg.documentsDir = dir.string();
  cfg.logEcho = false;
  auto backendOwned = std::make_unique<CountingBackend>();
  CountingBackend* backend = backendOwned.get();
  rt::Runtime r(cfg, std::move(backendOwned));
  auto link = std::make_shared<rt::TcpLink>(hub->port());
  rt::NetClient game(r, link, "G", "Game", secretOf("G"));
  bool in = false;
  game.login([&](const rt::ServiceEvent& e) { in = !e.isError; });
  auto pump = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      r.advance(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  pump([&] { return in; });
  Client s;
  s.open(hub->port());
  hello(s, "S");
  std::string room;
  game.request("createRoom", {{"invite", {"S"}}}, [&](const rt::ServiceEvent& e) { room = e.data.value("roomID", ""); });
  pump([&] { return !room.empty(); });
  s.line();  // the invitation
  s.send(json{{"op", "joinRoom"}, {"roomID", room}, {"rid", 2}}.dump());
  s.line();
  std::vector<double> us;
  rt::MainLoop loop(r);
  game.setMessageListener([&](const rt::ServiceEvent& e) {
    const auto sent = Clock::time_point(Clock::duration(std::stoll(e.data["text"].get<std::string>())));
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  });
  std::atomic<int64_t> idleWaits{0};
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < messages; ++i) {
      s.send(json{{"op", "msg"}, {"roomID", room}, {"to", {"G"}},
                  {"text", std::to_string(Clock::now().time_since_epoch().count())}}
                 .dump());
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Then two idle seconds on the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int64_t before = backend->waits.load();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    idleWaits = backend->waits.load() - before;
    loop.stop();
  });
  loop.run();
  sender.join();
  std::sort(us.begin(), us.end());
  const double median = us.empty() ? 0 : us[us.size() / 2];
  const double p99 = us.empty() ? 0 : us[std::min(us.size() - 1, us.size() * 99 / 100)];
  std::printf("game pickup of a message on its main loop: median %.3f ms, 99th %.3f ms (%zu of %d)\n", median / 1000,
              p99 / 1000, us.size(), messages);
  std::printf("idle main loop: %.1f wakes a second; the runtime's next wake %lld (-1: none)\n",
              double(idleWaits.load()) / 2.0, (long long)r.nextWake());
  s.close();
  game.logout();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 1000, rounds = 2000, rooms = 50000, faultTurns = 2000;
  std::string hubExe;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string f = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (f == "--clients") clients = v;
    else if (f == "--rounds") rounds = v;
    else if (f == "--rooms") rooms = v;
    else if (f == "--fault-turns") faultTurns = v;
    else if (f == "--hub-exe") hubExe = argv[i + 1];
  }
  rlimit nofile{};
  getrlimit(RLIMIT_NOFILE, &nofile);
  if (nofile.rlim_cur < rlim_t(4 * clients + 64)) {
    nofile.rlim_cur = std::min<rlim_t>(nofile.rlim_max, rlim_t(4 * clients + 64));
    setrlimit(RLIMIT_NOFILE, &nofile);
  }
  std::printf("hub load, 127.0.0.1, hub and relay in this process, %d rounds each\n", rounds);
  auto measure = [&](int others) {
    double relayFirst = 0, hubFirst = 0;
    double relay, hubUs;
    {
      Relay r;
      relay = roundTrip(false, r.port(), others, rounds, &relayFirst);
    }
    {
      auto hub = rt::TcpHubServer::start(0, "");
      hubUs = roundTrip(true, hub->port(), others, rounds, &hubFirst);
    }
    std::printf("round trip, %4d clients: hub %7.1f us, relay %7.1f us, ratio %.2fx\n", others + 2, hubUs, relay,
                hubUs / relay);
    std::printf("first message after a join, %4d clients: hub %.3f ms, relay %.3f ms\n", others + 2, hubFirst / 1000,
                relayFirst / 1000);
  };
  measure(0);
  measure(clients - 2);
  {
    double relayMs = 0, hubMs = 0;
    int relayDone, hubDone;
    {
      Relay r;
      relayDone = burst(false, r.port(), clients, &relayMs);
    }
    {
      auto hub = rt::TcpHubServer::start(0, "");
      hubDone = burst(true, hub->port(), clients, &hubMs);
    }
    std::printf("burst of %d connects: hub greeted %d in %.0f ms, relay %d in %.0f ms\n", clients, hubDone, hubMs,
                relayDone, relayMs);
  }
  {
    auto hub = rt::TcpHubServer::start(0, "");
    Client c;
    c.open(hub->port());
    hello(c, "rooms");
    const double cpu0 = cpuSeconds();
    auto t0 = Clock::now();
    int answered = 0, refused = 0;
    // Sent in windows of 500 so neither side's buffer fills.
    for (int sent = 0; sent < rooms;) {
      const int n = std::min(500, rooms - sent);
      std::string batch;
      for (int i = 0; i < n; ++i) batch += json{{"op", "createRoom"}, {"rid", sent + i + 2}}.dump() + "\n";
      batch.pop_back();
      c.send(batch);
      for (int i = 0; i < n; ++i) {
        json r = c.frame();
        if (r.empty()) break;
        ++answered;
        if (!r.value("ok", false)) ++refused;
      }
      sent += n;
    }
    std::size_t held = 0;
    hub->withCore([&](rt::HubCore& core) { held = core.roomCount(); });
    std::printf("%d createRoom from one client: %d answered (%d refused) in %.0f ms, %.2f s CPU, rooms held %zu\n",
                rooms, answered, refused, usSince(t0) / 1000, cpuSeconds() - cpu0, held);
    c.close();
  }
  pickup(300);
  int acked = 0, refusedTurns = 0, restarts = 0;
  const int lost = faultRun(faultTurns, &acked, &refusedTurns, &restarts);
  std::printf("fault run: %d turns, %d acknowledged, %d refused on injected write faults, %d hub restarts; "
              "acknowledged turns lost: %d\n",
              faultTurns, acked, refusedTurns, restarts, lost);
  int killLost = 0;
  if (!hubExe.empty()) {
    int killAcked = 0, kills = 0;
    killLost = killRun(hubExe, faultTurns, &killAcked, &kills);
    std::printf("kill run: %d turns, %d acknowledged, the hub program killed (SIGKILL) %d times; "
                "acknowledged turns lost: %d\n",
                faultTurns, killAcked, kills, killLost);
  }
  return lost == 0 && killLost == 0 ? 0 : 1;
}
