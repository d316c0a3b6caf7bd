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
  };
  std::unordered_map<int, Conn> conns;
  std::unordered_map<std::string, int> byId;  // player id -> its connection
  std::atomic<size_t> connCount{0}, slowDropped{0};
  std::mutex jobsMutex;
  std::vector<std::function<void(HubCore&)>> jobs;
  std::mutex doneMutex;
  std::condition_variable doneCv;
  Impl(const std::string& file, std::function<void(const std::string&)> l) : log(l), core(file, l) {}
  void say(const std::string& s) const {
    if (log) log(s);
  }
};

std::unique_ptr<TcpHubServer> TcpHubServer::start(int port, const std::string& matchFile, int64_t idleExitMs,
                                                  std::function<void(const std::string&)> log) {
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
  s->impl_ = std::make_unique<Impl>(matchFile, std::move(log));
  s->impl_->listenFd = fd;
  s->impl_->idleExitMs = idleExitMs;
  s->port_ = ntohs(a.sin_port);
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

void TcpHubServer::run() {
  Impl& im = *impl_;
  Clock::time_point lastClient = Clock::now();
  Clock::time_point acceptPausedUntil = Clock::now();
  std::vector<int> gone;
  // One poll over every descriptor, kept between passes: a connection's
  // entry changes only when it comes, goes, or its queue fills or drains.
  std::vector<pollfd> fds = {{im.listenFd, POLLIN, 0}, {im.wakeR, POLLIN, 0}};
  std::unordered_map<int, size_t> slot;  // fd -> its index in fds
  auto wantWrite = [&](int fd, bool on) {
    auto s = slot.find(fd);
    if (s == slot.end()) return;
    short& ev = fds[s->second].events;
    ev = short(on ? (ev | POLLOUT) : (ev & ~POLLOUT));
  };

  // Writes what a connection has queued, without blocking.
  auto flush = [&](int fd, Impl::Conn& c) {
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
  };
  // Queues whole frames: a client that does not read is dropped once its
  // queue is full, so no frame is ever cut and nobody else waits.
  auto queue = [&](int fd, Impl::Conn& c, const std::string& line) {
    if (c.closing) return;
    if (c.out.size() - c.outOff + line.size() > kMaxQueuedBytes) {
      im.slowDropped++;
      im.say("hub: dropped " + (c.who.empty() ? std::string("a connection") : c.who) + " (not reading)");
      c.closing = true;
      gone.push_back(fd);
      return;
    }
    c.out += line;
    flush(fd, c);
  };
  auto sendOut = [&](HubCore::Out& out, int asker) {
    for (auto& [to, frame] : out) {
      int fd = -1;
      if (to.empty()) {
        fd = asker;
      } else if (auto it = im.byId.find(to); it != im.byId.end()) {
        fd = it->second;
      }
      auto c = im.conns.find(fd);
      if (c == im.conns.end()) continue;
      queue(fd, c->second, frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    }
    out.clear();
  };
  auto closeConn = [&](int fd) {
    auto it = im.conns.find(fd);
    if (it == im.conns.end()) return;
    const std::string who = it->second.who;
    ::close(fd);
    im.conns.erase(it);
    if (auto s = slot.find(fd); s != slot.end()) {
      const size_t i = s->second;
      slot.erase(s);
      if (i + 1 != fds.size()) {
        fds[i] = fds.back();
        slot[fds[i].fd] = i;
      }
      fds.pop_back();
    }
    im.connCount = im.conns.size();
    if (im.conns.empty()) lastClient = Clock::now();
    if (!who.empty()) {
      auto b = im.byId.find(who);
      if (b != im.byId.end() && b->second == fd) {
        im.byId.erase(b);
        HubCore::Out out;
        im.core.disconnected(who, out);
        sendOut(out, -1);
      }
    }
  };
  auto handleLine = [&](int fd, Impl::Conn& c, const std::string& line) {
    nlohmann::json f = parseFrame(line);
    HubCore::Out out;
    if (f.is_null()) {
      out.emplace_back("", nlohmann::json{{"ok", false}, {"error", "bad frame"}});
    } else {
      std::string who = c.who;
      im.core.handle(who, f, out);
      if (who != c.who) {
        if (auto b = im.byId.find(c.who); b != im.byId.end() && b->second == fd) im.byId.erase(b);
        c.who = who;
        if (!who.empty()) im.byId[who] = fd;
      }
    }
    sendOut(out, fd);
  };

  std::vector<int> ready;
  while (!im.stopping) {
    {
      std::vector<std::function<void(HubCore&)>> jobs;
      {
        std::lock_guard<std::mutex> lock(im.jobsMutex);
        jobs.swap(im.jobs);
      }
      for (auto& j : jobs) j(im.core);
    }
    const bool accepting = Clock::now() >= acceptPausedUntil;
    fds[0].fd = accepting ? im.listenFd : -1;
    int timeout = 1000;
    if (!accepting) timeout = 100;
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    if (im.stopping) break;
    if (fds[1].revents & POLLIN) {
      char b[64];
      while (::read(im.wakeR, b, sizeof b) > 0) {
      }
    }
    if (accepting && (fds[0].revents & POLLIN)) {
      // Every connect waiting in the backlog, not one per pass.
      for (;;) {
        int c = ::accept4(im.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors: stop accepting for a moment, keep serving.
            acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
            im.say("hub: out of file descriptors; accepting again shortly");
          }
          break;
        }
        if (im.conns.size() >= kMaxHubConnections) {
          ::close(c);
          continue;
        }
        setNoDelay(c);
        im.conns[c] = {};
        slot[c] = fds.size();
        fds.push_back({c, POLLIN, 0});
        im.connCount = im.conns.size();
      }
    }
    gone.clear();
    ready.clear();
    for (size_t i = 2; i < fds.size(); ++i)
      if (fds[i].revents) ready.push_back(i);
    // Taken out first: handling a frame may add entries or move them.
    std::vector<pollfd> events;
    events.reserve(ready.size());
    for (size_t i : ready) events.push_back(fds[i]);
    for (const pollfd& p : events) {
      auto it = im.conns.find(p.fd);
      if (it == im.conns.end() || it->second.closing) continue;
      Impl::Conn& c = it->second;
      if (p.revents & POLLOUT) flush(p.fd, c);
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR)) || c.closing) continue;
      char buf[16384];
      // A bounded read per pass keeps one busy client from starving the rest.
      for (int rounds = 0; rounds < 8 && !c.closing; ++rounds) {
        ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
          c.closing = true;
          gone.push_back(p.fd);
          break;
        }
        c.in.append(buf, size_t(n));
        size_t start = 0, nl;
        while (!c.closing && (nl = c.in.find('\n', start)) != std::string::npos) {
          handleLine(p.fd, c, c.in.substr(start, nl - start));
          start = nl + 1;
        }
        c.in.erase(0, start);
        // A line longer than any frame ends that connection.
        if (c.in.size() > kMaxFrameBytes) {
          c.closing = true;
          gone.push_back(p.fd);
        }
        if (size_t(n) < sizeof buf) break;
      }
    }
    for (int fd : gone) closeConn(fd);
    if (im.idleExitMs > 0 && im.conns.empty() && msSince(lastClient) >= im.idleExitMs) {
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
  int wakeR = -1, wakeW = -1;
  std::atomic<int> attempts{0};
  std::function<void()> wake;  // guarded by m
  void poke() {
    char c = 1;
    (void)!::write(wakeW, &c, 1);
  }
};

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
  std::shared_ptr<Shared> sh = sh_;
  const int port = port_;
  auto startHub = startHub_;
  thread_ = std::thread([sh, port, startHub] {
    using namespace std::chrono;
    int64_t backoff = 100;
    bool startedHub = false;
    auto hand = [&](Shared::Kind k, std::string line) {
      std::lock_guard<std::mutex> lock(sh->m);
      const bool first = sh->inbox.empty();
      sh->inboxBytes += line.size();
      sh->inbox.emplace_back(k, std::move(line));
      // One wake per batch: the client takes the whole inbox at once.
      if (first && sh->wake) sh->wake();
    };
    // Waits ms or until told to stop.
    auto nap = [&](int64_t ms) {
      pollfd p{sh->wakeR, POLLIN, 0};
      ::poll(&p, 1, int(ms));
      char b[64];
      while (::read(sh->wakeR, b, sizeof b) > 0) {
      }
    };
    auto stopping = [&] {
      std::lock_guard<std::mutex> lock(sh->m);
      return sh->stopping;
    };
    while (!stopping()) {
      // Connect: loopback answers at once, refused or accepted.
      sh->attempts++;
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a = loopback(port);
      if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        // No hub answers: start one (once per loss), then try again soon.
        if (startHub && !startedHub) {
          startedHub = true;
          startHub();
          nap(50);
          continue;
        }
        nap(backoff);
        backoff = std::min<int64_t>(backoff * 2, 5000);
        startedHub = false;
        continue;
      }
      setNoDelay(fd);
      setNonBlocking(fd);
      {
        std::lock_guard<std::mutex> lock(sh->m);
        sh->fd = fd;
        sh->outbuf.clear();
      }
      backoff = 100;
      startedHub = false;
      hand(Shared::Kind::Up, "");
      std::string in;
      bool lost = false;
      while (!lost && !stopping()) {
        short events = POLLIN;
        {
          std::lock_guard<std::mutex> lock(sh->m);
          if (!sh->outbuf.empty()) events |= POLLOUT;
        }
        pollfd p[2] = {{fd, events, 0}, {sh->wakeR, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
        if (p[1].revents & POLLIN) {
          char b[64];
          while (::read(sh->wakeR, b, sizeof b) > 0) {
          }
        }
        if (p[0].revents & POLLOUT) {
          std::lock_guard<std::mutex> lock(sh->m);
          while (!sh->outbuf.empty()) {
            ssize_t n = ::send(fd, sh->outbuf.data(), sh->outbuf.size(), MSG_NOSIGNAL);
            if (n > 0) {
              sh->outbuf.erase(0, size_t(n));
              continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            lost = true;
            break;
          }
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
          char buf[16384];
          for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0) {
              in.append(buf, size_t(n));
              continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            lost = true;
            break;
          }
          size_t start = 0, nl;
          while ((nl = in.find('\n', start)) != std::string::npos) {
            hand(Shared::Kind::Line, in.substr(start, nl - start));
            start = nl + 1;
          }
          in.erase(0, start);
          // A line longer than any frame, or a client that cannot keep up: the link goes.
          size_t waiting;
          {
            std::lock_guard<std::mutex> lock(sh->m);
            waiting = sh->inboxBytes;
          }
          if (in.size() > kMaxFrameBytes || waiting > 16 * kMaxFrameBytes) lost = true;
        }
      }
      {
        std::lock_guard<std::mutex> lock(sh->m);
        sh->fd = -1;
        sh->outbuf.clear();
      }
      ::close(fd);
      if (!stopping()) hand(Shared::Kind::Down, "");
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
