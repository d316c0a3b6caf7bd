#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <tuple>

#include "platform/core/http.h"
#include "support/local_server.h"

namespace {

using rt::Http;
using rt::HttpReply;
using rt::HttpRequest;

struct Seen {
  std::mutex m;
  std::string method, path, body, contentType, language;
  int count = 0;
  std::vector<std::string> hops;  // redirect steps and arrivals, in order
};

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server_.server();
    s.Post("/ok", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> l(seen_.m);
      seen_.method = req.method;
      seen_.path = req.path;
      seen_.body = req.body;
      seen_.contentType = req.get_header_value("Content-Type");
      seen_.language = req.get_header_value("Accept-Language");
      ++seen_.count;
      res.set_content("saved 1", "text/plain");
    });
    s.Post("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("database down", "text/plain");
    });
    s.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      res.set_content("late", "text/plain");
    });
    // Bodies at and past the reply limit: declared, chunked, and never ending.
    s.Post("/full", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(rt::kMaxReplyBytes, 'a'), "text/plain");
    });
    s.Post("/declared", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(rt::kMaxReplyBytes + 1, 'a'), "text/plain");
    });
    s.Post("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        std::string part(rt::kMaxReplyBytes / 2 + 1, 'b');
        sink.write(part.data(), part.size());
        sink.write(part.data(), part.size());
        sink.done();
        return true;
      });
    });
    s.Post("/endless", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        static const std::string part(64 * 1024, 'c');
        while (!stopStreaming_ && sink.write(part.data(), part.size())) streamed_ += part.size();
        return false;
      });
    });
    // A moved service: each hop names where to ask next.
    auto hop = [this](int status, std::string where) {
      return [this, status, where](const httplib::Request& req, httplib::Response& res) {
        std::string to = where;
        if (to.find("PORT") != std::string::npos) to.replace(to.find("PORT"), 4, std::to_string(server_.port()));
        {
          std::lock_guard<std::mutex> l(seen_.m);
          seen_.hops.push_back(req.method + " " + req.path);
        }
        res.status = status;
        if (!to.empty()) res.set_header("Location", to);
        res.set_content(R"({"status":"success"})", "application/json");
      };
    };
    for (auto [path, status, to] : std::initializer_list<std::tuple<const char*, int, const char*>>{
             {"/moved301", 301, "/new/ok"},
             {"/moved302", 302, "/new/ok"},
             {"/moved307", 307, "/new/ok"},
             {"/moved308", 308, "http://127.0.0.1:PORT/new/ok"},
             {"/twice", 302, "/moved307"},
             {"/nowhere", 302, ""},
             {"/loop", 302, "/loop"},
             {"/otherhost", 302, "http://localhost:PORT/new/ok"},
             {"/toftp", 302, "ftp://127.0.0.1:PORT/new/ok"},
             {"/tofile", 302, "file:///etc/hostname"},
             {"/created", 201, ""},
             {"/notmodified", 304, ""}}) {
      s.Post(path, hop(status, to));
      s.Get(path, hop(status, to));
    }
    auto arrived = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> l(seen_.m);
      seen_.hops.push_back(req.method + " " + req.path + " " + req.body);
      res.set_content("arrived", "text/plain");
    };
    s.Post("/new/ok", arrived);
    s.Get("/new/ok", arrived);
    ASSERT_TRUE(server_.start());
  }
  void TearDown() override { stopStreaming_ = true; }

  // Sends one request and waits (real time) for its reply.
  HttpReply send(HttpRequest req) {
    HttpReply got;
    int calls = 0;
    http_.post(req, [&](const HttpReply& r) {
      got = r;
      ++calls;
    });
    // Together with the check below this pins the contract for every request sent here, failures
    // included: no callback inside post(), exactly one by the end of waitIdle().
    EXPECT_EQ(calls, 0) << "the reply must not arrive inside post()";
    EXPECT_TRUE(http_.waitIdle(10000, nullptr));
    EXPECT_EQ(calls, 1);
    return got;
  }

  std::atomic<bool> stopStreaming_{false};
  std::atomic<size_t> streamed_{0};
  tztest::LocalServer server_;
  Http http_;
  Seen seen_;
};

TEST_F(HttpTest, PostSendsHeadersAndBodyAsGivenAndReturnsTheBody) {
  HttpRequest req;
  req.url = server_.url("/ok");
  req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept-Language", "en-US"}};
  req.body = "&device_token=QUJD+/=";  // sent as is, not URL-encoded
  HttpReply r = send(req);
  EXPECT_FALSE(r.isError) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "saved 1");
  std::lock_guard<std::mutex> l(seen_.m);
  EXPECT_EQ(seen_.count, 1);
  EXPECT_EQ(seen_.method, "POST");
  EXPECT_EQ(seen_.path, "/ok");
  EXPECT_EQ(seen_.body, "&device_token=QUJD+/=");
  EXPECT_EQ(seen_.contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(seen_.language, "en-US");
  ASSERT_EQ(http_.sent().size(), 1u);
  // The client's own log must hold the body as given too, with "+", "/" and "=" unescaped.
  EXPECT_EQ(http_.sent()[0].request.body, req.body);
}

TEST_F(HttpTest, ReplyBodiesPastTheLimitAreErrors) {
  struct Case {
    const char* path;
    bool isError;
  } cases[] = {{"/full", false}, {"/declared", true}, {"/chunked", true}, {"/endless", true}};
  for (const auto& c : cases) {
    HttpRequest req;
    req.url = server_.url(c.path);
    // Shorter than the 10 s that send() waits, so a client that read on until its time-out would
    // still produce a reply to compare.
    req.timeoutMs = 8000;
    HttpReply r = send(req);
    EXPECT_EQ(r.isError, c.isError) << c.path << ": " << r.error;
    if (c.isError) {
      // A time-out would be an error as well; the text tells the two apart. No partial body may be
      // handed over.
      EXPECT_NE(r.error.find("larger than 1048576 bytes"), std::string::npos) << c.path << ": " << r.error;
      EXPECT_TRUE(r.body.empty()) << c.path;
    } else {
      EXPECT_EQ(r.body.size(), rt::kMaxReplyBytes);
    }
  }
  // The endless stream was cut off near the limit, not read to the time-out.
  EXPECT_LT(streamed_.load(), 64 * rt::kMaxReplyBytes);
}

TEST_F(HttpTest, ServerErrorIsAnErrorWithStatusAndBody) {
  HttpRequest req;
  req.url = server_.url("/fail");
  HttpReply r = send(req);
  // The exchange itself worked, so status and body are kept. A transport error, as in the two
  // tests below, has status 0 and an error text instead.
  EXPECT_TRUE(r.isError);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "database down");
}

// Only a 2xx reply is an answer; a redirect is followed on the same host over
// http or https, a few hops, as a browser would; its own body never counts.
TEST_F(HttpTest, RedirectsOfTheSameHostAreFollowedAndOnlyA2xxReplyIsAnAnswer) {
  struct Case {
    const char* path;
    bool isError;
    long status;
    const char* body;
    std::vector<std::string> hops;
  } cases[] = {
      {"/moved301", false, 200, "arrived", {"POST /moved301", "GET /new/ok "}},
      {"/moved302", false, 200, "arrived", {"POST /moved302", "GET /new/ok "}},
      {"/moved307", false, 200, "arrived", {"POST /moved307", "POST /new/ok payout=5"}},
      {"/moved308", false, 200, "arrived", {"POST /moved308", "POST /new/ok payout=5"}},
      {"/twice", false, 200, "arrived", {"POST /twice", "GET /moved307", "GET /new/ok "}},
      {"/nowhere", true, 302, R"({"status":"success"})", {"POST /nowhere"}},
      {"/loop", true, 0, "", {"POST /loop", "GET /loop", "GET /loop", "GET /loop"}},
      {"/otherhost", true, 0, "", {"POST /otherhost"}},
      {"/toftp", true, 0, "", {"POST /toftp"}},
      {"/tofile", true, 0, "", {"POST /tofile"}},
      {"/created", false, 201, R"({"status":"success"})", {"POST /created"}},
      {"/notmodified", true, 304, "", {"POST /notmodified"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    {
      std::lock_guard<std::mutex> l(seen_.m);
      seen_.hops.clear();
    }
    HttpRequest req;
    req.url = server_.url(c.path);
    req.body = "payout=5";
    HttpReply r = send(req);
    EXPECT_EQ(r.isError, c.isError) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    if (c.isError) {
      EXPECT_FALSE(r.error.empty());
    }
    std::lock_guard<std::mutex> l(seen_.m);
    EXPECT_EQ(seen_.hops, c.hops);
  }
}

TEST_F(HttpTest, TimeOutIsATransportError) {
  HttpRequest req;
  req.url = server_.url("/slow");
  req.timeoutMs = 100;
  HttpReply r = send(req);
  EXPECT_TRUE(r.isError);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpTest, RefusedPortIsATransportError) {
  int port = tztest::closedPort();
  ASSERT_GT(port, 0);
  HttpRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(port) + "/ok";
  HttpReply r = send(req);
  EXPECT_TRUE(r.isError);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
}

TEST_F(HttpTest, OnlyWebAddressesAreFetched) {
  // Even an address that is refused outright must be answered through waitIdle() like any other,
  // since send() checks for that.
  for (std::string url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "not a url"}) {
    HttpRequest req;
    req.url = url;
    HttpReply r = send(req);
    EXPECT_TRUE(r.isError) << url;
    EXPECT_TRUE(r.body.empty()) << url;
  }
}

TEST_F(HttpTest, RepliesComeThroughDeliverAndMayStartAnotherRequest) {
  std::vector<std::string> order;
  int delivered = 0;
  // Stands in the place where a caller could move replies to its own loop; here it counts them and
  // runs each at once.
  auto deliver = [&](const std::function<void()>& fn) {
    ++delivered;
    fn();
  };
  HttpRequest first;
  first.url = server_.url("/ok");
  http_.post(first, [&](const HttpReply& r) {
    order.push_back("first " + r.body);
    HttpRequest second;
    second.url = server_.url("/fail");
    // Posted from inside the first reply. waitIdle() must notice the new transfer and go on
    // waiting, or it would return with only one entry in the list.
    http_.post(second, [&](const HttpReply& r2) { order.push_back("second " + std::to_string(r2.status)); });
  });
  EXPECT_EQ(http_.pending(), 1u);
  ASSERT_TRUE(http_.waitIdle(10000, deliver));
  EXPECT_EQ(order, (std::vector<std::string>{"first saved 1", "second 500"}));
  EXPECT_EQ(delivered, 2);
  EXPECT_EQ(http_.pending(), 0u);
}

TEST_F(HttpTest, DestroyedWithATransferPendingCallsNothing) {
  bool called = false;
  {
    // waitIdle() is not called, so the client is destroyed with its reply undelivered. The
    // callback must be discarded, not run by the destructor.
    Http local;
    HttpRequest req;
    req.url = server_.url("/ok");
    local.post(req, [&](const HttpReply&) { called = true; });
  }
  EXPECT_FALSE(called);
}

TEST(TcpProbe, ConnectsToAListeningPortOnly) {
  tztest::LocalServer server;
  ASSERT_TRUE(server.start());
  EXPECT_TRUE(rt::tcpProbe("127.0.0.1", server.port(), 2000));
  int closed = tztest::closedPort();
  ASSERT_GT(closed, 0);
  EXPECT_FALSE(rt::tcpProbe("127.0.0.1", closed, 2000));
  // Port 0 cannot be connected to; it gives false just like a refused connection.
  EXPECT_FALSE(rt::tcpProbe("127.0.0.1", 0, 2000));
  EXPECT_FALSE(rt::tcpProbe("", 80, 2000));
}

}  // namespace
