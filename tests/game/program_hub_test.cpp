// The hub as a program of its own: started detached by a game, it serves
// players after the game is gone and stops on a signal.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/standins/game_network.h"
#include "platform/standins/hub_store.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

int freePort() {
  auto s = rt::TcpHubServer::start(0, "");
  return s ? s->port() : 0;
}

// A hello on a fresh connection: the reply line, or "" when nothing answers.
std::string helloOn(int port, const std::string& id) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string got;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string h =
        json{{"op", "hello"}, {"id", id}, {"alias", id}, {"secret", "secret-of-" + id + "-00000000"}, {"rid", 1}}.dump() +
        "\n";
    ::send(fd, h.data(), h.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    char buf[4096];
    while (got.find('\n') == std::string::npos && ::poll(&p, 1, 3000) > 0) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
  }
  ::close(fd);
  return got;
}

TEST(HubProgram, StartedDetachedItServesAndStopsOnASignal) {
#ifndef TZ_PROGRAM_PATH
  GTEST_SKIP() << "the tazzerin target is not part of this build";
#else
  if (!fs::exists(TZ_PROGRAM_PATH)) GTEST_SKIP() << "build the tazzerin target to run this test";
  auto dir = tztest::freshTempDir("tz_hubprog_");
  fs::create_directories(dir);
  const std::string file = (dir / "matches.json").string();
  const int port = freePort();
  ASSERT_GT(port, 0);
  ASSERT_TRUE(rt::startHubProcess(TZ_PROGRAM_PATH, port, file));
  // The starter returned at once: the hub lives on as a process of its own.
  std::string pidText;
  for (int i = 0; i < 300 && pidText.empty(); ++i) {
    pidText = tztest::readText(file + ".pid");
    if (pidText.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(pidText.empty()) << "the hub writes its process id beside its file";
  const pid_t pid = pid_t(std::stol(pidText));
  EXPECT_NE(::getpgid(pid), ::getpgid(0)) << "a session of its own";
  const std::string reply = helloOn(port, "A-1");
  ASSERT_FALSE(reply.empty());
  json r = json::parse(reply.substr(0, reply.find('\n')));
  EXPECT_TRUE(r["ok"].get<bool>());
  EXPECT_TRUE(r["hub"].is_string());
  EXPECT_TRUE(fs::exists(rt::hubDatabasePath(file))) << "the new hub made its database";
  EXPECT_EQ(rt::hubServingPort(file), port) << "the database names the port it is served on";
  // A second hub exits at once instead of taking over: on the port, or on
  // the file another port serves (it would hand out the same match ids).
  const int otherPort = freePort();
  struct Case {
    const char* what;
    int port;
    std::string file;
    int exitCode;
    std::string says;
  } cases[] = {
      {"the same port", port, (dir / "other.json").string(), 1, "is a hub already running?"},
      {"the same file", otherPort, file, 2, "is already served by the hub on 127.0.0.1:" + std::to_string(port)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tztest::ProgramResult second =
        tztest::runProgram(TZ_PROGRAM_PATH, {"--hub", "--hub-port", std::to_string(c.port), "--hub-file", c.file},
                           dir.string(), 10000);
    EXPECT_EQ(second.exitCode, c.exitCode) << second.err;
    EXPECT_NE(second.err.find(c.says), std::string::npos) << second.err;
  }
  EXPECT_EQ(tztest::readText(file + ".pid"), pidText) << "the pid file still names the hub that serves";
  EXPECT_TRUE(helloOn(otherPort, "B-2").empty()) << "the second hub never listened";
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    // Gone, or a zombie waiting for a parent that may never reap it.
    const std::string stat = tztest::readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    gone = ::kill(pid, 0) != 0 || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  EXPECT_FALSE(fs::exists(file + ".pid")) << "its own process id file goes with it";
  EXPECT_TRUE(helloOn(port, "A-1").empty());
  std::error_code ec;
  fs::remove_all(dir, ec);
#endif
}

}  // namespace
