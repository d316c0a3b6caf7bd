// Where the hub keeps its players and turn-based matches: one SQLite
// database in WAL mode, a row per player and per match, written in one
// transaction per request. One hub serves a database at a time; it holds a
// lock file beside it that names its port.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace rt {

// The database of a hub file: an old "NAME.json" names "NAME.sqlite" beside
// it (the JSON file is imported once); any other name is the database.
std::string hubDatabasePath(const std::string& hubFile);
// The port of the hub that serves this hub file now, or 0 when none does.
int hubServingPort(const std::string& hubFile);
// The port a game of this hub file uses: the one its file is served on, if
// a hub serves it, else the one it was given.
int hubPortFor(const std::string& hubFile, int wanted);

// One row's text read strictly: an object, no deeper than kMaxJsonDepth,
// every number within double range, no key twice. Discarded otherwise, with
// why.
nlohmann::json parseHubRow(const std::string& text, std::string* why = nullptr);

// The members of a JSON object's text, each value's text as it stands,
// split without building or recursing into them: one member nested past
// any depth costs only itself. False when the text is no JSON object.
bool splitJsonObject(std::string_view text, std::vector<std::pair<std::string, std::string_view>>& members,
                     std::string* why = nullptr);

class HubStore {
 public:
  enum class Table { Players, Matches };
  enum class OpenResult { Ok, Served, Failed };
  // Opens (or makes) the database at path and takes its lock. Served: a
  // hub holds it, on *port (0 when it names none yet).
  static std::unique_ptr<HubStore> open(const std::string& path, OpenResult& result, int* port,
                                        std::string* error);
  ~HubStore();
  HubStore(const HubStore&) = delete;
  HubStore& operator=(const HubStore&) = delete;

  const std::string& path() const { return path_; }
  // Named in the lock file, for a second hub and for games looking.
  void setPort(int port);

  bool begin();
  // Runs fault (a test's injected write fault) first; false rolls back.
  bool commit(std::string* error, const std::function<bool(std::string*)>& fault = nullptr);
  void rollback();
  bool put(Table t, const std::string& id, const std::string& body);
  bool erase(Table t, const std::string& id);
  bool has(Table t, const std::string& id);
  void forEach(Table t, const std::function<void(const std::string& id, const std::string& body)>& fn);
  std::string meta(const std::string& key);
  bool setMeta(const std::string& key, const std::string& value);
  // A row that failed its checks, kept for a look by hand.
  bool keepAside(const std::string& kind, const std::string& key, const std::string& body, const std::string& why);
  size_t asideCount();
  const std::string& lastError() const { return error_; }

 private:
  HubStore() = default;
  // Copies the log into the database behind the hub's thread, on a
  // connection of its own, so no request waits for that write and its sync.
  void checkpointLoop();
  bool exec(const char* sql);
  sqlite3_stmt* prepare(const char* sql);
  bool step(sqlite3_stmt* s);
  std::string path_;
  sqlite3* db_ = nullptr;
  int lockFd_ = -1;
  std::string error_;
  sqlite3_stmt *putPlayer_ = nullptr, *putMatch_ = nullptr, *erasePlayer_ = nullptr, *eraseMatch_ = nullptr,
               *hasPlayer_ = nullptr, *hasMatch_ = nullptr, *getMeta_ = nullptr, *putMeta_ = nullptr,
               *aside_ = nullptr;
  bool inTx_ = false;
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointCv_;
  bool stopping_ = false;
};

}  // namespace rt
