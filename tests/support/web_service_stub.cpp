/*
 * Serves canned replies to HTTP requests and records each request for the test to inspect. The
 * test thread sets replies and reads the record while server threads run handle(), so both sides
 * share that state under m_. One condition variable carries news both ways: a request arriving
 * wakes waitFor(), and release() or stop() wakes replies that hang.
 */
#include "support/web_service_stub.h"

#include <chrono>
#include <thread>

namespace tztest {

std::string StubRequest::header(const std::string& name) const {
  // The match is case-sensitive, unlike httplib's own header lookup; a missing header reads the
  // same as an empty one.
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

StubReply StubReply::text(std::string body, int status) {
  StubReply r;
  r.body = std::move(body);
  r.status = status;
  return r;
}

StubReply StubReply::hang(std::string laterBody) {
  StubReply r;
  r.kind = Kind::Hang;
  r.body = std::move(laterBody);
  return r;
}

StubReply StubReply::drop() {
  StubReply r;
  r.kind = Kind::Drop;
  return r;
}

StubReply StubReply::delayed(std::string body, int ms) {
  StubReply r = text(std::move(body));
  r.delayMs = ms;
  return r;
}

StubReply StubReply::moved(int status, std::string to, std::string body) {
  StubReply r = text(std::move(body), status);
  r.location = std::move(to);
  return r;
}

WebServiceStub::WebServiceStub() {
  others_ = StubReply::text("{\"status\":\"success\"}");
  auto h = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_.server().Post(R"(/.*)", h);
  server_.server().Get(R"(/.*)", h);
}

// Joins the server thread while the mutex, condition variable and maps the handlers use still
// exist: server_ is declared first, so it is destroyed last.
WebServiceStub::~WebServiceStub() { stop(); }

bool WebServiceStub::start() { return server_.start(); }

void WebServiceStub::stop() {
  {
    std::lock_guard<std::mutex> l(m_);
    stopping_ = true;
  }
  // Hanging handlers must wake first, or the join in server_.stop() would wait on them.
  cv_.notify_all();
  server_.stop();
}

std::string WebServiceStub::base() const { return server_.url("/svc/"); }

void WebServiceStub::answer(const std::string& name, StubReply r) {
  std::lock_guard<std::mutex> l(m_);
  replies_["/svc/" + name] = std::move(r);
}

void WebServiceStub::answerOthers(StubReply r) {
  std::lock_guard<std::mutex> l(m_);
  others_ = std::move(r);
}

void WebServiceStub::release() {
  {
    std::lock_guard<std::mutex> l(m_);
    ++releases_;
  }
  cv_.notify_all();
}

std::vector<StubRequest> WebServiceStub::requests() {
  std::lock_guard<std::mutex> l(m_);
  return seen_;
}

size_t WebServiceStub::count() {
  std::lock_guard<std::mutex> l(m_);
  return seen_.size();
}

bool WebServiceStub::waitFor(size_t n, int ms) {
  std::unique_lock<std::mutex> l(m_);
  // Counts from construction, as seen_ is never cleared: after 2 requests, waiting for one more
  // takes n = 3.
  return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return seen_.size() >= n; });
}

void WebServiceStub::handle(const httplib::Request& req, httplib::Response& res) {
  StubReply r;
  {
    std::unique_lock<std::mutex> l(m_);
    StubRequest s;
    s.method = req.method;
    s.path = req.path;
    s.body = req.body;
    for (const auto& [k, v] : req.headers) s.headers.emplace(k, v);
    seen_.push_back(std::move(s));
    auto it = replies_.find(req.path);
    r = it == replies_.end() ? others_ : it->second;
    cv_.notify_all();
    if (r.kind == StubReply::Kind::Hang) {
      // With releases_ at 2, this request waits for 3; one arriving after that release waits for
      // 4. The wait gives up m_, so other requests proceed.
      const uint64_t at = releases_;
      cv_.wait(l, [this, at] { return releases_ > at || stopping_; });
    }
  }
  // Sleeps without m_, so a delayed reply holds up neither the test nor other handlers.
  if (r.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
  res.status = r.status;
  if (!r.location.empty()) res.set_header("Location", r.location);
  if (r.kind == StubReply::Kind::Drop) {
    // Promise a body and end the connection before any of it is sent.
    res.set_content_provider(
        64, "application/json",
        [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  res.set_content(r.body, "text/html");
}

}  // namespace tztest
