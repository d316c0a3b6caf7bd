/*
 * Stores rows of JSON text in a SQLite file guarded by a lock file beside it, and reads such text
 * back strictly. HubStore::open takes an exclusive flock, opens the database, creates the tables,
 * prepares the statements and starts a checkpoint thread. The lock file doubles as a notice board:
 * setPort writes a port there, and hubServingPort trusts that number only while the lock is held.
 * Writes go through begin, the row methods and commit, sharing one connection, one inTx_ flag and
 * one error_ text. The destructor undoes all this in an order that releases the lock last.
 */
#include "platform/standins/hub_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

#include <sqlite3.h>

#include "platform/core/storage.h"

namespace rt {

using json = nlohmann::json;

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  // The size check must come first: with a shorter s the subtraction would wrap round to a huge
  // offset and compare would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lockPath(const std::string& db) { return db + ".lock"; }

int readPort(int fd) {
  // One byte more than pread may fill, so the text is zero-terminated for atoi.
  char buf[16] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  const int port = std::atoi(buf);
  // An empty file, text that is no number and a port outside 1 to 65535 all come back as 0, which
  // callers take as "no port named".
  return port > 0 && port < 65536 ? port : 0;
}

// Run on each open, so every statement has to be harmless on a database that already has its
// tables. In aside, n is assigned by SQLite and "at" defaults to the insert time in Unix seconds.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS players(id TEXT PRIMARY KEY, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS matches(id TEXT PRIMARY KEY, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS aside(n INTEGER PRIMARY KEY, kind TEXT, key TEXT, body TEXT, why TEXT,"
    " at INTEGER DEFAULT (strftime('%s','now')));";

}  // namespace

std::string hubDatabasePath(const std::string& hubFile) {
  // "hub.json" has 8 characters; the first 3 are kept, giving "hub.sqlite". HubStore::open does
  // not apply this mapping, so it must be given the mapped name for its lock file to be the one
  // hubServingPort looks at.
  if (endsWith(hubFile, ".json")) return hubFile.substr(0, hubFile.size() - 5) + ".sqlite";
  return hubFile;
}

int hubServingPort(const std::string& hubFile) {
  if (hubFile.empty()) return 0;
  // No O_CREAT: asking about a hub file that was never served leaves no lock file behind.
  const int fd = ::open(lockPath(hubDatabasePath(hubFile)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  int port = 0;
  // A shared lock is refused only while someone holds the exclusive one. A port left in the file
  // by a hub that died is ignored, because its lock went with the process.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) port = readPort(fd);
  ::close(fd);
  return port;
}

int hubPortFor(const std::string& hubFile, int wanted) {
  const int serving = hubServingPort(hubFile);
  // A hub that holds the lock but has not named its port yet also reads as 0, so wanted is used
  // then too.
  return serving > 0 ? serving : wanted;
}

json parseHubRow(const std::string& text, std::string* why) {
  // The parser would stop at a NUL and take the bytes before it.
  if (text.find('\0') != std::string::npos) {
    if (why) *why = "a NUL byte";
    return json(json::value_t::discarded);
  }
  // The depth and the numbers are checked by parseJson before anything is
  // built; duplicate keys here, as the value is built.
  json depthChecked = parseJson(text, why);
  if (depthChecked.is_discarded()) return depthChecked;
  // One set of names per object still open, innermost last. {"a":{"a":1}} passes because each "a"
  // lands in its own set; {"a":1,"a":2} fails at the second insert.
  std::vector<std::set<std::string>> keys;
  bool twice = false;
  json::parser_callback_t cb = [&](int, json::parse_event_t ev, json& parsed) {
    if (ev == json::parse_event_t::object_start) keys.emplace_back();
    else if (ev == json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
    else if (ev == json::parse_event_t::key && !keys.empty() && parsed.is_string() &&
             !keys.back().insert(parsed.get<std::string>()).second)
      twice = true;
    // Returning true keeps each value; duplicates are only noted here and refused after the parse.
    return true;
  };
  json v = json::parse(text, cb, /*allow_exceptions=*/false);
  // Tested before the type, so an array holding an object with a repeated key is reported for the
  // key.
  if (twice) {
    if (why) *why = "a key appears twice";
    return json(json::value_t::discarded);
  }
  if (!v.is_object()) {
    if (why) *why = "not an object";
    return json(json::value_t::discarded);
  }
  return v;
}

namespace {

void skipSpace(std::string_view t, size_t& i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
}

// Past a string token starting at t[i] == '"'; false when it never ends.
bool skipString(std::string_view t, size_t& i) {
  for (++i; i < t.size(); ++i) {
    // Steps over the escaped character as well, so the quote in \" does not end the string.
    if (t[i] == '\\') ++i;
    else if (t[i] == '"') {
      ++i;
      return true;
    }
  }
  return false;
}

// Past one value, brackets matched with a stack of our own (no recursion).
bool skipValue(std::string_view t, size_t& i) {
  if (i >= t.size()) return false;
  if (t[i] == '"') return skipString(t, i);
  if (t[i] != '{' && t[i] != '[') {
    const size_t start = i;
    while (i < t.size() && std::strchr(",}] \t\r\n", t[i]) == nullptr) ++i;
    // False when nothing was consumed, as for the missing value in {"a":}. The characters of a
    // scalar are not checked here, only where it ends.
    return i > start;
  }
  // The brackets still open, innermost last. For [{"x":"]"}] it grows to "[{", the quoted bracket
  // is skipped as part of a string, and the two closers empty it again.
  std::string open;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      if (!skipString(t, i)) return false;
      // skipString already left i after the closing quote, so the increment below must not run.
      continue;
    }
    if (c == '{' || c == '[') open += c;
    else if (c == '}' || c == ']') {
      if (open.empty() || open.back() != (c == '}' ? '{' : '[')) return false;
      open.pop_back();
      if (open.empty()) {
        ++i;
        return true;
      }
    }
    ++i;
  }
  return false;
}

}  // namespace

bool splitJsonObject(std::string_view t, std::vector<std::pair<std::string, std::string_view>>& members,
                     std::string* why) {
  auto bad = [&](const char* w) {
    if (why) *why = w;
    return false;
  };
  // The views put in members point into t, so the caller's text must outlive them. For
  // {"a":[1,2],"b":3} the result is "a" with [1,2] and "b" with 3. Repeated keys are all kept, in
  // text order, and after a failure the members read so far remain.
  members.clear();
  size_t i = 0;
  if (t.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a byte-order mark, as the parser allows
  skipSpace(t, i);
  if (i >= t.size() || t[i] != '{') return bad("not an object");
  ++i;
  skipSpace(t, i);
  if (i < t.size() && t[i] == '}') {
    ++i;
  } else {
    for (;;) {
      skipSpace(t, i);
      if (i >= t.size() || t[i] != '"') return bad("not valid JSON");
      const size_t k = i;
      if (!skipString(t, i)) return bad("not valid JSON");
      const json key = json::parse(t.substr(k, i - k), nullptr, false);
      if (!key.is_string()) return bad("not valid JSON");
      skipSpace(t, i);
      if (i >= t.size() || t[i] != ':') return bad("not valid JSON");
      ++i;
      skipSpace(t, i);
      const size_t v = i;
      if (!skipValue(t, i)) return bad("not valid JSON");
      members.emplace_back(key.get<std::string>(), t.substr(v, i - v));
      skipSpace(t, i);
      if (i < t.size() && t[i] == ',') {
        ++i;
        // The next round demands a quote, so a trailing comma as in {"a":1,} is refused.
        continue;
      }
      if (i < t.size() && t[i] == '}') {
        ++i;
        break;
      }
      return bad("not valid JSON");
    }
  }
  skipSpace(t, i);
  // Anything but white space after the closing brace makes the whole text invalid.
  if (i != t.size()) return bad("not valid JSON");
  return true;
}

// ================================================================ store

std::unique_ptr<HubStore> HubStore::open(const std::string& path, OpenResult& result, int* port,
                                         std::string* error) {
  // Every early return below leaves this in place except the Served one; Ok is set only once
  // everything works. The destructor of s cleans up whatever was acquired by then.
  result = OpenResult::Failed;
  if (port) *port = 0;
  std::unique_ptr<HubStore> s(new HubStore());
  s->path_ = path;
  // The lock first: a second hub never opens the database to write.
  s->lockFd_ = ::open(lockPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (s->lockFd_ < 0) {
    if (error) *error = lockPath(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(s->lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      result = OpenResult::Served;
      if (port) *port = readPort(s->lockFd_);
      if (error) *error = "served by another hub";
    } else if (error) {
      *error = lockPath(path) + ": " + std::strerror(errno);
    }
    // db_ is still null here, which keeps the destructor from truncating the lock file and wiping
    // the other hub's port.
    return nullptr;
  }
  // Clears a port left by an earlier hub, so askers get 0 until setPort is called.
  if (::ftruncate(s->lockFd_, 0) != 0) {
    // Only the port goes unnamed; the lock is held.
  }
  if (sqlite3_open_v2(path.c_str(), &s->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    if (error) *error = s->db_ ? sqlite3_errmsg(s->db_) : "cannot open";
    return nullptr;
  }
  // The players' hashed secrets are in it: owner-only (its journal files
  // take the same mode).
  ::chmod(path.c_str(), 0600);
  sqlite3_busy_timeout(s->db_, 2000);
  // WAL with NORMAL sync: a commit survives the hub's own crash or kill;
  // only a power loss may take the last few.
  if (!s->exec("PRAGMA journal_mode=WAL;") || !s->exec("PRAGMA synchronous=NORMAL;") || !s->exec(kSchema)) {
    if (error) *error = s->error_;
    return nullptr;
  }
  s->putPlayer_ = s->prepare("INSERT OR REPLACE INTO players(id, body) VALUES(?1, ?2)");
  s->putMatch_ = s->prepare("INSERT OR REPLACE INTO matches(id, body) VALUES(?1, ?2)");
  s->erasePlayer_ = s->prepare("DELETE FROM players WHERE id = ?1");
  s->eraseMatch_ = s->prepare("DELETE FROM matches WHERE id = ?1");
  s->hasPlayer_ = s->prepare("SELECT 1 FROM players WHERE id = ?1");
  s->hasMatch_ = s->prepare("SELECT 1 FROM matches WHERE id = ?1");
  s->getMeta_ = s->prepare("SELECT value FROM meta WHERE key = ?1");
  s->putMeta_ = s->prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
  s->aside_ = s->prepare("INSERT INTO aside(kind, key, body, why) VALUES(?1, ?2, ?3, ?4)");
  for (sqlite3_stmt* st : {s->putPlayer_, s->putMatch_, s->erasePlayer_, s->eraseMatch_, s->hasPlayer_,
                           s->hasMatch_, s->getMeta_, s->putMeta_, s->aside_})
    if (!st) {
      if (error) *error = s->error_;
      return nullptr;
    }
  // Turns off the checkpoint SQLite would otherwise run inside a commit; checkpointLoop does that
  // work.
  sqlite3_wal_autocheckpoint(s->db_, 0);
  HubStore* self = s.get();
  // Started after the last failing return, since the thread uses path_ and the stop flag of a
  // store that must stay alive until the destructor joins it.
  s->checkpointer_ = std::thread([self] { self->checkpointLoop(); });
  result = OpenResult::Ok;
  return s;
}

void HubStore::checkpointLoop() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  sqlite3_busy_timeout(db, 100);
  std::unique_lock<std::mutex> lock(checkpointMutex_);
  while (!stopping_) {
    // Wakes after half a second or on the destructor's notify; a spurious wake merely checkpoints
    // early.
    checkpointCv_.wait_for(lock, std::chrono::milliseconds(500));
    if (stopping_) break;
    // Released during the checkpoint so the destructor can set stopping_ meanwhile. The flag is
    // read again under the lock before the next wait, so a notify sent during the checkpoint is
    // not missed.
    lock.unlock();
    // Passive: it never waits for the hub's writer, and the writer never
    // waits for it.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
  }
  lock.unlock();
  sqlite3_close(db);
}

HubStore::~HubStore() {
  {
    std::lock_guard<std::mutex> lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointCv_.notify_all();
  // Joined before anything is torn down, so the thread's own connection is closed before db_.
  if (checkpointer_.joinable()) checkpointer_.join();
  // Finalized before the close, because sqlite3_close refuses a connection that still has
  // statements.
  for (sqlite3_stmt* st : {putPlayer_, putMatch_, erasePlayer_, eraseMatch_, hasPlayer_, hasMatch_, getMeta_,
                           putMeta_, aside_})
    if (st) sqlite3_finalize(st);
  if (db_) {
    if (inTx_) exec("ROLLBACK;");
    sqlite3_close(db_);
  }
  if (lockFd_ >= 0) {
    if (db_) {
      // Unnamed again before the lock goes.
      if (::ftruncate(lockFd_, 0) != 0) {
      }
    }
    ::close(lockFd_);
  }
}

void HubStore::setPort(int port) {
  if (lockFd_ < 0) return;
  const std::string text = std::to_string(port) + "\n";
  // Emptied first so no bytes of a longer earlier port stay behind. Written through the descriptor
  // that holds the lock, which therefore stays held.
  if (::ftruncate(lockFd_, 0) != 0 || ::pwrite(lockFd_, text.data(), text.size(), 0) != ssize_t(text.size()))
    error_ = std::strerror(errno);
}

bool HubStore::exec(const char* sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  // Copied into error_ before the message is freed.
  error_ = msg ? msg : sqlite3_errmsg(db_);
  sqlite3_free(msg);
  return false;
}

sqlite3_stmt* HubStore::prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return nullptr;
  }
  return s;
}

// Runs a prepared statement to its end; false on an error.
bool HubStore::step(sqlite3_stmt* s) {
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) error_ = sqlite3_errmsg(db_);
  // Done after failures as well, so the statement can be bound again. A reset keeps the bindings,
  // hence the separate clear.
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return ok;
}

bool HubStore::begin() {
  // Transactions do not nest: a second begin joins the open one, and the first commit or rollback
  // ends it for both.
  if (inTx_) return true;
  // IMMEDIATE takes the write lock now, so a busy database fails here and not at the first put.
  inTx_ = exec("BEGIN IMMEDIATE;");
  return inTx_;
}

bool HubStore::commit(std::string* error, const std::function<bool(std::string*)>& fault) {
  // With no transaction open this succeeds without calling fault.
  if (!inTx_) return true;
  std::string why;
  if (fault && !fault(&why)) {
    rollback();
    if (error) *error = why.empty() ? "write fault" : why;
    return false;
  }
  if (!exec("COMMIT;")) {
    // Taken before the rollback, whose own exec may overwrite error_. The rollback is needed
    // because a COMMIT that fails can leave the transaction open.
    if (error) *error = error_;
    rollback();
    return false;
  }
  inTx_ = false;
  return true;
}

void HubStore::rollback() {
  if (!inTx_) return;
  exec("ROLLBACK;");
  // Cleared whatever ROLLBACK returned: SQLite may already have ended the transaction itself after
  // certain errors.
  inTx_ = false;
}

namespace {
void bindText(sqlite3_stmt* s, int i, const std::string& v) {
  // The explicit length keeps embedded NULs, and SQLITE_TRANSIENT makes SQLite copy the text, so v
  // may go away before the step.
  sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
}
}  // namespace

bool HubStore::put(Table t, const std::string& id, const std::string& body) {
  sqlite3_stmt* s = t == Table::Players ? putPlayer_ : putMatch_;
  bindText(s, 1, id);
  bindText(s, 2, body);
  // An existing row with this id is replaced. Outside begin and commit the write is its own
  // transaction.
  return step(s);
}

bool HubStore::erase(Table t, const std::string& id) {
  sqlite3_stmt* s = t == Table::Players ? erasePlayer_ : eraseMatch_;
  bindText(s, 1, id);
  // True also when no row had this id, since a DELETE that matches nothing still completes.
  return step(s);
}

bool HubStore::has(Table t, const std::string& id) {
  sqlite3_stmt* s = t == Table::Players ? hasPlayer_ : hasMatch_;
  bindText(s, 1, id);
  // Stepped by hand because step() discards rows and could not tell found from absent. The id is
  // the primary key, so one step is enough.
  const bool found = sqlite3_step(s) == SQLITE_ROW;
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return found;
}

void HubStore::forEach(Table t, const std::function<void(const std::string&, const std::string&)>& fn) {
  // A statement of its own, not a shared member, so fn can call has or meta without disturbing
  // this loop.
  sqlite3_stmt* s = nullptr;
  const char* sql = t == Table::Players ? "SELECT id, body FROM players" : "SELECT id, body FROM matches";
  if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(s) == SQLITE_ROW) {
    // A value of another type reads as its text; a NULL as "".
    const unsigned char* id = sqlite3_column_text(s, 0);
    // Asked after column_text, which may convert the value and so change its length.
    const int idLen = sqlite3_column_bytes(s, 0);
    const unsigned char* body = sqlite3_column_text(s, 1);
    const int bodyLen = sqlite3_column_bytes(s, 1);
    fn(std::string(id ? reinterpret_cast<const char*>(id) : "", size_t(idLen)),
       std::string(body ? reinterpret_cast<const char*>(body) : "", size_t(bodyLen)));
  }
  sqlite3_finalize(s);
}

std::string HubStore::meta(const std::string& key) {
  bindText(getMeta_, 1, key);
  // Stays empty when the key is absent, so a missing key and an empty value look the same to the
  // caller.
  std::string v;
  if (sqlite3_step(getMeta_) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(getMeta_, 0);
    if (t) v.assign(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(getMeta_, 0)));
  }
  sqlite3_reset(getMeta_);
  sqlite3_clear_bindings(getMeta_);
  return v;
}

bool HubStore::setMeta(const std::string& key, const std::string& value) {
  bindText(putMeta_, 1, key);
  bindText(putMeta_, 2, value);
  return step(putMeta_);
}

bool HubStore::keepAside(const std::string& kind, const std::string& key, const std::string& body,
                         const std::string& why) {
  bindText(aside_, 1, kind);
  bindText(aside_, 2, key);
  bindText(aside_, 3, body);
  bindText(aside_, 4, why);
  // Adds a row each time, even for a kind and key kept before. Inside an open transaction it is
  // undone by a rollback like any other write.
  return step(aside_);
}

size_t HubStore::asideCount() {
  sqlite3_stmt* s = nullptr;
  size_t n = 0;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM aside", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    n = size_t(sqlite3_column_int64(s, 0));
  // Harmless on the null left by a failed prepare; the count is then 0.
  sqlite3_finalize(s);
  return n;
}

}  // namespace rt
