// Runs the built tazzerin program as a child process with a time limit, for
// tests of what the program does as a whole (exit statuses, files it leaves).
#pragma once

#include <fcntl.h>
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tztest {

struct ProgramResult {
  bool finished = false;  // false: killed at the time limit
  int exitCode = -1;      // when it exited
  int signal = 0;         // when a signal ended it
  std::string err;        // standard error
};

// Starts `program args...` with standard input from `stdinPath` ("" for
// /dev/null) and standard output and error into the given files.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& stdinPath, const std::string& outPath,
                          const std::string& errPath) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int in = ::open(stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY);
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Starts the program as startProgram does, with standard output into a pipe
// whose reading end is returned in `outFd` (the caller closes it).
inline pid_t startProgramPiped(const std::string& program, const std::vector<std::string>& args,
                               const std::string& errPath, int& outFd) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid != 0) {
    ::close(fds[1]);
    outFd = fds[0];
    return pid;
  }
  int in = ::open("/dev/null", O_RDONLY);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || err < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(fds[1], 1);
  ::dup2(err, 2);
  ::close(fds[0]);
  ::close(fds[1]);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Reads `fd` until a line equal to `line` arrives (true) or the output ends
// (false). Blocks on the pipe: no polling.
inline bool readUntilLine(int fd, const std::string& line) {
  std::string buf;
  char chunk[4096];
  for (;;) {
    for (size_t nl; (nl = buf.find('\n')) != std::string::npos; buf.erase(0, nl + 1))
      if (buf.compare(0, nl, line) == 0 && nl == line.size()) return true;
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf.append(chunk, size_t(n));
  }
}

// Waits up to `limitMs` for the child; kills it (SIGKILL) past that.
inline ProgramResult waitProgram(pid_t pid, long limitMs) {
  ProgramResult r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  int status = 0;
  for (;;) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      r.finished = true;
      break;
    }
    if (got < 0 || std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the program to its end (or the limit) and returns what it said on
// standard error.
inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& scratchDir, long limitMs = 20000,
                                const std::string& stdinPath = "") {
  const std::string out = scratchDir + "/program.out", err = scratchDir + "/program.err";
  ProgramResult r = waitProgram(startProgram(program, args, stdinPath, out, err), limitMs);
  r.err = readText(err);
  return r;
}

}  // namespace tztest
