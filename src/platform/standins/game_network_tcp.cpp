// The TCP transport of the game network: the hub's poll thread listening on
// 127.0.0.1 only, the detached hub program's start, and the clients' links.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/storage.h"
#include "platform/standins/game_network.h"

namespace rt {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }
void setNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int64_t msSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

}  // namespace

std::string defaultHubFile() {
  std::string docs = defaultDocumentsDir();
  return docs + "-hub/matches.json";
}

// ============================================================ the server

struct TcpHubServer::Impl {
  int listenFd = -1;
  int wakeR = -1, wakeW = -1;
  std::thread thread;
  std::atomic<bool> stopping{false}, done{false};
  int64_t idleExitMs = 0;
  std::function<void(const std::string&)> log;
  HubCore core;
  struct Conn {
    std::string who, in, out;
    size_t outOff = 0;  // bytes of `out` already written
    bool closing = false;
    Clock::time_point unsignedSince = Clock::now();  // when it last had no player
    HubCore::LinkState link;
  };
  std::unordered_map<int, Conn> conns;
  std::unordered_map<std::string, int> byId;  // player id -> its connection
  std::atomic<size_t> connCount{0}, slowDropped{0}, unsignedCount{0}, unsignedClosed{0};
  std::atomic<int64_t> helloWindowMs{kHelloWindowMs};
  // Links with no player, oldest first (an entry is stale once its link
  // signed in, went or began again).
  std::deque<std::pair<Clock::time_point, int>> unsignedLinks;
  std::mutex jobsMutex;
  std::vector<std::function<void(HubCore&)>> jobs;
  std::mutex doneMutex;
  std::condition_variable doneCv;

  // The poll thread's own state. One poll over every descriptor, kept
  // between passes: a connection's entry changes only when it comes, goes,
  // or its queue fills or drains.
  std::vector<pollfd> fds;
  std::unordered_map<int, size_t> slot;  // fd -> its index in fds
  std::vector<int> gone;                 // connections to close after this pass
  Clock::time_point lastClient = Clock::now();
  Clock::time_point acceptPausedUntil = Clock::now();

  Impl(const std::string& file, std::function<void(const std::string&)> l) : log(l), core(file, l) {}
  void say(const std::string& s) const {
    if (log) log(s);
  }
  void runJobs();
  void wantWrite(int fd, bool on);
  void flush(int fd, Conn& c);
  void queue(int fd, Conn& c, const std::string& line);
  void sendOut(HubCore::Out& out, int asker);
  void closeConn(int fd);
  void handleLine(int fd, Conn& c, const std::string& line);
  void acceptAll();
  void readFrom(int fd, Conn& c);
  void serveReady();
  void markUnsigned(int fd, Conn& c);
  void closeSilentLinks();
  size_t signedIn() const { return conns.size() - unsignedCount; }
  // A link that never signs in keeps no hub alive.
  bool idleTooLong() const { return idleExitMs > 0 && signedIn() == 0 && msSince(lastClient) >= idleExitMs; }
};

std::unique_ptr<TcpHubServer> TcpHubServer::start(int port, const std::string& matchFile, int64_t idleExitMs,
                                                  std::function<void(const std::string&)> log, int* servedBy) {
  if (servedBy) *servedBy = 0;
  // The database first: a hub another one serves never takes a port.
  auto impl = std::make_unique<Impl>(matchFile, std::move(log));
  if (impl->core.served()) {
    if (servedBy) *servedBy = impl->core.servedBy() ? impl->core.servedBy() : -1;
    return nullptr;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, kHubBacklog) != 0) {
    ::close(fd);
    return nullptr;
  }
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::unique_ptr<TcpHubServer> s(new TcpHubServer());
  s->impl_ = std::move(impl);
  s->impl_->listenFd = fd;
  s->impl_->idleExitMs = idleExitMs;
  s->port_ = ntohs(a.sin_port);
  s->impl_->core.setPort(s->port_);
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC | O_NONBLOCK) == 0) {
    s->impl_->wakeR = pipefd[0];
    s->impl_->wakeW = pipefd[1];
  }
  setNonBlocking(fd);
  TcpHubServer* self = s.get();
  s->impl_->thread = std::thread([self] { self->run(); });
  return s;
}

TcpHubServer::~TcpHubServer() { stop(); }

void TcpHubServer::stop() {
  if (!impl_) return;
  impl_->stopping = true;
  if (impl_->wakeW >= 0) {
    char c = 1;
    (void)!::write(impl_->wakeW, &c, 1);
  }
  if (impl_->thread.joinable()) impl_->thread.join();
  for (auto& [fd, c] : impl_->conns) ::close(fd);
  impl_->conns.clear();
  if (impl_->listenFd >= 0) ::close(impl_->listenFd);
  if (impl_->wakeR >= 0) ::close(impl_->wakeR);
  if (impl_->wakeW >= 0) ::close(impl_->wakeW);
  impl_.reset();
}

void TcpHubServer::wait() {
  if (!impl_) return;
  std::unique_lock<std::mutex> lock(impl_->doneMutex);
  impl_->doneCv.wait(lock, [this] { return impl_->done.load(); });
}

bool TcpHubServer::finished() const { return !impl_ || impl_->done.load(); }
size_t TcpHubServer::connectionCount() const { return impl_ ? impl_->connCount.load() : 0; }
size_t TcpHubServer::droppedSlowReaders() const { return impl_ ? impl_->slowDropped.load() : 0; }
void TcpHubServer::setHelloWindowMs(int64_t ms) {
  if (impl_) impl_->helloWindowMs = ms;
}
size_t TcpHubServer::unsignedCount() const { return impl_ ? impl_->unsignedCount.load() : 0; }
size_t TcpHubServer::silentLinksClosed() const { return impl_ ? impl_->unsignedClosed.load() : 0; }

void TcpHubServer::withCore(const std::function<void(HubCore&)>& fn) {
  if (!impl_ || impl_->done) return;
  std::mutex m;
  std::condition_variable cv;
  bool ran = false;
  {
    std::lock_guard<std::mutex> lock(impl_->jobsMutex);
    impl_->jobs.push_back([&](HubCore& c) {
      fn(c);
      std::lock_guard<std::mutex> l(m);
      ran = true;
      cv.notify_all();
    });
  }
  char c = 1;
  (void)!::write(impl_->wakeW, &c, 1);
  std::unique_lock<std::mutex> lock(m);
  cv.wait_for(lock, std::chrono::seconds(5), [&] { return ran; });
}

void TcpHubServer::Impl::runJobs() {
  std::vector<std::function<void(HubCore&)>> todo;
  {
    std::lock_guard<std::mutex> lock(jobsMutex);
    todo.swap(jobs);
  }
  for (auto& j : todo) j(core);
}

void TcpHubServer::Impl::wantWrite(int fd, bool on) {
  auto s = slot.find(fd);
  if (s == slot.end()) return;
  short& ev = fds[s->second].events;
  ev = short(on ? (ev | POLLOUT) : (ev & ~POLLOUT));
}

// Writes what a connection has queued, without blocking.
void TcpHubServer::Impl::flush(int fd, Conn& c) {
  while (c.outOff < c.out.size()) {
    ssize_t n = ::send(fd, c.out.data() + c.outOff, c.out.size() - c.outOff, MSG_NOSIGNAL);
    if (n > 0) {
      c.outOff += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    c.closing = true;
    gone.push_back(fd);
    return;
  }
  if (c.outOff == c.out.size()) {
    c.out.clear();
    c.outOff = 0;
    wantWrite(fd, false);
    return;
  }
  if (c.outOff > 64 * 1024) {
    c.out.erase(0, c.outOff);
    c.outOff = 0;
  }
  wantWrite(fd, true);
}

// Queues whole frames: a client that does not read is dropped once its
// queue is full, so no frame is ever cut and nobody else waits.
void TcpHubServer::Impl::queue(int fd, Conn& c, const std::string& line) {
  if (c.closing) return;
  if (c.out.size() - c.outOff + line.size() > kMaxQueuedBytes) {
    slowDropped++;
    say("hub: dropped " + (c.who.empty() ? std::string("a connection") : c.who) + " (not reading)");
    c.closing = true;
    gone.push_back(fd);
    return;
  }
  c.out += line;
  flush(fd, c);
}

// Each frame to its player's connection; "" is the asking connection.
void TcpHubServer::Impl::sendOut(HubCore::Out& out, int asker) {
  for (auto& [to, frame] : out) {
    int fd = -1;
    if (to.empty()) {
      fd = asker;
    } else if (auto it = byId.find(to); it != byId.end()) {
      fd = it->second;
    }
    auto c = conns.find(fd);
    if (c == conns.end()) continue;
    std::string line = frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    queue(fd, c->second, line);
  }
  out.clear();
}

void TcpHubServer::Impl::closeConn(int fd) {
  auto it = conns.find(fd);
  if (it == conns.end()) return;
  const std::string who = it->second.who;
  if (who.empty() && unsignedCount > 0) --unsignedCount;
  ::close(fd);
  conns.erase(it);
  if (auto s = slot.find(fd); s != slot.end()) {
    const size_t i = s->second;
    slot.erase(s);
    if (i + 1 != fds.size()) {
      fds[i] = fds.back();
      slot[fds[i].fd] = i;
    }
    fds.pop_back();
  }
  connCount = conns.size();
  if (who.empty()) return;
  // Only a player leaving starts the idle time: links that never sign in
  // keep no hub alive.
  if (signedIn() == 0) lastClient = Clock::now();
  auto b = byId.find(who);
  if (b == byId.end() || b->second != fd) return;
  byId.erase(b);
  HubCore::Out out;
  core.disconnected(who, out);
  sendOut(out, -1);
}

void TcpHubServer::Impl::handleLine(int fd, Conn& c, const std::string& line) {
  nlohmann::json f = parseFrame(line);
  HubCore::Out out;
  if (f.is_null()) {
    out.emplace_back("", nlohmann::json{{"ok", false}, {"error", "bad frame"}});
  } else {
    std::string who = c.who;
    core.handle(who, f, out, &c.link);
    if (who != c.who) {
      if (auto b = byId.find(c.who); b != byId.end() && b->second == fd) byId.erase(b);
      const bool was = !c.who.empty();
      c.who = who;
      if (!who.empty()) {
        byId[who] = fd;
        if (!was && unsignedCount > 0) --unsignedCount;
      } else if (was) {
        ++unsignedCount;
        markUnsigned(fd, c);  // signed out: its few seconds start again
        if (signedIn() == 0) lastClient = Clock::now();
      }
    }
  }
  sendOut(out, fd);
}

// Every connect waiting in the backlog, not one per pass.
void TcpHubServer::Impl::acceptAll() {
  for (;;) {
    int c = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: stop accepting for a moment, keep serving.
        acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
        say("hub: out of file descriptors; accepting again shortly");
      }
      return;
    }
    if (signedIn() >= kMaxHubConnections) {
      ::close(c);
      continue;
    }
    // Links with no player yet have a bound of their own: the oldest of
    // them makes way, so idle sockets never lock a player out.
    while (unsignedCount >= kMaxUnsignedLinks && !unsignedLinks.empty()) {
      const auto [since, old] = unsignedLinks.front();
      unsignedLinks.pop_front();
      auto o = conns.find(old);
      if (o == conns.end() || !o->second.who.empty() || o->second.unsignedSince != since || o->second.closing)
        continue;
      unsignedClosed++;
      closeConn(old);
    }
    setNoDelay(c);
    conns[c] = {};
    slot[c] = fds.size();
    fds.push_back({c, POLLIN, 0});
    connCount = conns.size();
    ++unsignedCount;
    markUnsigned(c, conns[c]);
  }
}

void TcpHubServer::Impl::markUnsigned(int fd, Conn& c) {
  c.unsignedSince = Clock::now();
  unsignedLinks.emplace_back(c.unsignedSince, fd);
}

// Links that have not signed in within kHelloWindowMs are closed.
void TcpHubServer::Impl::closeSilentLinks() {
  while (!unsignedLinks.empty()) {
    const auto [since, fd] = unsignedLinks.front();
    auto c = conns.find(fd);
    if (c != conns.end() && c->second.who.empty() && c->second.unsignedSince == since && !c->second.closing) {
      if (msSince(since) < helloWindowMs) return;
      unsignedClosed++;
      c->second.closing = true;
      gone.push_back(fd);
    }
    unsignedLinks.pop_front();
  }
}

// What a readable connection sent, line by line.
void TcpHubServer::Impl::readFrom(int fd, Conn& c) {
  char buf[16384];
  // A bounded read per pass keeps one busy client from starving the rest.
  for (int rounds = 0; rounds < 8 && !c.closing; ++rounds) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      c.closing = true;
      gone.push_back(fd);
      break;
    }
    c.in.append(buf, size_t(n));
    size_t start = 0, nl;
    while (!c.closing && (nl = c.in.find('\n', start)) != std::string::npos) {
      handleLine(fd, c, c.in.substr(start, nl - start));
      start = nl + 1;
    }
    c.in.erase(0, start);
    // A line longer than any frame ends that connection.
    if (c.in.size() > kMaxFrameBytes) {
      c.closing = true;
      gone.push_back(fd);
    }
    if (size_t(n) < sizeof buf) break;
  }
}

// The connections the last poll found ready: writes first, then reads.
void TcpHubServer::Impl::serveReady() {
  // Taken out first: handling a frame may add entries or move them.
  std::vector<pollfd> events;
  for (size_t i = 2; i < fds.size(); ++i)
    if (fds[i].revents) events.push_back(fds[i]);
  for (const pollfd& p : events) {
    auto it = conns.find(p.fd);
    if (it == conns.end() || it->second.closing) continue;
    Conn& c = it->second;
    if (p.revents & POLLOUT) flush(p.fd, c);
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !c.closing) readFrom(p.fd, c);
  }
}

void TcpHubServer::run() {
  Impl& im = *impl_;
  im.fds = {{im.listenFd, POLLIN, 0}, {im.wakeR, POLLIN, 0}};
  im.lastClient = Clock::now();
  while (!im.stopping) {
    im.runJobs();
    const bool accepting = Clock::now() >= im.acceptPausedUntil;
    im.fds[0].fd = accepting ? im.listenFd : -1;
    if (::poll(im.fds.data(), im.fds.size(), accepting ? 1000 : 100) < 0 && errno != EINTR) break;
    if (im.stopping) break;
    if (im.fds[1].revents & POLLIN) {
      char b[64];
      while (::read(im.wakeR, b, sizeof b) > 0) {
      }
    }
    if (accepting && (im.fds[0].revents & POLLIN)) im.acceptAll();
    im.gone.clear();
    im.serveReady();
    im.closeSilentLinks();
    // By index: a close tells the room's others, which may drop another.
    for (size_t i = 0; i < im.gone.size(); ++i) im.closeConn(im.gone[i]);
    if (im.idleTooLong()) {
      im.say("hub: no players for a while; ending");
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(im.doneMutex);
    im.done = true;
  }
  im.doneCv.notify_all();
}

// ======================================================= the hub program

bool startHubProcess(const std::string& exe, int port, const std::string& matchFile) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a copy of a threaded process.
  const std::string portText = std::to_string(port);
  std::vector<std::string> args = {exe, "--hub", "--hub-port", portText};
  if (!matchFile.empty()) {
    args.push_back("--hub-file");
    args.push_back(matchFile);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Its log lines go beside its file, for a look by hand.
  const std::string logPath = (matchFile.empty() ? defaultHubFile() : matchFile) + ".log";
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // A new session, and a grandchild that init adopts: no window waits for it.
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
    if (log >= 0) ::dup2(log, 2);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ============================================================== the link

struct TcpLink::Shared {
  enum class Kind { Line, Up, Down };
  std::mutex m;
  int fd = -1;            // guarded by m; the thread alone opens and closes it
  std::string outbuf;     // what send() could not write at once
  std::vector<std::pair<Kind, std::string>> inbox;
  size_t inboxBytes = 0;
  bool stopping = false;
  bool dropAsked = false;  // the client gave up on this connection
  int wakeR = -1, wakeW = -1;
  std::atomic<int> attempts{0};
  std::function<void()> wake;  // guarded by m
  void poke() {
    char c = 1;
    (void)!::write(wakeW, &c, 1);
  }
  void drainWake() {
    char b[64];
    while (::read(wakeR, b, sizeof b) > 0) {
    }
  }
  bool isStopping() {
    std::lock_guard<std::mutex> lock(m);
    return stopping;
  }
  // Hands a line or a link change to the client's loop.
  void hand(Kind k, std::string line) {
    std::lock_guard<std::mutex> lock(m);
    const bool first = inbox.empty();
    inboxBytes += line.size();
    inbox.emplace_back(k, std::move(line));
    // One wake per batch: the client takes the whole inbox at once.
    if (first && wake) wake();
  }
  // Waits ms or until told to stop.
  void nap(int64_t ms) {
    pollfd p{wakeR, POLLIN, 0};
    ::poll(&p, 1, int(ms));
    drainWake();
  }
  // Writes what send() left; false when the link is lost.
  bool writePending(int sock) {
    std::lock_guard<std::mutex> lock(m);
    while (!outbuf.empty()) {
      ssize_t n = ::send(sock, outbuf.data(), outbuf.size(), MSG_NOSIGNAL);
      if (n > 0) {
        outbuf.erase(0, size_t(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      return false;
    }
    return true;
  }
  // Reads what came and hands over each whole line; false when the link is
  // lost, sent a line longer than any frame, or the client cannot keep up.
  bool readLines(int sock, std::string& in, bool& carried) {
    char buf[16384];
    bool ok = true;
    for (;;) {
      ssize_t n = ::recv(sock, buf, sizeof buf, 0);
      if (n > 0) {
        in.append(buf, size_t(n));
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
      ok = false;
      break;
    }
    size_t start = 0, nl;
    while ((nl = in.find('\n', start)) != std::string::npos) {
      hand(Kind::Line, in.substr(start, nl - start));
      start = nl + 1;
      carried = true;
    }
    in.erase(0, start);
    size_t waiting;
    {
      std::lock_guard<std::mutex> lock(m);
      waiting = inboxBytes;
    }
    return ok && in.size() <= kMaxFrameBytes && waiting <= 16 * kMaxFrameBytes;
  }
  // One connected link, until it is lost, dropped or the client goes; true
  // when it carried at least one frame from the hub.
  bool serve(int sock) {
    {
      std::lock_guard<std::mutex> lock(m);
      fd = sock;
      outbuf.clear();
      dropAsked = false;
    }
    hand(Kind::Up, "");
    std::string in;
    bool lost = false;
    bool carried = false;
    while (!lost && !isStopping()) {
      short events = POLLIN;
      {
        std::lock_guard<std::mutex> lock(m);
        if (!outbuf.empty()) events |= POLLOUT;
      }
      pollfd p[2] = {{sock, events, 0}, {wakeR, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
      if (p[1].revents & POLLIN) drainWake();
      {
        std::lock_guard<std::mutex> lock(m);
        if (dropAsked) break;
      }
      if ((p[0].revents & POLLOUT) && !writePending(sock)) lost = true;
      if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !readLines(sock, in, carried)) lost = true;
    }
    {
      std::lock_guard<std::mutex> lock(m);
      fd = -1;
      outbuf.clear();
    }
    ::close(sock);
    if (!isStopping()) hand(Kind::Down, "");
    return carried;
  }
};

namespace {

// A connected socket to the hub, or -1: loopback answers at once, refused
// or accepted.
int dialHub(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  setNoDelay(fd);
  setNonBlocking(fd);
  return fd;
}

}  // namespace

TcpLink::TcpLink(int port, std::function<void()> startHub)
    : sh_(std::make_shared<Shared>()), port_(port), startHub_(std::move(startHub)) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) == 0) {
    sh_->wakeR = p[0];
    sh_->wakeW = p[1];
  }
}

void TcpLink::stopWaking() {
  std::lock_guard<std::mutex> lock(sh_->m);
  sh_->wake = nullptr;
}

void TcpLink::start() {
  {
    std::lock_guard<std::mutex> lock(sh_->m);
    sh_->wake = wakeClient;
  }
  if (thread_.joinable()) return;
  thread_ = std::thread([sh = sh_, port = port_, startHub = startHub_] {
    int64_t backoff = 100;
    bool startedHub = false;
    while (!sh->isStopping()) {
      sh->attempts++;
      const int fd = dialHub(port);
      if (fd >= 0) {
        startedHub = false;
        // Only a link the hub spoke on proves it is there: one that accepts
        // and closes (or never answers) is tried again ever more slowly.
        if (sh->serve(fd)) {
          backoff = 100;
          continue;
        }
        sh->nap(backoff);
        backoff = std::min<int64_t>(backoff * 2, 5000);
        continue;
      }
      // No hub answers: start one (once per loss), then try again soon.
      if (startHub && !startedHub) {
        startedHub = true;
        startHub();
        sh->nap(50);
        continue;
      }
      sh->nap(backoff);
      backoff = std::min<int64_t>(backoff * 2, 5000);
      startedHub = false;
    }
  });
}

TcpLink::~TcpLink() {
  {
    std::lock_guard<std::mutex> lock(sh_->m);
    sh_->stopping = true;
  }
  sh_->poke();
  if (thread_.joinable()) thread_.join();
  if (sh_->wakeR >= 0) ::close(sh_->wakeR);
  if (sh_->wakeW >= 0) ::close(sh_->wakeW);
}

int TcpLink::attempts() const { return sh_->attempts.load(); }

void TcpLink::drop() {
  {
    std::lock_guard<std::mutex> lock(sh_->m);
    if (sh_->fd < 0) return;
    sh_->dropAsked = true;
  }
  sh_->poke();
}

bool TcpLink::send(const std::string& line) {
  if (!up_) return false;
  std::lock_guard<std::mutex> lock(sh_->m);
  if (sh_->fd < 0) return false;
  std::string frame = line + "\n";
  if (sh_->outbuf.empty()) {
    ssize_t n = ::send(sh_->fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    if (n == ssize_t(frame.size())) return true;
    if (n > 0) frame.erase(0, size_t(n));
    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
  }
  if (sh_->outbuf.size() + frame.size() > kMaxQueuedBytes) return false;
  sh_->outbuf += frame;
  sh_->poke();  // the thread writes the rest when the socket takes it
  return true;
}

void TcpLink::poll() {
  std::vector<std::pair<Shared::Kind, std::string>> got;
  {
    std::lock_guard<std::mutex> lock(sh_->m);
    got.swap(sh_->inbox);
    sh_->inboxBytes = 0;
  }
  for (auto& [kind, line] : got) {
    switch (kind) {
      case Shared::Kind::Up:
        up_ = true;
        if (onUp) onUp();
        break;
      case Shared::Kind::Line:
        if (up_ && onLine) onLine(line);
        break;
      case Shared::Kind::Down:
        if (up_) {
          up_ = false;
          if (onDown) onDown();
        }
        break;
    }
  }
}

}  // namespace rt
