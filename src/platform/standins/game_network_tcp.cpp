// The TCP transport of the game network: a hub thread listening on
// 127.0.0.1 only, and the clients' non-blocking links to it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/standins/game_network.h"
#include "platform/core/storage.h"

namespace rt {

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// Writes all of s on a blocking-ish socket (bounded retries on a full buffer).
bool writeAll(int fd, const std::string& s) {
  size_t off = 0;
  int spins = 0;
  while (off < s.size()) {
    ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n > 0) {
      off += size_t(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++spins < 200) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 10);
      continue;
    }
    return false;
  }
  return true;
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
  std::atomic<bool> stopping{false};
  HubCore core;
  struct Conn {
    std::string who, in;
  };
  std::map<int, Conn> conns;
  explicit Impl(const std::string& file) : core(file) {}
};

std::unique_ptr<TcpHubServer> TcpHubServer::start(int port, const std::string& matchFile) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return nullptr;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return nullptr;
  }
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  std::unique_ptr<TcpHubServer> s(new TcpHubServer());
  s->impl_ = std::make_unique<Impl>(matchFile);
  s->impl_->listenFd = fd;
  s->port_ = ntohs(a.sin_port);
  int pipefd[2];
  if (::pipe(pipefd) == 0) {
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

void TcpHubServer::run() {
  Impl& im = *impl_;
  auto sendOut = [&](HubCore::Out& out) {
    for (auto& [to, frame] : out) {
      const std::string line = frame.dump() + "\n";
      for (auto& [fd, c] : im.conns)
        if (c.who == to) writeAll(fd, line);
    }
    out.clear();
  };
  while (!im.stopping) {
    std::vector<pollfd> fds;
    fds.push_back({im.listenFd, POLLIN, 0});
    if (im.wakeR >= 0) fds.push_back({im.wakeR, POLLIN, 0});
    for (auto& [fd, c] : im.conns) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
    if (im.stopping) break;
    if (fds[0].revents & POLLIN) {
      int c = ::accept(im.listenFd, nullptr, nullptr);
      if (c >= 0) {
        setNonBlocking(c);
        im.conns[c] = {};
      }
    }
    std::vector<int> gone;
    for (auto& p : fds) {
      if (p.fd == im.listenFd || p.fd == im.wakeR || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      auto it = im.conns.find(p.fd);
      if (it == im.conns.end()) continue;
      char buf[4096];
      ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        gone.push_back(p.fd);
        continue;
      }
      it->second.in.append(buf, size_t(n));
      size_t nl;
      while ((nl = it->second.in.find('\n')) != std::string::npos) {
        std::string line = it->second.in.substr(0, nl);
        it->second.in.erase(0, nl + 1);
        nlohmann::json f = parseFrame(line);
        if (f.is_null()) continue;  // a bad frame is dropped, the link stays
        HubCore::Out out;
        std::string who = it->second.who;
        im.core.handle(who, f, out);
        if (who != it->second.who) {
          for (auto& [ofd, oc] : im.conns)
            if (ofd != p.fd && oc.who == who) oc.who.clear();
          it->second.who = who;
        }
        sendOut(out);
      }
      // A line longer than any frame ends that connection.
      if (it->second.in.size() > kMaxFrameBytes) gone.push_back(p.fd);
    }
    for (int fd : gone) {
      auto it = im.conns.find(fd);
      if (it == im.conns.end()) continue;
      std::string who = it->second.who;
      ::close(fd);
      im.conns.erase(it);
      bool stillHere = false;
      for (auto& [ofd, oc] : im.conns)
        if (oc.who == who) stillHere = true;
      if (!stillHere) {
        HubCore::Out out;
        im.core.disconnected(who, out);
        sendOut(out);
      }
    }
  }
}

// ============================================================== the link

TcpLink::TcpLink(int port, std::string matchFile, bool startHub)
    : port_(port), matchFile_(std::move(matchFile)), startHub_(startHub) {}

TcpLink::~TcpLink() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (server_) server_->stop();
}

bool TcpLink::ensure() {
  if (fd_ >= 0) return true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a = loopback(port_);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      setNonBlocking(fd);
      fd_ = fd;
      return true;
    }
    ::close(fd);
    // No hub answers: this program becomes the hub.
    if (attempt == 0 && startHub_ && !server_) server_ = TcpHubServer::start(port_, matchFile_);
    if (!server_) return false;
  }
  return false;
}

bool TcpLink::send(const std::string& line) {
  if (!ensure()) return false;
  if (!writeAll(fd_, line + "\n")) {
    drop();
    return false;
  }
  return true;
}

void TcpLink::drop() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  inbuf_.clear();
  if (onDown) onDown();
}

void TcpLink::poll() {
  if (fd_ < 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n > 0) {
      inbuf_.append(buf, size_t(n));
      if (inbuf_.size() > 4 * kMaxFrameBytes && inbuf_.find('\n') == std::string::npos) {
        drop();
        return;
      }
      continue;
    }
    if (n == 0) {
      drop();
      return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
    drop();
    return;
  }
  size_t nl;
  while (fd_ >= 0 && (nl = inbuf_.find('\n')) != std::string::npos) {
    std::string line = inbuf_.substr(0, nl);
    inbuf_.erase(0, nl + 1);
    if (onLine) onLine(line);
  }
}

}  // namespace rt
