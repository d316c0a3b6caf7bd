// Asynchronous HTTP POST (libcurl multi, polled by the loop) and a TCP
// connect probe with a connect time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rt {

// Largest reply body read; the game's replies are a few hundred bytes.
inline constexpr size_t kMaxReplyBytes = size_t(1) << 20;

// Redirects followed on the way to an answer (same host, http or https).
inline constexpr int kMaxRedirects = 3;

// isError: the request failed: no answer (refused, time-out, bad address,
// a redirect to another host or past kMaxRedirects), an answer with a
// status outside 2xx (status and body kept), or a body longer than the
// request's limit (read no further; body left empty).
struct HttpReply {
  bool isError = false;
  long status = 0;
  std::string body;
  std::string error;
};

struct HttpRequest {
  std::string url;
  std::map<std::string, std::string> headers;
  std::string body;
  long timeoutMs = 30000;
  size_t maxBodyBytes = kMaxReplyBytes;
};

struct HttpRecord {  // what was asked, for tests and logs
  HttpRequest request;
  int64_t atMs = 0;
};

class Http {
 public:
  Http();
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;
  using Callback = std::function<void(const HttpReply&)>;
  void post(const HttpRequest& req, Callback cb);
  // Polls transfers; replies are handed to `deliver` on the calling thread.
  void poll(const std::function<void(const std::function<void()>&)>& deliver);
  size_t pending() const;
  // Blocks (real time) until no transfer is pending or the time runs out,
  // delivering replies as they come. For tests and the script driver.
  bool waitIdle(long realMs, const std::function<void(const std::function<void()>&)>& deliver);
  const std::vector<HttpRecord>& sent() const { return sent_; }
  void setClock(const int64_t* now) { now_ = now; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<HttpRecord> sent_;
  const int64_t* now_ = nullptr;
};

// Opens and closes a TCP connection; true when it connected within the time.
bool tcpProbe(const std::string& host, int port, int timeoutMs = 2000);

}  // namespace rt
