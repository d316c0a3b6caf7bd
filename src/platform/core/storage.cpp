/*
 * Keeps JSON documents in one folder and reads resource texts. A save only puts the value in
 * waiting_ and wakes the writer thread, which lets a burst gather and then writes each file
 * through a temp file and a rename. Loads look in waiting_ before the disk, so they see a save at
 * once. Two locks carry this: io_ is held through disk work and m_ briefly for the shared maps,
 * and where both are needed io_ is taken first. A value whose write failed stays waiting until a
 * flush, a newer save or the destructor tries again.
 */
#include "platform/core/storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace rt {

namespace {

bool ensureDir(const std::string& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The folder itself is asked, not the result of create_directories, which also reports false
  // when the folder was already there.
  return fs::is_directory(dir, ec);
}

// Reads a whole file; false when it can't be opened or read.
bool readAll(const std::string& path, std::string& out, std::string& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err = std::strerror(errno);
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    err = "read error";
    return false;
  }
  out = ss.str();
  return true;
}

// write may take only part of the data: with 10 bytes left and 4 taken, the loop goes on from the
// fifth byte with 6 left. A call interrupted by a signal is simply repeated.
bool writeFully(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

}  // namespace

// The steps run in a fixed order, and `step` remembers the one that failed for the error text.
// Until the rename the old file is untouched, so a failure before it costs only the temp file.
bool writeFileAtomic(const std::string& path, const std::string& text, std::string* error) {
  auto failed = [&](const char* step) {
    if (error) *error = std::string(step) + ": " + std::strerror(errno);
    return false;
  };
  const fs::path p(path);
  const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  const std::string name = p.filename().string();
  if (!Storage::validName(name)) {
    if (error) *error = "refused file name";
    return false;
  }
  // The temp file lives in the same folder so the rename never crosses file systems.
  std::string tmpl = dir + "/." + name + ".tmp-XXXXXX";
  // mkstemp fills in the X's in place, so it needs a writable, null-terminated buffer; the real
  // name is read back from it afterwards.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) return failed("create");
  std::string tmp(buf.data());
  const char* step = "write";
  bool ok = writeFully(fd, text);
  // The data must be on disk before the rename, or a crash could leave the final name on an empty
  // or partial file.
  if (ok && ::fsync(fd) != 0) ok = false, step = "fsync";
  // close runs even after a failed write so the descriptor is not leaked, but the first failed
  // step keeps its name.
  if (::close(fd) != 0 && ok) ok = false, step = "close";
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false, step = "rename";
  if (!ok) {
    // unlink may change errno, and the message has to tell why the write failed.
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return failed(step);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

void sweepTempFiles(const std::string& dir, const std::string& name) {
  std::error_code ec;
  // An error on opening or stepping ends the loop, so a missing folder is just nothing to sweep.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (!Storage::isTempName(file)) continue;
    // The comparison starts after the leading dot and includes the dot behind the name, so
    // sweeping for "a" leaves ".ab.tmp-Qx12Zz" alone.
    if (!name.empty() && file.compare(1, name.size() + 1, name + ".") != 0) continue;
    std::error_code sec;
    // symlink_status does not follow links, so a link with a matching name is left in place.
    if (it->symlink_status(sec).type() == fs::file_type::regular) ::unlink(it->path().c_str());
  }
}

std::string setAsideFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  // The names tried are "x.bad", "x.bad-1" and so on up to "x.bad-999"; when none is free the file
  // stays where it is.
  for (int n = 0; n < 1000; ++n) {
    const std::string to = path + (n == 0 ? ".bad" : ".bad-" + std::to_string(n));
    struct stat taken {};
    // Only ENOENT proves a name free. lstat also sees a dangling link, which counts as taken.
    if (::lstat(to.c_str(), &taken) == 0 || errno != ENOENT) continue;
    // link + unlink: the rename can never replace a set-aside made meanwhile.
    if (::link(path.c_str(), to.c_str()) == 0) {
      ::unlink(path.c_str());
      return to;
    }
    // EEXIST means the name was taken since the check, so the next number is tried; another error
    // would most likely repeat, so it gives up.
    if (errno != EEXIST) return "";
  }
  return "";
}

nlohmann::json parseJson(const std::string& text, std::string* error) {
  // The depth is measured on the text first: building a 100,000-deep value
  // is cheap, but every recursive walk of it (dump, compare, copy) is not.
  int depth = 0;
  // Brackets inside strings don't nest: ["[["] has depth 1. The escape flag keeps \" from ending
  // the string too early.
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // 64 open brackets pass and the 65th is refused, before the parser has run.
      if (++depth > kMaxJsonDepth) {
        if (error) *error = "nested deeper than " + std::to_string(kMaxJsonDepth);
        return nlohmann::json(nlohmann::json::value_t::discarded);
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  nlohmann::json v;
  try {
    // Bad syntax comes back as a discarded value, not an exception; the catch is for other
    // failures, such as running out of memory.
    v = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  } catch (const std::exception&) {
    v = nlohmann::json(nlohmann::json::value_t::discarded);
  }
  if (v.is_discarded() && error) *error = "not valid JSON";
  return v;
}

// Keeps its own stack of values and their depths, so deep input can't exhaust the call stack. For
// {"a":[1]} the object at 0 gives 1, the array at 1 gives 2, and the number is skipped: the result
// is 2. An empty array counts as 1.
int jsonDepth(const nlohmann::json& value) {
  int deepest = 0;
  std::vector<std::pair<const nlohmann::json*, int>> todo{{&value, 0}};
  while (!todo.empty()) {
    auto [v, d] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, d + 1);
    for (const auto& child : *v) todo.emplace_back(&child, d + 1);
  }
  return deepest;
}

// Tries XDG_DATA_HOME, then HOME, then the user's passwd entry, and last the current folder, so
// the result is never empty.
std::string defaultDocumentsDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and are ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/tazzerin";
  const char* home = std::getenv("HOME");
  std::string h = home && home[0] ? home : "";
  if (h.empty()) {
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  if (h.empty()) h = ".";
  return h + "/.local/share/tazzerin";
}

Storage::Storage(std::string documentsDir, std::string resourceDir)
    : docs_(documentsDir.empty() ? defaultDocumentsDir() : std::move(documentsDir)),
      res_(std::move(resourceDir)) {
  // The sweep has to end before the writer starts, or it could delete a temp file the writer is
  // still filling.
  if (ensureDir(docs_)) rt::sweepTempFiles(docs_);
  writer_ = std::thread([this] { writerLoop(); });
}

Storage::~Storage() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  wake_.notify_all();
  // After the join no other thread of this object touches its members; the last write then runs on
  // this thread and gives failed files one more try.
  writer_.join();
  writeWaiting(true);
}

void Storage::writerLoop() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    auto due = [this] {
      // Failed entries don't count as due. If they did, a full disk would have the writer retry
      // without end.
      return std::any_of(waiting_.begin(), waiting_.end(), [](const auto& w) { return !w.second.failed; });
    };
    wake_.wait(lock, [&] { return stop_ || due(); });
    // Leaves without writing what is waiting: the destructor does that after the join.
    if (stop_) return;
    // Let the rest of a burst arrive, so it costs one write a file.
    wake_.wait_for(lock, std::chrono::milliseconds(kWriteDelayMs), [this] { return stop_; });
    if (stop_) return;
    // writeWaiting locks m_ itself and the mutex is not recursive. Unlocking also lets saves go on
    // during the disk work.
    lock.unlock();
    writeWaiting(false);
    lock.lock();
  }
}

// Copies the entries under m_ and writes them with only io_ held. A copy shares the value by
// pointer, so it is cheap and stays valid when a newer save replaces the map entry.
bool Storage::writeWaiting(bool retry) {
  std::lock_guard<std::mutex> io(io_);
  std::vector<std::pair<std::string, Waiting>> todo;
  {
    std::lock_guard<std::mutex> lock(m_);
    for (const auto& [name, w] : waiting_)
      if (retry || !w.failed) todo.emplace_back(name, w);
  }
  bool allWritten = true;
  for (const auto& [name, w] : todo) {
    std::string error;
    if (w.value) {
      error = writeFile(name, *w.value);
    } else {
      // The maker runs with io_ held, so it must not call flush, saveNow, remove, rename or
      // setAside on this storage: they take io_ too and would deadlock.
      nlohmann::json made = (*w.make)();
      error = jsonDepth(made) > kMaxJsonDepth ? "nested deeper than " + std::to_string(kMaxJsonDepth)
                                              : writeFile(name, made);
    }
    std::lock_guard<std::mutex> lock(m_);
    if (error.empty()) {
      errors_.erase(name);
      ++writes_;
    } else {
      errors_[name] = error;
      allWritten = false;
    }
    // A later save of the file stays waiting for its own write.
    auto it = waiting_.find(name);
    // If save 5 was being written when save 6 came in, the entry now has seq 6 and is neither
    // erased nor marked failed, so the writer takes it in its next round.
    if (it == waiting_.end() || it->second.seq != w.seq) continue;
    if (error.empty()) waiting_.erase(it);
    else it->second.failed = true;
  }
  return allWritten;
}

bool Storage::saveNow(const std::string& name, nlohmann::json value) {
  if (!save(name, std::move(value))) {
    // A refused value, or one whose file failed before: this write may mend it.
    if (!validName(name)) return false;
    std::lock_guard<std::mutex> lock(m_);
    if (!waiting_.count(name)) return false;
  }
  flush();
  std::lock_guard<std::mutex> lock(m_);
  // A successful write erases the entry, so a name still waiting means its latest value is not on
  // disk.
  return !waiting_.count(name);
}

bool Storage::flush() {
  writeWaiting(true);
  std::lock_guard<std::mutex> lock(m_);
  // Failed entries stay in the map and so make this false, as does a save another thread made
  // meanwhile.
  return waiting_.empty();
}

uint64_t Storage::writesDone() const {
  std::lock_guard<std::mutex> lock(m_);
  return writes_;
}

std::string Storage::writeError(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_);
  auto it = errors_.find(name);
  return it == errors_.end() ? "" : it->second;
}

bool Storage::isTempName(const std::string& name) {
  // "." + a valid name + ".tmp-" + the six characters mkstemp fills in.
  static const std::string mark = ".tmp-";
  // For ".a.tmp-Qx12Zz", 13 characters, the fixed part is 12 and the mark starts at 13 - 6 - 5 =
  // 2, which leaves "a" as the name. A length of 12 or less has no room for a name.
  const size_t fixed = 1 + mark.size() + 6;
  if (name.size() <= fixed || name[0] != '.') return false;
  const size_t at = name.size() - 6 - mark.size();
  if (name.compare(at, mark.size(), mark) != 0) return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return validName(name.substr(1, at - 1));
}

bool Storage::validName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  // Stricter than a path needs: "a..b" is refused as well. A leading dot alone is allowed.
  if (name.find("..") != std::string::npos) return false;
  if (name.find('\0') != std::string::npos) return false;
  return true;
}

std::string Storage::documentPath(const std::string& name) const {
  if (!validName(name)) return "";
  return docs_ + "/" + name;
}

bool Storage::save(const std::string& name, nlohmann::json value) {
  if (!validName(name)) return false;
  // Checked before the value is kept, because dump() and copying walk it recursively later on.
  if (jsonDepth(value) > kMaxJsonDepth) return false;
  Waiting w;
  // Shared and const, so the writer can go on reading this value while a newer save takes its
  // place in the map.
  w.value = std::make_shared<const nlohmann::json>(std::move(value));
  return keep(name, std::move(w));
}

bool Storage::saveMade(const std::string& name, Maker make) {
  // An empty function is refused here, since calling it later on the writer's thread would throw.
  if (!validName(name) || !make) return false;
  Waiting w;
  w.make = std::make_shared<const Maker>(std::move(make));
  return keep(name, std::move(w));
}

// Both kinds of save end here. The new entry replaces the one waiting for that name, so a burst
// costs one write, and its cleared failed flag makes the writer pick the file up again after an
// error.
bool Storage::keep(const std::string& name, Waiting w) {
  bool lastWriteFailed = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    w.seq = ++seq_;
    w.failed = false;
    waiting_[name] = std::move(w);
    lastWriteFailed = errors_.count(name) > 0;
  }
  wake_.notify_one();
  return !lastWriteFailed;
}

std::string Storage::writeFile(const std::string& name, const nlohmann::json& value) {
  // Asked before each write, so a folder deleted while the program runs is made again.
  if (!ensureDir(docs_)) return "the documents folder cannot be made";
  std::string text;
  try {
    // Bad UTF-8 (a token from outside, say) must not make every later save fail.
    text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "out of memory";
  }
  std::string error;
  if (!writeFileAtomic(docs_ + "/" + name, text, &error)) return error.empty() ? "write failed" : error;
  return "";
}

LoadResult Storage::load(const std::string& name) const {
  LoadResult r;
  if (!validName(name)) {
    r.status = LoadStatus::Unreadable;
    r.error = "refused file name";
    return r;
  }
  // The maker is only fetched under the lock and run after it, so a slow one doesn't hold up
  // saves. The writer may be running the same maker at that moment, so it must stand calls from
  // two threads and give the same value each time.
  std::shared_ptr<const Maker> make;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (auto it = waiting_.find(name); it != waiting_.end()) {
      if (it->second.value) {
        r.status = LoadStatus::Ok;
        r.value = *it->second.value;
        return r;
      }
      make = it->second.make;
    }
  }
  if (make) {
    // Made here from the snapshot, as the writer would make it.
    r.status = LoadStatus::Ok;
    r.value = (*make)();
    return r;
  }
  std::string path = docs_ + "/" + name;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means a part of the path is not a folder, so the file can't exist either.
    if (errno == ENOENT || errno == ENOTDIR) {
      r.status = LoadStatus::Missing;
    } else {
      r.status = LoadStatus::Unreadable;
      r.error = std::strerror(errno);
    }
    return r;
  }
  // Set in advance, so each early return below has only to give its reason.
  r.status = LoadStatus::Unreadable;
  // Checked before opening, since opening a FIFO could block. stat follows links, so a link to a
  // regular file can be loaded.
  if (!S_ISREG(st.st_mode)) {
    r.error = "not a regular file";
    return r;
  }
  std::string text, err;
  if (!readAll(path, text, err)) {
    r.error = err;
    return r;
  }
  // Gives a blank file its own reason instead of a JSON error.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    r.error = "empty file";
    return r;
  }
  nlohmann::json v = parseJson(text, &r.error);
  if (v.is_discarded()) return r;
  r.status = LoadStatus::Ok;
  r.value = std::move(v);
  return r;
}

bool Storage::remove(const std::string& name) {
  if (!validName(name)) return false;
  // Past any write in progress, so none puts the file back afterwards.
  std::lock_guard<std::mutex> io(io_);
  bool waited = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    waited = waiting_.erase(name) > 0;
    errors_.erase(name);
  }
  // A value that was saved but never written counts as removed too, even with no file on disk.
  return (::unlink((docs_ + "/" + name).c_str()) == 0) || waited;
}

bool Storage::exists(const std::string& name) const {
  if (!validName(name)) return false;
  {
    std::lock_guard<std::mutex> lock(m_);
    // Counts even when its write has failed, in step with load, which returns such a value.
    if (waiting_.count(name)) return true;
  }
  struct stat st {};
  return ::stat((docs_ + "/" + name).c_str(), &st) == 0;
}

bool Storage::rename(const std::string& from, const std::string& to) {
  if (!validName(from) || !validName(to)) return false;
  // Has to come before io_ is locked, because flush locks it too.
  flush();
  std::lock_guard<std::mutex> io(io_);
  {
    // The renamed file replaces whatever `to` was about to become.
    std::lock_guard<std::mutex> lock(m_);
    if (waiting_.count(from)) return false;  // its write failed: nothing on disk to move
    // Otherwise the writer would later put the old value of `to` over the file moved there.
    waiting_.erase(to);
  }
  const std::string src = docs_ + "/" + from, dst = docs_ + "/" + to;
  struct stat st {};
  // lstat looks at the entry itself, so a link is refused and not followed.
  if (::lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::rename(src.c_str(), dst.c_str()) == 0;
}

std::string Storage::setAside(const std::string& name) {
  if (!validName(name)) return "";
  // Puts the latest saved value on disk first, so that is what gets set aside; done before io_ is
  // locked, which flush needs.
  flush();
  std::lock_guard<std::mutex> io(io_);
  {
    std::lock_guard<std::mutex> lock(m_);
    if (waiting_.count(name)) return "";  // its write failed: nothing on disk to keep aside
  }
  const std::string to = setAsideFile(docs_ + "/" + name);
  return to.empty() ? "" : fs::path(to).filename().string();
}

std::string Storage::resourcePath(const std::string& rel) const {
  if (rel.empty() || rel[0] == '/' || rel.find('\\') != std::string::npos ||
      rel.find('\0') != std::string::npos)
    return "";
  size_t start = 0;
  // Checks the path folder by folder: "a/../b" is refused, while "a..b/c" passes because only a
  // whole part equal to ".." counts. At the last part `end` is the size, so `start` becomes size +
  // 1 and the loop ends.
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (rel.compare(start, end - start, "..") == 0 && end - start == 2) return "";
    start = end + 1;
  }
  return res_ + "/" + rel;
}

// An empty file gives an empty string; nullopt is kept for a refused path, something that is not a
// regular file, or a failed read.
std::optional<std::string> Storage::readResourceText(const std::string& rel) const {
  std::string path = resourcePath(rel);
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::string text, err;
  if (!readAll(path, text, err)) return std::nullopt;
  return text;
}

std::optional<std::vector<std::string>> Storage::readResourceLines(const std::string& rel) const {
  auto text = readResourceText(rel);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  const std::string& t = *text;
  // Blank lines in the middle are kept and a final newline adds none: "a\n\nb \r\n" gives "a", ""
  // and "b". Blanks at the start of a line stay.
  while (start < t.size()) {
    size_t end = t.find('\n', start);
    if (end == std::string::npos) end = t.size();
    size_t stop = end;
    while (stop > start && (t[stop - 1] == '\r' || t[stop - 1] == ' ' || t[stop - 1] == '\t'))
      --stop;
    lines.emplace_back(t, start, stop - start);
    start = end + 1;
  }
  return lines;
}

}  // namespace rt
