#include "platform/core/http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace rt {

namespace {

// The host of a URL, lower case as curl keeps it; empty when it has none.
std::string hostOf(const char* url) {
  std::string host;
  CURLU* u = curl_url();
  if (!u) return host;
  char* h = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h)
    host = h;
  if (h) curl_free(h);
  curl_url_cleanup(u);
  for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

void globalInit() {
  // Several Http objects may exist, but libcurl's global setup has to run once, before any handle
  // is made.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct Http::Impl {
  struct Transfer {
    Callback cb;
    std::string body;
    curl_slist* headers = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {0};
    size_t limit = kMaxReplyBytes;
    bool tooLarge = false;
    CURL* easy = nullptr;
    std::string host;  // of the address asked; a redirect must stay on it
    bool offHost = false;
  };
#if LIBCURL_VERSION_NUM >= 0x075000
  // Runs before every request curl sends, the redirected ones included: a
  // redirect to another host is stopped before anything is sent there.
  static int beforeRequest(void* user, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    char* url = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
    if (!url || hostOf(url) != t->host) {
      t->offHost = true;
      return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
  }
#endif
  // A server that streams without end must not fill the memory: past the
  // limit the transfer is stopped (a short count makes curl fail it).
  static size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    if (len > t->limit - t->body.size()) {
      t->tooLarge = true;
      return 0;
    }
    t->body.append(data, len);
    return len;
  }
  CURLM* multi = nullptr;
  std::map<CURL*, std::unique_ptr<Transfer>> live;
  // Requests that failed before they could start; answered on the next poll.
  std::vector<std::pair<Callback, HttpReply>> failed;

  ~Impl() {
    // Easy handles leave the multi handle before either is freed, and header lists go last because
    // curl doesn't copy them. Callbacks of unfinished transfers are dropped without being called.
    for (auto& [easy, t] : live) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(t->headers);
    }
    if (multi) curl_multi_cleanup(multi);
  }
};

Http::Http() : impl_(std::make_unique<Impl>()) {
  globalInit();
  impl_->multi = curl_multi_init();
}

Http::~Http() = default;

void Http::post(const HttpRequest& req, Callback cb) {
  sent_.push_back({req, now_ ? *now_ : 0});
  auto fail = [&](const std::string& why) {
    HttpReply r;
    r.isError = true;
    r.error = why;
    impl_->failed.emplace_back(std::move(cb), std::move(r));
  };
  if (!impl_->multi) return fail("network unavailable");
  CURL* easy = curl_easy_init();
  if (!easy) return fail("network unavailable");
  auto t = std::make_unique<Impl::Transfer>();
  t->cb = std::move(cb);
  t->limit = req.maxBodyBytes;
  t->easy = easy;
  t->host = hostOf(req.url.c_str());
  curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
  // Only web addresses: a bad setting must not reach files or other protocols.
  // A moved service is followed as a browser would (301/302/303 ask again
  // with GET, 307/308 repeat the POST), a few hops, on the same host only.
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
#if LIBCURL_VERSION_NUM >= 0x075000
  // Without the check before each request (curl 7.80) no redirect is followed.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(kMaxRedirects));
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, Impl::beforeRequest);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, t.get());
#endif
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(req.body.size()));
  curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, req.body.c_str());
  for (const auto& [k, v] : req.headers) t->headers = curl_slist_append(t->headers, (k + ": " + v).c_str());
  // No "Expect: 100-continue" round trip on larger bodies.
  t->headers = curl_slist_append(t->headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, req.timeoutMs > 0 ? req.timeoutMs : 30000L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Impl::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  // A declared length over the limit fails before the body is read.
  if (t->limit <= size_t(INT64_MAX))
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t->limit));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errbuf);
  if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
    curl_slist_free_all(t->headers);
    curl_easy_cleanup(easy);
    cb = std::move(t->cb);
    return fail("could not start the request");
  }
  impl_->live.emplace(easy, std::move(t));
}

void Http::poll(const std::function<void(const std::function<void()>&)>& deliver) {
  std::vector<std::pair<Callback, HttpReply>> done;
  done.swap(impl_->failed);
  if (impl_->multi && !impl_->live.empty()) {
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(impl_->multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      CURL* easy = m->easy_handle;
      CURLcode code = m->data.result;
      auto it = impl_->live.find(easy);
      if (it == impl_->live.end()) continue;
      auto t = std::move(it->second);
      impl_->live.erase(it);
      HttpReply r;
      if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.isError = true;
        r.error = "reply larger than " + std::to_string(t->limit) + " bytes";
      } else if (t->offHost) {
        r.isError = true;
        r.error = "redirected to another host";
      } else if (code == CURLE_TOO_MANY_REDIRECTS) {
        r.isError = true;
        r.error = "more than " + std::to_string(kMaxRedirects) + " redirects";
      } else if (code != CURLE_OK) {
        r.isError = true;
        r.error = t->errbuf[0] ? t->errbuf : curl_easy_strerror(code);
      } else {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = std::move(t->body);
        // Only a 2xx reply is an answer: a server error, or a redirect that
        // was not followed, is a failed request with its body kept.
        if (r.status < 200 || r.status >= 300) {
          r.isError = true;
          r.error = "HTTP status " + std::to_string(r.status);
        }
      }
      curl_multi_remove_handle(impl_->multi, easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(t->headers);
      done.emplace_back(std::move(t->cb), std::move(r));
    }
  }
  // Callbacks run after the bookkeeping, so they may post again.
  for (auto& [cb, reply] : done) {
    if (!cb) continue;
    auto fn = [cb = std::move(cb), reply = std::move(reply)] { cb(reply); };
    if (deliver)
      deliver(fn);
    else
      fn();
  }
}

// Early failures count too, so waitIdle doesn't report idle before their callbacks are handed
// over.
size_t Http::pending() const { return impl_->live.size() + impl_->failed.size(); }

bool Http::waitIdle(long realMs, const std::function<void(const std::function<void()>&)>& deliver) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    // Polling comes before the deadline test, so even a realMs of 0 makes one pass.
    poll(deliver);
    if (pending() == 0) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    long waitMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    // Short waits of at most 20 ms return to poll regularly; curl also wakes early on socket
    // activity.
    if (waitMs > 20) waitMs = 20;
    if (!impl_->live.empty()) {
      int fds = 0;
      curl_multi_poll(impl_->multi, nullptr, 0, int(waitMs), &fds);
    }
  }
}

bool tcpProbe(const std::string& host, int port, int timeoutMs) {
  if (host.empty() || port <= 0 || port > 65535) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) return false;
  // One deadline covers all addresses: with 2000 ms, a first address that fails after 1500 leaves
  // 500 for the next.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool connected = false;
  for (addrinfo* a = res; a && !connected; a = a->ai_next) {
    // Non-blocking, so connect returns at once with EINPROGRESS and the wait can be bounded by the
    // deadline.
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc == 0) {
      connected = true;
    } else if (errno == EINPROGRESS) {
      for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        pollfd p{fd, POLLOUT, 0};
        int n = ::poll(&p, 1, int(left));
        // A signal cut the wait short; the loop works out the time left again before waiting on.
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
          int err = 0;
          socklen_t len = sizeof err;
          // A refused connection also wakes the poll, so only a zero SO_ERROR proves that it
          // connected.
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) connected = true;
        }
        break;
      }
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  freeaddrinfo(res);
  return connected;
}

}  // namespace rt
