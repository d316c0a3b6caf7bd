// The game's web service as a test stand-in: a cpp-httplib server on
// 127.0.0.1 that records every request (path, headers, raw body) and answers
// each path with a chosen reply: a body and status, after a delay, never
// (until released), or by dropping the connection mid-reply.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/local_server.h"

namespace tztest {

struct StubRequest {
  std::string method, path, body;
  std::multimap<std::string, std::string> headers;
  std::string header(const std::string& name) const;
};

struct StubReply {
  enum class Kind { Answer, Hang, Drop };
  Kind kind = Kind::Answer;
  int status = 200;
  std::string body;
  int delayMs = 0;  // real time before the answer
  std::string location;  // the Location header, when set
  static StubReply text(std::string body, int status = 200);
  static StubReply hang(std::string laterBody = "");  // answers once released
  static StubReply drop();
  static StubReply delayed(std::string body, int ms);
  // A redirect to `to` (a full address), with a body of its own.
  static StubReply moved(int status, std::string to, std::string body = "");
};

class WebServiceStub {
 public:
  WebServiceStub();
  ~WebServiceStub();
  bool start();
  void stop();
  // The base address the game is given ("http://127.0.0.1:PORT/svc/").
  std::string base() const;
  // The reply for a path under the base ("loadMyTop25.php"); others get the
  // default reply.
  void answer(const std::string& name, StubReply r);
  void answerOthers(StubReply r);
  // Lets the requests hanging now answer (later ones hang again).
  void release();
  std::vector<StubRequest> requests();
  size_t count();
  // Waits (real time) until n requests arrived; false on time-out.
  bool waitFor(size_t n, int ms = 5000);

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  LocalServer server_;
  std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, StubReply> replies_;
  StubReply others_;
  std::vector<StubRequest> seen_;
  uint64_t releases_ = 0;
  bool stopping_ = false;
};

}  // namespace tztest
