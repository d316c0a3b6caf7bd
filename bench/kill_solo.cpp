// Solo play killed at random moments (scripts/kill-solo.sh). Plays solo
// boards with the real program (headless, its script fed line by line at a
// player's pace), kills it with SIGKILL at a random moment, starts it again
// and counts:
//   - words shown: the scored word and its coins were on screen for 30 ms
//     or more of real time before the kill;
//   - of those, words lost: not in "tileSet.json" after the restart;
//   - out of step: "data.json" and "tileSet.json" disagree after the restart
//     (the player's coins "CN" less the board's payout "CPO" is the same
//     for every word of a board), or a new board came back without its own
//     seconds.
// The boards are the program's own deals; the words are found on them with
// the game's word list and its rule of touching tiles. Exits 1 when a shown
// word was lost or the files were out of step.
//
//   kill_solo --program PATH --resources DIR [--docs DIR] [--kills N]
//             [--seed N] [--pace-ms N] [--shown-ms N]
// --pace-ms: the most between two words (the least is a quarter of it).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kLetters = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";  // the letter table's order

struct Options {
  std::string program, resources, docs;
  int kills = 200, paceMs = 600, shownMs = 30;  // a word every 150 to 600 ms
  unsigned seed = std::random_device{}();
};

// The word list, and every prefix of its words, for the board search.
struct Words {
  std::unordered_set<std::string> words, prefixes;
  bool load(const std::string& path) {
    std::ifstream in(path);
    for (std::string w; std::getline(in, w);) {
      while (!w.empty() && (w.back() == '\r' || w.back() == ' ')) w.pop_back();
      if (w.size() < 3 || w.size() > 6) continue;  // short words trace quickly and surely
      words.insert(w);
      for (size_t n = 1; n < w.size(); ++n) prefixes.insert(w.substr(0, n));
    }
    return !words.empty();
  }
};

// Words on a board: tile paths through touching tiles (8 ways), no tile twice.
std::vector<std::pair<std::string, std::vector<int>>> findWords(const std::string& board, const Words& dict) {
  std::map<std::string, std::vector<int>> found;
  std::vector<int> path;
  std::string word;
  std::function<void(int)> walk = [&](int t) {
    path.push_back(t);
    word.push_back(board[size_t(t - 1)]);
    if (dict.words.count(word) && !found.count(word)) found[word] = path;
    if (dict.prefixes.count(word)) {
      const int r = (t - 1) / 5, c = (t - 1) % 5;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if ((!dr && !dc) || rr < 0 || rr > 3 || cc < 0 || cc > 4) continue;
          const int next = rr * 5 + cc + 1;
          if (std::find(path.begin(), path.end(), next) == path.end()) walk(next);
        }
    }
    path.pop_back();
    word.pop_back();
  };
  for (int t = 1; t <= 20; ++t) walk(t);
  return {found.begin(), found.end()};
}

// A tile's centre on the 480 x 320 content.
std::pair<int, int> centre(int tile) { return {46 + 82 * ((tile - 1) % 5), 95 + 62 * ((tile - 1) / 5)}; }

std::string dragLine(const std::vector<int>& tiles) {
  std::string s = "drag";
  for (int t : tiles) {
    auto [x, y] = centre(t);
    s += " " + std::to_string(x) + " " + std::to_string(y);
  }
  // A single-segment drag needs two points; every word has three tiles or more.
  return s;
}

json readJson(const fs::path& p) {
  std::ifstream in(p);
  if (!in) return nullptr;
  json j = json::parse(in, nullptr, false);
  return j.is_discarded() ? json(nullptr) : j;
}

// What the two files say after a restart.
struct Disk {
  bool ok = false;
  std::string board;  // letters, "" when no board
  std::set<std::string> used;
  int64_t cn = 0, cpo = 0, cwc = 0, mt = 0;
};
Disk readDisk(const fs::path& docs) {
  Disk d;
  const json data = readJson(docs / "data.json"), tiles = readJson(docs / "tileSet.json");
  if (!data.is_object() || !tiles.is_object()) return d;
  d.cn = data.value("CN", int64_t(0));
  d.cpo = tiles.value("CPO", int64_t(0));
  d.cwc = tiles.value("CWC", int64_t(0));
  d.mt = tiles.value("MT", int64_t(0));
  const json l = tiles.value("CLTT", json());
  if (tiles.value("CGS", false) && l.is_array() && l.size() == 20) {
    for (const json& v : l) {
      const int i = v.is_number() ? v.get<int>() : 0;
      d.board += i >= 1 && i <= 26 ? kLetters[size_t(i - 1)] : '?';
    }
  }
  for (const json& w : tiles.value("CWT", json::array()))
    if (w.is_string()) d.used.insert(w.get<std::string>());
  d.ok = true;
  return d;
}

// The program with its script on a pipe and its output on another.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buf;
};
Child start(const Options& o, const std::string& errPath) {
  int toChild[2], fromChild[2];
  Child c;
  if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return c;
  std::vector<std::string> all{o.program, "--headless", "--no-purchases", "--no-adverts", "--mute", "--resources", o.resources, "--documents", o.docs, "--script", "-"};
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  c.pid = ::fork();
  if (c.pid == 0) {
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    if (err >= 0) ::dup2(err, 2);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    ::execv(o.program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  c.in = toChild[1];
  c.out = fromChild[0];
  return c;
}
bool send(Child& c, const std::string& lines) {
  const char* p = lines.data();
  size_t left = lines.size();
  while (left > 0) {
    ssize_t n = ::write(c.in, p, left);
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}
// Lines up to and with `until`; nullopt when the output ends first.
std::optional<std::vector<std::string>> readUntil(Child& c, const std::string& until) {
  std::vector<std::string> lines;
  char chunk[8192];
  for (;;) {
    for (size_t nl; (nl = c.buf.find('\n')) != std::string::npos;) {
      std::string line = c.buf.substr(0, nl);
      c.buf.erase(0, nl + 1);
      if (line == until) return lines;
      lines.push_back(std::move(line));
    }
    ssize_t n = ::read(c.out, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    c.buf.append(chunk, size_t(n));
  }
}
int finish(Child& c) {
  if (c.in >= 0) ::close(c.in);
  if (c.out >= 0) ::close(c.out);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  return status;
}

// The game's own start, on the saved folder: it settles what a kill left.
bool restart(const Options& o, const std::string& errPath) {
  Child c = start(o, errPath);
  if (c.pid <= 0) return false;
  send(c, "quit\n");
  const int status = finish(c);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char* kOpening = "advance 3000\ntap 240 45\nadvance 8000\necho ready\n";
}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--program") o.program = value();
    else if (a == "--resources") o.resources = value();
    else if (a == "--docs") o.docs = value();
    else if (a == "--kills") o.kills = std::stoi(value());
    else if (a == "--seed") o.seed = unsigned(std::stoul(value()));
    else if (a == "--pace-ms") o.paceMs = std::stoi(value());
    else if (a == "--shown-ms") o.shownMs = std::stoi(value());
    else {
      std::cerr << "usage: kill_solo --program PATH --resources DIR [--docs DIR] [--kills N] [--seed N]"
                   " [--pace-ms N] [--shown-ms N]\n";
      return 2;
    }
  }
  if (o.program.empty() || o.resources.empty()) {
    std::cerr << "kill_solo: --program and --resources are needed\n";
    return 2;
  }
  Words dict;
  if (!dict.load(o.resources + "/wordlist.txt")) {
    std::cerr << "kill_solo: no word list in " << o.resources << "\n";
    return 2;
  }
  if (o.docs.empty()) o.docs = (fs::temp_directory_path() / ("kill_solo_" + std::to_string(::getpid()))).string();
  fs::remove_all(o.docs);
  fs::create_directories(o.docs);
  const std::string errPath = o.docs + ".err";
  // Game 20, no prompts in the way (no rating request, no gift), sound off.
  std::ofstream(fs::path(o.docs) / "data.json") << R"({"SP": 20, "GF1": true, "GF2": -1, "SFX": false, "MFX": false})";
  ::signal(SIGPIPE, SIG_IGN);  // a killed program's script pipe
  std::mt19937 rng(o.seed);
  {
    // The first board (the game shows its help before a first deal); every
    // later one is the game's own.
    json letters = json::array(), gems = json::array();
    const std::string common = "AAEEIOUSTRNLCDMPBGH";
    for (int i = 0; i < 20; ++i) {
      letters.push_back(int(kLetters.find(common[rng() % common.size()])) + 1);
      gems.push_back(int(rng() % 5) + 1);
    }
    std::ofstream(fs::path(o.docs) / "tileSet.json")
        << json{{"MMT", 120}, {"MT", 120}, {"CPO", 0}, {"CMSG", " "}, {"CWC", 0}, {"CLTT", letters},
                {"CCB", gems}, {"CLTTN", letters}, {"CCBN", gems}, {"MPO", 0}, {"CWT", json::array()},
                {"CGS", true}}
               .dump();
  }
  std::cout << "kill_solo: seed " << o.seed << ", " << o.kills << " kills, documents " << o.docs << "\n";

  int kills = 0, rounds = 0, boards = 0, shown = 0, lost = 0, outOfStep = 0, newBoardWrong = 0,
      traced = 0, notScored = 0, restartsFailed = 0;
  int64_t startupMs = 400;
  // The board in play and its invariant (coins less payout).
  std::string board;
  int64_t invariant = 0;
  // The words shown in the last killed round, with when they were shown.
  std::vector<std::pair<std::string, Clock::time_point>> shownAt;
  Clock::time_point killedAt{};
  bool wasKilled = false;
  int lostClean = 0;

  while (kills < o.kills) {
    ++rounds;
    if (!restart(o, errPath)) {
      ++restartsFailed;
      std::cerr << "kill_solo: the program did not start cleanly:\n" << std::ifstream(errPath).rdbuf() << "\n";
      if (restartsFailed > 3) return 2;
    }
    const Disk d = readDisk(o.docs);
    // What the kill left, read as the next start found it.
    if (d.ok && !board.empty()) {
      if (d.board == board) {
        for (const auto& [w, at] : shownAt) {
          if (wasKilled && killedAt - at < std::chrono::milliseconds(o.shownMs)) continue;
          if (wasKilled) ++shown;
          if (!d.used.count(w)) {
            ++(wasKilled ? lost : lostClean);
            std::cout << "LOST " << w << " shown "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(killedAt - at).count()
                      << " ms before the kill\n";
          }
        }
        if (d.cn - d.cpo != invariant) {
          ++outOfStep;
          std::cout << "OUT OF STEP: CN " << d.cn << " CPO " << d.cpo << ", expected CN - CPO = " << invariant
                    << "\n";
        }
      } else if (!d.board.empty()) {
        // A new deal: on disk from its start, with its own clock.
        if (d.cwc != 0 || d.cpo != 0 || !d.used.empty() || d.mt < 100) {
          ++newBoardWrong;
          std::cout << "NEW BOARD OUT OF STEP: CWC " << d.cwc << " CPO " << d.cpo << " MT " << d.mt << "\n";
        }
        for (const auto& [w, at] : shownAt)
          if (wasKilled && killedAt - at >= std::chrono::milliseconds(o.shownMs)) ++shown;  // the board before
      }
    }
    shownAt.clear();
    if (d.ok && d.board != board) ++boards;
    board = d.ok ? d.board : "";
    invariant = d.cn - d.cpo;

    if (std::getenv("KILL_SOLO_DEBUG")) std::cerr << "board " << board << " MT " << d.mt << "\n";
    std::vector<std::pair<std::string, std::vector<int>>> todo;
    if (!board.empty())
      for (auto& [w, path] : findWords(board, dict))
        if (!d.used.count(w)) todo.emplace_back(w, path);
    std::shuffle(todo.begin(), todo.end(), rng);
    const bool endBoard = board.empty() || todo.empty() || d.mt < 20;
    // Each word costs about 4.1 s of the board's clock.
    if (!endBoard && todo.size() > size_t(d.mt - 10) / 5) todo.resize(size_t(d.mt - 10) / 5);

    Child c = start(o, errPath);
    if (c.pid <= 0) return 2;
    const Clock::time_point began = Clock::now();
    // The kill comes at a random moment: during start-up, a word, a save.
    const int64_t span = startupMs + int64_t(std::min<size_t>(todo.size(), 3)) * o.paceMs;
    // A board's end and the next deal are cut short in half the rounds that play them.
    int64_t killAfter = std::uniform_int_distribution<int64_t>(0, endBoard ? 2 * startupMs + 100 : span)(rng);
    if (endBoard && rng() % 2) killAfter = 60000;
    std::atomic<bool> done{false};
    std::atomic<bool> killed{false};
    Clock::time_point killTime{};
    std::thread killer([&] {
      const auto when = began + std::chrono::milliseconds(killAfter);
      while (!done && Clock::now() < when) std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (!done) {
        killTime = Clock::now();
        ::kill(c.pid, SIGKILL);
        killed = true;
      }
    });
    send(c, kOpening);
    auto ready = readUntil(c, "ready");
    if (ready && rounds <= 3) startupMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
    if (ready && endBoard) {
      // The clock runs out; then the buttons as they come: NO THANKS to the
      // extension, NEW GAME, OK to a high score, PLAY without the boost.
      send(c, "advance 125000\n");
      bool dealt = false;
      for (int step = 0; step < 8 && !dealt; ++step) {
        send(c, "texts\necho screen " + std::to_string(step) + "\n");
        auto lines = readUntil(c, "screen " + std::to_string(step));
        if (!lines) break;
        std::string tapAt;
        for (const char* label : {"\"NO THANKS\"", "\"NEW GAME\"", "\"OK\"", "\"PLAY\""})
          for (const std::string& l : *lines)
            if (tapAt.empty() && l.size() > 5 && l.compare(l.size() - std::strlen(label), std::string::npos, label) == 0)
              tapAt = l.substr(5, l.size() - 5 - std::strlen(label)), dealt = std::strcmp(label, "\"PLAY\"") == 0;
        if (tapAt.empty()) break;
        send(c, "tap " + tapAt + "\nadvance " + (dealt ? "8000" : "4000") + "\n");
      }
      send(c, "echo dealt\nquit\n");
      readUntil(c, "dealt");
      if (std::getenv("KILL_SOLO_DEBUG"))
        std::cerr << "end of board: " << (dealt ? "dealt" : "no deal") << ", kill after " << killAfter << "\n";
    } else if (ready) {
      int k = 0;
      // A player's pace: a word every paceMs / 4 to paceMs.
      std::uniform_int_distribution<int> pace(o.paceMs / 4, std::max(0, o.paceMs));
      for (const auto& [w, path] : todo) {
        ++k;
        ++traced;
        if (!send(c, dragLine(path) + "\ntexts\necho shown " + std::to_string(k) + "\nadvance 4000\n")) break;
        auto lines = readUntil(c, "shown " + std::to_string(k));
        if (!lines) break;
        const Clock::time_point at = Clock::now();
        // The scored word flies up with the new coin figures in the same step.
        const std::string mark = " \"" + w + "\"";
        const bool onScreen = std::any_of(lines->begin(), lines->end(), [&](const std::string& l) {
          return l.size() >= mark.size() && l.compare(l.size() - mark.size(), mark.size(), mark) == 0;
        });
        if (onScreen) shownAt.emplace_back(w, at);
        else if (++notScored <= 2 && std::getenv("KILL_SOLO_DEBUG")) {
          std::cerr << "not scored: " << w << " " << dragLine(path) << "\n";
          for (auto& l : *lines) std::cerr << "  " << l << "\n";
        }
        // Waits for the next word, or for the kill.
        const auto next = Clock::now() + std::chrono::milliseconds(pace(rng));
        while (!killed && Clock::now() < next) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (killed) break;
      }
      if (!killed) send(c, "quit\n");
    }
    if (!killed) {
      // Played out before the kill came: the words are all on disk by the clean exit.
      done = true;
      killer.join();
      finish(c);
      wasKilled = false;
    } else {
      killer.join();
      finish(c);
      ++kills;
      killedAt = killTime;
      wasKilled = true;
    }
    if (rounds % 100 == 0)
      std::cout << "  " << kills << " kills, " << shown << " shown, " << lost << " lost, " << outOfStep
                << " out of step\n" << std::flush;
  }
  std::cout << "kill_solo: " << kills << " kills in " << rounds << " rounds on " << boards << " boards; "
            << traced << " words traced (" << notScored << " not scored: refused or cut by the kill); "
            << shown << " words shown for " << o.shownMs << " ms or more before a kill, " << lost
            << " of them lost; " << outOfStep << " out of step; " << newBoardWrong
            << " new boards without their own seconds; " << lostClean
            << " words missing after a clean exit\n";
  std::error_code ec;
  if (!std::getenv("KILL_SOLO_DEBUG")) {
    fs::remove_all(o.docs, ec);
    fs::remove(errPath, ec);
  }
  return lost || outOfStep || newBoardWrong || lostClean ? 1 : 0;
}
