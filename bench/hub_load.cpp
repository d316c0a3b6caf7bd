// Load and fault runs of the game network's hub on 127.0.0.1, side by side
// with a bare relay of its own (one poll thread, TCP_NODELAY, backlog 1024)
// that forwards "ID TEXT" lines to the connection that said "I ID". Prints
// each figure and its ratio to the relay. Run by scripts/hub-load.sh.
//
//   hub_load --hub-exe PATH [--clients N] [--rounds N] [--rooms N] [--turns N]
//            [--matches N,N] [--fault-turns N] [--load-only]
// The hub measured is the program itself (tazzerin --hub) on a database file
// of its own, as a player meets it; its CPU is read from /proc. The kill run
// (the hub program killed with SIGKILL at random moments of a stream of
// turns) and the fault run follow unless --load-only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>
#include <time.h>

#include <csignal>
#include <fstream>
#include <sstream>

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

#include "platform/desktop.h"
#include "platform/backends/headless.h"
#include "platform/core/main_loop.h"
#include "platform/core/runtime.h"
#include "platform/core/storage.h"
#include "platform/standins/game_network.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Fractions of a microsecond are kept; callers that want milliseconds divide by 1000.
double usSince(Clock::time_point t) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

// Turns off Nagle's algorithm, which could hold a short line back until the one before it is
// acknowledged. Both the relay's accepted sockets and the blocking clients call it, so that delay
// stays out of the round trips.
void noDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Port 0 asks the kernel for a free port, which the caller then has to read back with getsockname.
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
  // Binds and listens before the thread starts, so once the constructor returns port() is valid
  // and a client may connect at once; the connection waits in the backlog until run() accepts it.
  Relay() {
    lfd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(lfd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loop(0);
    ::bind(lfd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd_, 1024);
    // The bind was to port 0, so the port really given is known only from here on.
    socklen_t len = sizeof a;
    getsockname(lfd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Non-blocking, so that the accept loop in run() ends when the backlog is drained instead of
    // holding up the thread that also forwards.
    fcntl(lfd_, F_SETFL, O_NONBLOCK);
    // Started in the constructor's body and as its last step: run() uses lfd_, conns_ and byId_,
    // and the two maps are declared after thread_.
    thread_ = std::thread([this] { run(); });
  }
  // run() sees stop_ after at most one poll timeout of 100 ms. The join has to come before the
  // closes, because the thread uses conns_ and lfd_ without a lock.
  ~Relay() {
    stop_ = true;
    thread_.join();
    for (auto& [fd, c] : conns_) ::close(fd);
    ::close(lfd_);
  }
  int port() const { return port_; }
  // CPU time of the relay's thread, in seconds.
  double cpu() {
    // Reads the CPU clock of that one thread, because the clients run in the same process and a
    // process-wide figure would count them too. Gives 0 when the clock can't be read.
    clockid_t id;
    timespec t{};
    if (pthread_getcpuclockid(thread_.native_handle(), &id) != 0 || clock_gettime(id, &t) != 0) return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  }

 private:
  // in keeps the bytes of a line that has not ended yet; id stays empty until the connection sends
  // its "I ID" line.
  struct Conn {
    std::string id, in;
  };
  void run() {
    std::vector<pollfd> fds;
    while (!stop_) {
      // The list is rebuilt on each pass with the listener at index 0. Connections accepted in
      // this pass are not in it yet; they are polled from the next pass on.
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
        // Everything past index 0 was taken from conns_, and run() erases nothing from that map,
        // so the lookup hits.
        auto it = conns_.find(fds[i].fd);
        char buf[16384];
        ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        if (n <= 0) continue;
        Conn& c = it->second;
        c.in.append(buf, size_t(n));
        size_t nl;
        // One recv can bring several lines or a part of one: each whole line is handled here and
        // the rest stays in c.in for the next recv.
        while ((nl = c.in.find('\n')) != std::string::npos) {
          // The newline stays on the line, so a message is forwarded exactly as it came, with the
          // ID in front: "B ping" reaches B as "B ping".
          std::string line = c.in.substr(0, nl + 1);
          c.in.erase(0, nl + 1);
          const size_t sp = line.find(' ');
          if (line.rfind("I ", 0) == 0) {
            c.id = line.substr(2, line.size() - 3);
            byId_[c.id] = fds[i].fd;
            // The answer goes out after the ID is in byId_, so a client that has read it can be
            // addressed by the others.
            const std::string hi = "hi\n";
            ::send(fds[i].fd, hi.data(), hi.size(), MSG_NOSIGNAL);
          } else if (sp != std::string::npos) {
            // A line for an ID nobody has claimed is dropped without an answer, so both ends must
            // have signed in before the first message.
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
  // Touched by the relay's thread alone until the destructor has joined it, hence no mutex; the
  // same goes for byId_.
  std::unordered_map<int, Conn> conns_;
  std::unordered_map<std::string, int> byId_;
};

// ------------------------------------------------------------ a client

struct Client {
  // A blocking socket plus the bytes read past the last line handed out. There is no destructor
  // that closes it: whoever opens a client calls close().
  int fd = -1;
  std::string in;
  bool open(int port) {
    // Overwrites fd without closing it, so a client that reconnects calls close() first. A failed
    // connect leaves the socket in fd; the probe loops therefore close the client whether or not
    // open() worked.
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loop(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    noDelay(fd);
    return true;
  }
  void send(const std::string& line) {
    std::string s = line + "\n";
    size_t off = 0;
    // send may take only part of the line, so the rest is offered again. An error ends the loop
    // silently and shows up later, when no reply comes.
    while (off < s.size()) {
      ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += size_t(n);
    }
  }
  // The next line, or "" after ms.
  std::string line(int ms = 5000) {
    // One deadline for the whole call: bytes that arrive without completing a line do not extend
    // the wait.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      // The buffer is searched before the socket is polled, since an earlier recv may have brought
      // more than one line and poll does not report bytes already read.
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
    // Parsing with exceptions off gives a discarded value for bad text, which is not an object
    // either. Callers can thus use value() with a default on any result, where a non-object would
    // throw.
    std::string l = line(ms);
    json j = l.empty() ? json::object() : json::parse(l, nullptr, false);
    return j.is_object() ? j : json::object();
  }
  // Setting fd to -1 makes a second call harmless, as well as a call on a client that was never
  // opened.
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Derived from the ID alone, so a player who reconnects after a hub restart presents the same
// secret as before.
std::string secretOf(const std::string& id) { return "load-secret-of-" + id + "-0000"; }

// Waits for one frame before returning, so that the sign-in's reply is not taken for the reply to
// the next request. It uses rid 1; the requests that follow start at 2 or higher.
json hello(Client& c, const std::string& id) {
  c.send(json{{"op", "hello"}, {"id", id}, {"alias", id}, {"secret", secretOf(id)}, {"rid", 1}}.dump());
  return c.frame();
}

// Opens n idle clients (signed in on the hub, named on the relay).
std::vector<Client> crowd(int port, int n, bool hub) {
  // A negative n gives an empty vector. After a failed open the remaining clients keep fd -1,
  // which close() skips.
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
  // Captures room by reference, because the hub fills it in only further down, after createRoom
  // has answered.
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
    // Both names are sent and both answers read before anything is forwarded, since the relay
    // would drop a message for a name it does not know yet.
    a.send("I A");
    b.send("I B");
    a.line();
    b.line();
  }
  // The first message after the join.
  auto t0 = Clock::now();
  // Timed one way only, from a to b, and reported apart from the mean.
  msgA("first");
  skipTo(b);
  *firstUs = usSince(t0);
  // The clock starts again here, so the first message does not weigh on the mean.
  t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    msgA("ping");
    skipTo(b);
    msgB("pong");
    skipTo(a);
  }
  // Each round is a ping and a pong, so the figure covers both ways: 2000 rounds in 100 ms come to
  // 50 us.
  const double us = usSince(t0) / rounds;
  a.close();
  b.close();
  for (auto& c : idle) c.close();
  return us;
}

// Opens n connections at once, then says hello on each: how many are greeted.
int burst(bool hub, int port, int n, double* ms) {
  // The clock runs from before the first socket is made until the last client is greeted or 20
  // seconds are up, so it covers connect, hello and answer together.
  auto t0 = Clock::now();
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) {
    // Non-blocking, so connect returns without waiting for the server and all n connections can be
    // under way together.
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
    // Each client goes through two states. Until its hello is sent it is polled for POLLOUT, which
    // comes once it is connected; then for POLLIN, until a line is in. Greeted clients drop out of
    // the list.
    std::vector<pollfd> ps;
    for (size_t i = 0; i < fds.size(); ++i)
      if (!greeted[i]) ps.push_back({fds[i], short(sent[i] ? POLLIN : POLLOUT), 0});
    if (::poll(ps.data(), ps.size(), 200) <= 0) continue;
    for (auto& p : ps) {
      // Positions in ps differ from those in fds as soon as one client has been greeted, so the
      // client's index is looked up by its descriptor.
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
        // One whole line counts as the greeting; what it says is not looked at.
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

// Acknowledged turns that a restart lost, over `turns` turns of 8 matches
// with write faults injected (1 in 7) and the hub stopped and started again
// on its file every 40 turns.
// The hub program as a child on `port` and `file`, its output thrown away.
pid_t spawnHub(const std::string& exe, int port, const std::string& file) {
  // The child replaces itself with the program. If execl returns, it has failed, and _exit ends
  // the child with 127 without flushing the stdio buffers it copied from the parent.
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(exe.c_str(), exe.c_str(), "--hub", "--hub-port", std::to_string(port).c_str(), "--hub-file",
            file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// The hub program as a child, killed with SIGKILL mid-run and started again.
pid_t startHubChild(const std::string& exe, int port, const std::string& file) {
  // Tries to connect up to 500 times, 10 ms apart, so for about 5 seconds. The pid comes back
  // either way, which lets the caller kill and reap the child.
  const pid_t pid = spawnHub(exe, port, file);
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

// Two players trade numbered turns in one match, each storing "turn N" as the match's data, so the
// stored text alone tells how far the hub got. Returns by how many turns the file is behind the
// last acknowledged one, 0 if it is not behind.
int killRun(const std::string& exe, int turns, int* acked, int* kills) {
  const auto dir = std::filesystem::temp_directory_path() / ("tz_hub_kills_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "matches.json").string();
  int port = 0;
  {
    // Takes a free port and gives it back at the end of the block, so that the child can bind it.
    // Every restart uses the same number.
    auto probe = rt::TcpHubServer::start(0, "");
    port = probe->port();
  }
  pid_t hub = startHubChild(exe, port, file);
  Client a, b;
  auto connect = [&] {
    // After a kill the old sockets lead nowhere, so both players reconnect and sign in again under
    // the same IDs.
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
  // The fixed seed makes the choice of turns and the delays before the kills the same on each run;
  // where in the hub's work a kill lands still varies.
  std::mt19937 rng(3);
  for (int t = 0; t < turns; ++t) {
    // Even turns are played by a, which passes to index 1; odd ones by b, which passes to index 0.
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
      // An answer sent before the kill can still be waiting in the socket's buffer, and a turn
      // acknowledged that way counts like any other. A short wait will do, since the hub is
      // already dead.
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
      // A turn can be stored without its answer having arrived, so the count goes on from what the
      // hub holds: "turn 41" makes the next one 42, and a match without such data starts at 0.
      turn = data.rfind("turn ", 0) == 0 ? std::stoi(data.substr(5)) + 1 : 0;
      continue;
    }
    json r = who.frame();
    // A turn that is not acknowledged leaves turn as it is, so the same player offers the same
    // turn again in the next round.
    if (r.value("ok", false)) {
      lastAcked = turn;
      ++turn;
      ++*acked;
    }
  }
  ::kill(hub, SIGKILL);
  ::waitpid(hub, nullptr, 0);
  // The hub is dead by now, so this reads only what had reached the file.
  rt::HubCore after(file);
  const std::string kept = after.matchesJson()["matches"][id].value("data", "");
  const int keptTurn = kept.rfind("turn ", 0) == 0 ? std::stoi(kept.substr(5)) : -1;
  a.close();
  b.close();
  std::filesystem::remove_all(dir);
  // A stored turn without an acknowledgement may put the file ahead, which is no loss. With 7
  // acknowledged last, 8 in the file gives 0 and 5 gives 2.
  return keptTurn >= lastAcked ? 0 : lastAcked - keptTurn;
}

// The hub runs in this process, so that its writer can be replaced. Turns go round 8 matches; at
// the end each match's stored data must be exactly its last acknowledged turn. Returns the number
// of matches where it is not, so at most 8.
int faultRun(int turns, int* acked, int* refused, int* restarts) {
  const auto dir = std::filesystem::temp_directory_path() / ("tz_hub_faults_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "matches.json").string();
  std::mt19937 rng(7);
  auto server = rt::TcpHubServer::start(0, file);
  int port = server->port();
  // The writer belongs to one core, and a restarted server has a new core, so this has to be
  // called again after every start.
  auto inject = [&] {
    server->withCore([&](rt::HubCore& c) {
      // Seeded from rng, so each restart gets faults at other places, yet a whole run draws the
      // same seeds each time. The shared pointer lets copies of the writer draw from one
      // generator, and keeps it alive after inject returns.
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
    // An injected fault can refuse the creation too, so it is asked again until the match exists;
    // the turns below need all 8 IDs.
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
    // Match 0 gets turns 0, 8, 16 and so on; 2000 turns give each match 250 tries.
    const int m = t % kMatches;
    Client& who = turn[size_t(m)] % 2 == 0 ? a : b;
    const int next = turn[size_t(m)] % 2 == 0 ? 1 : 0;
    who.send(json{{"op", "tb.endTurn"}, {"matchID", ids[size_t(m)]}, {"next", {next}},
                  {"data", "turn " + std::to_string(turn[size_t(m)])}, {"rid", ++rid}}
                 .dump());
    json r = who.frame();
    // A refused turn does not move the match on: its number is offered again when the match comes
    // round, 8 turns later.
    if (r.value("ok", false)) {
      lastAcked[size_t(m)] = turn[size_t(m)];
      ++turn[size_t(m)];
      ++*acked;
    } else {
      ++*refused;
    }
    // True at t = 39, 79 and so on, so 2000 turns bring 50 restarts.
    if (t % 40 == 39) {
      // The hub goes away and a new one starts on the same file.
      server->stop();
      // The old server has to be gone before a new one binds the same port and reads the same
      // file.
      server.reset();
      // start() can come back empty while the port is not free yet, so it is tried up to 50 times,
      // 20 ms apart, for about a second.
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
    // Equality is demanded here, unlike in killRun: with 12 acknowledged last, a file that holds
    // turn 13 counts against the match as much as one that holds 11. A match with no acknowledged
    // turn must have no data.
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
  // Counted after the base class's wait returns. The counter is atomic because the sender thread
  // in pickup reads it while the loop runs.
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
  // The pointer is taken before ownership moves into the runtime, and is good only as long as r
  // lives.
  CountingBackend* backend = backendOwned.get();
  rt::Runtime r(cfg, rt::desktopParts(std::move(backendOwned)));
  auto link = std::make_shared<rt::TcpLink>(hub->port());
  rt::NetClient game(r, link, "G", "Game", secretOf("G"));
  bool in = false;
  game.login([&](const rt::ServiceEvent& e) { in = !e.isError; });
  // The main loop does not run during the setup, so the runtime is moved on by hand, 5 ms a step.
  // The real 2 ms sleep gives the hub and the socket time to answer; after 500 steps it gives up.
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
    // The text is the sender's steady clock reading as a tick count. Sender and listener are in
    // one process and share that clock, so the difference is the time the message took.
    const auto sent = Clock::time_point(Clock::duration(std::stoll(e.data["text"].get<std::string>())));
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  });
  std::atomic<int64_t> idleWaits{0};
  // The sending needs a thread of its own, since loop.run() keeps this one until loop.stop() is
  // called.
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < messages; ++i) {
      s.send(json{{"op", "msg"}, {"roomID", room}, {"to", {"G"}},
                  {"text", std::to_string(Clock::now().time_since_epoch().count())}}
                 .dump());
      // The gap spaces the messages out, so that they do not all arrive as one batch.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Then two idle seconds on the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Only the difference over the two idle seconds is used, so waits ended by messages are left
    // out. It is halved when printed: 10 waits make 5.0 wakes a second.
    const int64_t before = backend->waits.load();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    idleWaits = backend->waits.load() - before;
    loop.stop();
  });
  loop.run();
  // Joined before idleWaits is read, and before the locals the thread refers to go away.
  sender.join();
  std::sort(us.begin(), us.end());
  // With 300 samples the median is the one at index 150 and the 99th percentile the one at index
  // 297; without samples both are 0.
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


// ------------------------------------------------------ the hub program

// A free port on 127.0.0.1 (taken and let go).
int freePort() {
  auto probe = rt::TcpHubServer::start(0, "");
  return probe ? probe->port() : 0;
}

// The hub as a player meets it: the program, on a database file of its own.
struct HubProgram {
  // Owns the child process: -1 means none, and the destructor stops it. The runs in main keep each
  // one in a block of its own, so a hub has ended before the next is measured.
  pid_t pid = -1;
  int port = 0;
  std::string exe, file;
  bool start(const std::string& program, const std::string& hubFile) {
    exe = program;
    file = hubFile;
    port = freePort();
    pid = spawnHub(exe, port, file);
    // Up when it answers (an old file of many matches takes a while to read).
    for (int i = 0; i < 6000; ++i) {
      // Up to 6000 tries, 10 ms apart, make at least a minute.
      Client probe;
      const bool up = probe.open(port);
      probe.close();
      if (up) return true;
      if (::waitpid(pid, nullptr, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Its CPU time so far, every thread's, in seconds (the scheduler's count, in ns).
  double cpu() const {
    // Adds up the first number of each thread's schedstat. A thread that ends while the folder is
    // read is skipped, and an unreadable folder gives 0. The sum covers the threads alive at the
    // call.
    double ns = 0;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      std::ifstream in(t.path() / "schedstat");
      double n = 0;
      if (in >> n) ns += n;
    }
    return ns / 1e9;
  }
  // Waits for the exit after SIGTERM, so the process is gone on return; pid then goes back to -1,
  // which makes the destructor's second call do nothing.
  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~HubProgram() { stop(); }
};

// A folder of the run's own.
std::string runDir(const std::string& name) {
  // All runs of one process share a parent folder named by its pid, which main removes as a whole
  // after the last of them.
  const auto dir = std::filesystem::temp_directory_path() / ("tz_hub_load_" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// An old hub file holding `players` bound players ("p-N") and `matches`
// open matches among them, for the hub to start on.
void writeHubFile(const std::string& path, int players, int matches) {
  std::ofstream out(path);
  // The matches are M1 to M<matches>, so the next free number is one higher: 9995 matches give
  // nextMatch 9996.
  out << "{\"hub\":\"Hload\",\"nextMatch\":" << matches + 1 << ",\"matches\":{";
  for (int m = 0; m < matches; ++m) {
    // Spreads the seats over the players: with 6000 of them, match 1000 gets p-1000 and p-1001.
    // The two never coincide then, since b minus a is 6m + 1, which is no multiple of 6. The max
    // avoids a division by zero.
    const int a = m % std::max(1, players), b = (m * 7 + 1) % std::max(1, players);
    out << (m ? "," : "") << "\"M" << m + 1 << "\":{\"seats\":[{\"playerID\":\"p-" << a
        << "\",\"status\":\"active\",\"played\":true},{\"playerID\":\"p-" << b
        << "\",\"status\":\"active\",\"played\":false}],\"current\":1,\"status\":\"open\",\"data\":\"kept turn "
        << m << "\"}";
  }
  out << "},\"players\":{";
  // Filler of fixed length, the same for each player. The runs that start on such a file sign in
  // under other IDs than p-N.
  const std::string salt(32, 'a'), hash(64, 'b');
  for (int p = 0; p < players; ++p)
    out << (p ? "," : "") << "\"p-" << p << "\":{\"alias\":\"Player " << p << "\",\"salt\":\"" << salt
        << "\",\"hash\":\"" << hash << "\"}";
  out << "}}";
}

// In milliseconds, although spread() takes its samples in microseconds.
struct Spread {
  double median = 0, p99 = 0, max = 0;
};
// Takes the samples by value, because it sorts them. For 400 samples the median is at index 200
// and the 99th percentile at index 396; no samples give all zeros.
Spread spread(std::vector<double> us) {
  Spread s;
  if (us.empty()) return s;
  std::sort(us.begin(), us.end());
  s.median = us[us.size() / 2] / 1000;
  s.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)] / 1000;
  s.max = us.back() / 1000;
  return s;
}

// ------------------------------------------------- every client sending

struct Sending {
  // messages counts the lines received by all clients together; cpu is in seconds, while wallMs is
  // in milliseconds.
  long messages = 0;
  double wallMs = 0, cpu = 0;
};

// Reads what the clients are sent until `done` says so or `limit` has
// passed, handing each whole line to `onLine` with its client's index.
template <class Done, class OnLine>
void readLines(std::vector<Client>& cs, std::chrono::seconds limit, Done done, OnLine onLine) {
  // done and the limit are checked between polls, so an idle wait can overrun the limit by up to
  // half a second. onLine may send on the clients, but must not add or remove any, because ps is
  // sized once.
  std::vector<pollfd> ps(cs.size());
  const auto until = Clock::now() + limit;
  while (!done() && Clock::now() < until) {
    for (size_t i = 0; i < cs.size(); ++i) ps[i] = {cs[i].fd, POLLIN, 0};
    if (::poll(ps.data(), ps.size(), 500) <= 0) continue;
    for (size_t i = 0; i < cs.size(); ++i) {
      if (!(ps[i].revents & POLLIN)) continue;
      char buf[16384];
      const ssize_t n = ::recv(cs[i].fd, buf, sizeof buf, 0);
      if (n <= 0) continue;
      cs[i].in.append(buf, size_t(n));
      size_t nl;
      while ((nl = cs[i].in.find('\n')) != std::string::npos) {
        const std::string line = cs[i].in.substr(0, nl);
        // Taken out of the buffer before onLine is called, so the callback finds the client's
        // buffer already past this line.
        cs[i].in.erase(0, nl + 1);
        onLine(i, line);
      }
    }
  }
}

// `clients` clients in pairs, every pair trading `rounds` messages each way
// at once (one in flight per pair): messages delivered, wall time and the
// server's CPU. The hub's pairs share a room by invitation.
Sending allSending(bool hub, int port, int clients, int rounds, const std::function<double()>& serverCpu) {
  // An odd client is left out: 1001 clients make 500 pairs. Pair p is clients 2p and 2p + 1, which
  // is why a client's room is found at its index halved.
  const int pairs = clients / 2;
  std::vector<Client> cs(static_cast<size_t>(pairs * 2));
  std::vector<std::string> room(static_cast<size_t>(pairs));
  auto idOf = [](int i) { return "c-" + std::to_string(i); };
  for (int i = 0; i < pairs * 2; ++i) {
    cs[size_t(i)].open(port);
    if (hub) hello(cs[size_t(i)], idOf(i));
    else {
      cs[size_t(i)].send("I " + idOf(i));
      cs[size_t(i)].line();
    }
  }
  if (hub)
    for (int p = 0; p < pairs; ++p) {
      Client& a = cs[size_t(2 * p)];
      Client& b = cs[size_t(2 * p + 1)];
      a.send(json{{"op", "createRoom"}, {"invite", {idOf(2 * p + 1)}}, {"rid", 2}}.dump());
      room[size_t(p)] = a.frame().value("roomID", "");
      b.line();  // the invitation
      b.send(json{{"op", "joinRoom"}, {"roomID", room[size_t(p)]}, {"rid", 2}}.dump());
      b.line();
    }
  auto sendTo = [&](int from, int to, int n) {
    const std::string text = "m" + std::to_string(n);
    if (hub) cs[size_t(from)].send(json{{"op", "msg"}, {"roomID", room[size_t(from / 2)]}, {"to", {idOf(to)}}, {"text", text}}.dump());
    else cs[size_t(from)].send(idOf(to) + " " + text);
  };
  std::vector<int> got(cs.size(), 0);
  // Read after the sign-ins and joins, so that neither CPU nor wall time includes them.
  const double cpu0 = serverCpu();
  const auto t0 = Clock::now();
  // One opening message per pair; from here on each message received sets off the next, which
  // keeps one in flight.
  for (int p = 0; p < pairs; ++p) sendTo(2 * p, 2 * p + 1, 0);
  Sending r;
  const long want = long(pairs) * 2 * rounds;
  readLines(cs, std::chrono::seconds(120), [&] { return r.messages >= want; },
            [&](size_t i, const std::string&) {
              ++r.messages;
              // Flipping the lowest bit gives the partner: 4 and 5 map to each other.
              const int me = int(i), other = me ^ 1;
              // Stops a pair after 2 * rounds messages. With 2 rounds the received totals run 1,
              // 2, 3, 4: the first three each trigger a send, which with the opening message makes
              // 4, two each way.
              if (++got[i] + got[size_t(other)] < 2 * rounds) sendTo(me, other, got[i]);
            });
  r.wallMs = usSince(t0) / 1000;
  r.cpu = serverCpu() - cpu0;
  for (auto& c : cs) c.close();
  return r;
}

// ------------------------------------------------- createRoom successes

struct Rooms {
  int asked = 0, made = 0;
  double wallMs = 0, cpu = 0;
};

// `total` createRoom from `clients` players at once, each room left again
// at once, so every one can succeed: how many did, in what time and CPU.
Rooms createRooms(int port, int clients, int total, const std::function<double()>& serverCpu) {
  std::vector<Client> cs(static_cast<size_t>(clients));
  for (int i = 0; i < clients; ++i) {
    cs[size_t(i)].open(port);
    hello(cs[size_t(i)], "r-" + std::to_string(i));
  }
  Rooms r;
  std::vector<int> rid(cs.size(), 100);
  // Each client has one createRoom outstanding at a time, and rid[i] is the number of the one it
  // waits for. Returns false once the total has been asked.
  auto ask = [&](size_t i) {
    if (r.asked >= total) return false;
    ++r.asked;
    cs[i].send(json{{"op", "createRoom"}, {"rid", ++rid[i]}}.dump());
    return true;
  };
  const double cpu0 = serverCpu();
  const auto t0 = Clock::now();
  int busy = 0;
  // busy counts the clients still waiting for an answer; with fewer requests than clients, only
  // that many start.
  for (size_t i = 0; i < cs.size(); ++i) busy += ask(i) ? 1 : 0;
  readLines(cs, std::chrono::seconds(300), [&] { return busy == 0; },
            [&](size_t i, const std::string& line) {
              const json f = json::parse(line, nullptr, false);
              if (!f.is_object() || !f.contains("re") || f["re"] != rid[i]) return;  // events, leave replies
              if (f.value("ok", false) && f.contains("roomID")) {
                ++r.made;
                // Sent on the same connection ahead of the next createRoom, so the hub receives
                // the leave first. It carries no rid, so its reply is not mistaken for an answer
                // to createRoom.
                cs[i].send(json{{"op", "leaveRoom"}, {"roomID", f["roomID"]}}.dump());
              }
              // A refused request also moves on to the next one, so made can end below asked, and
              // the run still finishes.
              if (!ask(i)) --busy;
            });
  r.wallMs = usSince(t0) / 1000;
  r.cpu = serverCpu() - cpu0;
  for (auto& c : cs) c.close();
  return r;
}

// --------------------------------------------------- many kept matches

// With the hub holding `kept` matches: a stream of turns of one pair, and
// meanwhile another player's requests (its matches list, the players), a
// new match and new players' hellos; each timed as its client sees it.
void keptMatchesRun(const std::string& exe, int kept, int turns) {
  const std::string dir = runDir("kept-" + std::to_string(kept));
  const std::string file = dir + "/matches.json";
  // The pair's own matches below make it `kept` (the cap is 50,000).
  writeHubFile(file, 6000, std::max(0, kept - 5));
  HubProgram hub;
  const auto s0 = Clock::now();
  if (!hub.start(exe, file)) {
    std::printf("kept %d matches: the hub did not start\n", kept);
    return;
  }
  // Covers the launch of the program and its reading of the file, up to the first accepted
  // connection.
  const double startMs = usSince(s0) / 1000;
  Client a, b, other;
  a.open(hub.port);
  b.open(hub.port);
  other.open(hub.port);
  hello(a, "TA");
  hello(b, "TB");
  hello(other, "TO");
  std::vector<double> createUs;
  std::string id;
  for (int i = 0; i < 5; ++i) {
    const auto t = Clock::now();
    a.send(json{{"op", "tb.create"}, {"invite", "TB"}, {"rid", 10 + i}}.dump());
    // Waits up to 30 seconds instead of the usual 5, so that a slow answer is measured rather than
    // cut off.
    json r = a.frame(30000);
    createUs.push_back(usSince(t));
    // Ends up as the last match that was made; all the turns below go to it.
    if (r.value("ok", false)) id = r["matchID"];
  }
  // The other player asks all the while the turns go on.
  std::atomic<bool> done{false};
  std::vector<double> otherUs;
  // Only this thread uses the client other and otherUs until it is joined, so neither needs a
  // lock.
  std::thread asker([&] {
    int rid = 100;
    while (!done) {
      const auto t = Clock::now();
      // The braces are evaluated from left to right, so rid is tested before it is raised: 100
      // asks for "players" with rid 101, then 101 asks for "tb.list" with rid 102, and so on in
      // turn.
      other.send(json{{"op", rid % 2 ? "tb.list" : "players"}, {"rid", ++rid}}.dump());
      if (other.frame(30000).empty()) break;
      otherUs.push_back(usSince(t));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<double> turnUs;
  for (int t = 0; t < turns; ++t) {
    Client& who = t % 2 == 0 ? a : b;
    const auto t0 = Clock::now();
    who.send(json{{"op", "tb.endTurn"}, {"matchID", id}, {"next", {t % 2 == 0 ? 1 : 0}},
                  {"data", "turn " + std::to_string(t)}, {"rid", 1000 + t}}
                 .dump());
    // The first turn refused or left unanswered ends the stream; the number of turns printed shows
    // how many were measured.
    if (!who.frame(30000).value("ok", false)) break;
    turnUs.push_back(usSince(t0));
  }
  done = true;
  asker.join();
  std::vector<double> helloUs;
  for (int i = 0; i < 50; ++i) {
    Client c;
    c.open(hub.port);
    // Started after the connect, so the hello alone is timed. Each round uses a new ID, which the
    // hub has not met before.
    const auto t = Clock::now();
    hello(c, "new-" + std::to_string(i));
    helloUs.push_back(usSince(t));
    c.close();
  }
  const Spread turn = spread(turnUs), ask = spread(otherUs), create = spread(createUs), hi = spread(helloUs);
  std::printf("kept %d matches, 6000 players (start %.0f ms): a turn median %.3f ms, 99th %.3f, max %.3f (%zu turns); "
              "another player's request meanwhile median %.3f ms, 99th %.3f, max %.3f (%zu); "
              "a new match median %.3f ms; a new player's hello median %.3f ms, 99th %.3f\n",
              kept, startMs, turn.median, turn.p99, turn.max, turnUs.size(), ask.median, ask.p99, ask.max,
              otherUs.size(), create.median, hi.median, hi.p99);
  a.close();
  b.close();
  other.close();
}

}  // namespace

// Runs the load measurements first, then the pickup, fault and kill runs. Exits with 2 when the
// hub program is not given or one of the first measurements can't start it, with 1 when the fault
// or the kill run lost something acknowledged, and otherwise with 0.
int main(int argc, char** argv) {
  int clients = 1000, rounds = 2000, rooms = 50000, faultTurns = 2000, turns = 400;
  bool loadOnly = false;
  std::vector<int> keptRuns = {10000, 50000};
  std::string hubExe;
  for (int i = 1; i < argc; ++i) {
    const std::string f = argv[i];
    // Tested before the rest because it takes no value; the other flags use up the argument after
    // them, and a last flag without one ends the parsing.
    if (f == "--load-only") {
      loadOnly = true;
      continue;
    }
    if (i + 1 >= argc) break;
    const std::string v = argv[++i];
    if (f == "--clients") clients = std::atoi(v.c_str());
    else if (f == "--rounds") rounds = std::atoi(v.c_str());
    else if (f == "--rooms") rooms = std::atoi(v.c_str());
    else if (f == "--fault-turns") faultTurns = std::atoi(v.c_str());
    else if (f == "--turns") turns = std::atoi(v.c_str());
    else if (f == "--hub-exe") hubExe = v;
    else if (f == "--matches") {
      // The list replaces the default one. Entries that don't parse to a positive number are
      // dropped, so "10000,x" leaves 10000, and "0" skips these runs.
      keptRuns.clear();
      std::stringstream ss(v);
      for (std::string n; std::getline(ss, n, ',');)
        if (std::atoi(n.c_str()) > 0) keptRuns.push_back(std::atoi(n.c_str()));
    }
  }
  if (hubExe.empty()) {
    std::fprintf(stderr, "hub_load: --hub-exe PATH (the tazzerin program) is needed: the hub measured is the program\n");
    return 2;
  }
  // With the relay in this process, both ends of each connection take a descriptor here. 1000
  // clients ask for 4064, capped at the hard limit. It is done before the first hub is spawned,
  // since a child inherits the limit.
  rlimit nofile{};
  getrlimit(RLIMIT_NOFILE, &nofile);
  if (nofile.rlim_cur < rlim_t(4 * clients + 64)) {
    nofile.rlim_cur = std::min<rlim_t>(nofile.rlim_max, rlim_t(4 * clients + 64));
    setrlimit(RLIMIT_NOFILE, &nofile);
  }
  std::printf("hub load, 127.0.0.1: the hub program (%s) on a database of its own, the relay in this process\n",
              hubExe.c_str());
  {
    double relayFirst = 0, hubFirst = 0, relay = 0, hubUs = 0;
    {
      // In a block of its own, so the relay's thread has ended before the hub's turn comes.
      Relay r;
      relay = roundTrip(false, r.port(), 0, rounds, &relayFirst);
    }
    {
      HubProgram hub;
      if (!hub.start(hubExe, runDir("pair") + "/matches.json")) return 2;
      hubUs = roundTrip(true, hub.port, 0, rounds, &hubFirst);
    }
    std::printf("round trip, 2 clients: hub %7.1f us, relay %7.1f us, ratio %.2fx\n", hubUs, relay, hubUs / relay);
    std::printf("first message after a join: hub %.3f ms, relay %.3f ms\n", hubFirst / 1000, relayFirst / 1000);
  }
  {
    // With the defaults this is 100 each way, so 500 pairs deliver 100,000 messages.
    const int perPair = std::max(1, rounds / 20);
    Sending relay, hubRun;
    {
      Relay r;
      relay = allSending(false, r.port(), clients, perPair, [&] { return r.cpu(); });
    }
    {
      HubProgram hub;
      if (!hub.start(hubExe, runDir("sending") + "/matches.json")) return 2;
      hubRun = allSending(true, hub.port, clients, perPair, [&] { return hub.cpu(); });
    }
    // Seconds of CPU become microseconds per message: 0.5 s over 100,000 messages is 5 us. The max
    // avoids a division by zero when nothing was delivered.
    const double relayPer = relay.cpu / double(std::max(1L, relay.messages)) * 1e6;
    const double hubPer = hubRun.cpu / double(std::max(1L, hubRun.messages)) * 1e6;
    std::printf("%d clients all sending (%d pairs, %d each way): hub %ld messages in %.0f ms, %.2f us CPU each; "
                "relay %ld in %.0f ms, %.2f us CPU each; CPU per message ratio %.2fx\n",
                clients, clients / 2, perPair, hubRun.messages, hubRun.wallMs, hubPer, relay.messages, relay.wallMs,
                relayPer, hubPer / relayPer);
  }
  {
    double relayMs = 0;
    int relayDone = 0;
    {
      Relay r;
      relayDone = burst(false, r.port(), clients, &relayMs);
    }
    std::printf("burst of %d connects: relay greeted %d in %.0f ms\n", clients, relayDone, relayMs);
    struct Held {
      int players, matches;
    };
    // Once on a hub without a file to read, once on one that starts with 6000 players and 10,000
    // matches, to show what held data costs a sign-in.
    for (const Held h : {Held{0, 0}, Held{6000, 10000}}) {
      const std::string file = runDir("burst-" + std::to_string(h.players)) + "/matches.json";
      if (h.players) writeHubFile(file, h.players, h.matches);
      HubProgram hub;
      if (!hub.start(hubExe, file)) return 2;
      double hubMs = 0;
      const int hubDone = burst(true, hub.port, clients, &hubMs);
      std::printf("burst of %d connects, the hub holding %d players and %d matches: greeted %d in %.0f ms, "
                  "%.1fx the relay\n",
                  clients, h.players, h.matches, hubDone, hubMs, hubMs / relayMs);
    }
  }
  {
    HubProgram hub;
    if (!hub.start(hubExe, runDir("rooms") + "/matches.json")) return 2;
    const Rooms r = createRooms(hub.port, 100, rooms, [&] { return hub.cpu(); });
    std::printf("%d createRoom from 100 players at once, each room left again: %d made, in %.0f ms, %.2f s hub CPU "
                "(%.1f us each)\n",
                r.asked, r.made, r.wallMs, r.cpu, r.cpu / std::max(1, r.asked) * 1e6);
  }
  for (int kept : keptRuns) keptMatchesRun(hubExe, kept, turns);
  // Each hub that used these folders has been stopped by its destructor by now.
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("tz_hub_load_" + std::to_string(::getpid())));
  if (loadOnly) return 0;
  pickup(300);
  int acked = 0, refusedTurns = 0, restarts = 0;
  const int lost = faultRun(faultTurns, &acked, &refusedTurns, &restarts);
  std::printf("fault run: %d turns, %d acknowledged, %d refused on injected write faults, %d hub restarts; "
              "acknowledged turns lost: %d\n",
              faultTurns, acked, refusedTurns, restarts, lost);
  int killAcked = 0, kills = 0;
  // Takes its number of turns from --fault-turns as well.
  const int killLost = killRun(hubExe, faultTurns, &killAcked, &kills);
  std::printf("kill run: %d turns, %d acknowledged, the hub program killed (SIGKILL) %d times; "
              "acknowledged turns lost: %d\n",
              faultTurns, killAcked, kills, killLost);
  return lost == 0 && killLost == 0 ? 0 : 1;
}
