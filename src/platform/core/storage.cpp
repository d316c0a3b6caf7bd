/*
 * Keeps named JSON documents in one folder and writes them from a background thread, so a save
 * does not wait for the disk. A saved value lands in open_, moves to sealed_ when its step ends
 * and to writing_ while commit puts it on disk; load looks there before it reads a file. The files
 * of one step are committed as a group, and a journal lets settleJournal finish or drop a group
 * cut short. io_ is held for a whole commit, rename or removal and m_ for the in-memory maps;
 * where both are needed, io_ is taken first. Read-only resources come from a second folder.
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
#include <future>
#include <sstream>

namespace fs = std::filesystem;

namespace rt {

namespace {

// Judged by the folder being there at the end, as create_directories also returns false for one
// that already exists.
bool ensureDir(const std::string& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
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
  // An empty file sets the fail bit on ss, not on in, so it counts as read and gives an empty
  // text.
  if (in.bad()) {
    err = "read error";
    return false;
  }
  out = ss.str();
  return true;
}

// One write may take fewer bytes than asked: of 10 bytes the first call may take 4, then p moves
// on by 4 and 6 are left. A call interrupted by a signal is repeated; on any other failure errno
// is left for the caller.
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

// Writes a temp file, syncs it and renames it over the target, so a reader finds the old text or
// the whole new one. A failure up to the rename leaves the old file as it was. The folder must
// exist already; error may be null.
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
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) return failed("create");
  std::string tmp(buf.data());
  const char* step = "write";
  bool ok = writeFully(fd, text);
  if (ok && ::fsync(fd) != 0) ok = false, step = "fsync";
  // The descriptor is closed even after a failure, but a close error counts only when nothing
  // failed before it, so step names the first failure.
  if (::close(fd) != 0 && ok) ok = false, step = "close";
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false, step = "rename";
  if (!ok) {
    // unlink may change errno, which failed still has to read.
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return failed(step);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  // A folder that can't be opened does not make the write a failure: the new file is already in
  // place.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Clears what interrupted writes left behind; an empty name takes the temps of every document. It
// can't tell a leftover from a temp in use, which is why the constructor calls it before the
// writer thread starts.
void sweepTempFiles(const std::string& dir, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (!Storage::isTempName(file)) continue;
    if (!name.empty() && file.compare(1, name.size() + 1, name + ".") != 0) continue;
    std::error_code sec;
    // symlink_status looks at the entry itself, so a link that bears a temp's name stays.
    if (it->symlink_status(sec).type() == fs::file_type::regular) ::unlink(it->path().c_str());
  }
}

// Moves a file to a free name beside it: "a.json" becomes "a.json.bad", then "a.json.bad-1" up to
// "a.json.bad-999". Returns the new path, or "" when there is no regular file to move, the link
// fails or all the names are taken.
std::string setAsideFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  for (int n = 0; n < 1000; ++n) {
    const std::string to = path + (n == 0 ? ".bad" : ".bad-" + std::to_string(n));
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0 || errno != ENOENT) continue;
    // link + unlink: the rename can never replace a set-aside made meanwhile.
    if (::link(path.c_str(), to.c_str()) == 0) {
      ::unlink(path.c_str());
      return to;
    }
    // EEXIST means the name was taken between the check and the link, so the next number is tried.
    // Another error would meet every number alike.
    if (errno != EEXIST) return "";
  }
  return "";
}

// Does not throw on bad text: the result is then a discarded value, which callers test with
// is_discarded. Brackets inside strings don't count, so {"a":"[["} has depth 1.
nlohmann::json parseJson(const std::string& text, std::string* error) {
  // The depth is measured on the text first: building a 100,000-deep value
  // is cheap, but every recursive walk of it (dump, compare, copy) is not.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string and the brackets after it stay uncounted.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) {
        if (error) *error = "nested deeper than " + std::to_string(kMaxJsonDepth);
        return nlohmann::json(nlohmann::json::value_t::discarded);
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket never takes the depth below 0; the parser refuses such a text
      // later.
      --depth;
    }
  }
  nlohmann::json v;
  try {
    v = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  } catch (const std::exception&) {
    v = nlohmann::json(nlohmann::json::value_t::discarded);
  }
  if (v.is_discarded() && error) *error = "not valid JSON";
  return v;
}

// Walks with a list of its own instead of recursion, so a very deep value can't exhaust the call
// stack. A plain value has depth 0, [] has 1 and {"a":[1]} has 2: the object at d = 0 gives 1, the
// array at d = 1 gives 2.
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

// Tries XDG_DATA_HOME, then HOME, then the home folder in the user database, and last the current
// folder. The folder is named here, not made.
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

namespace {

// FNV-1a, 64 bits: tells a whole temp file from a cut one in the journal.
std::string textHash(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  // unsigned char keeps bytes above 127 from being sign-extended, which would make the hash depend
  // on the platform's char.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // 16 hex digits, padded with zeros, and the closing null.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Makes renames and removals in the folder durable, as far as the system allows: a failure is not
// reported.
void syncFolder(const std::string& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// Size and hash of a regular file, when it reads whole.
bool fileMatches(const std::string& path, uint64_t size, const std::string& hash) {
  struct stat st {};
  // The size is compared before reading, so a file of another length is never loaded and hashed.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != size)
    return false;
  std::string text, err;
  return readAll(path, text, err) && text.size() == size && textHash(text) == hash;
}

}  // namespace

// Sorts an errno into the kinds the trouble listener is told. Codes not listed, such as EIO or
// ENOMEM, become Other.
WriteFault writeFaultOf(int err) {
  switch (err) {
    case 0: return WriteFault::None;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WriteFault::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case ENOENT:
    case EISDIR: return WriteFault::NotWritable;
    default: return WriteFault::Other;
  }
}

// A folder that can't be made does not stop construction: each commit tries to make it again, and
// until then its failure is reported like that of any write.
Storage::Storage(std::string documentsDir, std::string resourceDir)
    : docs_(documentsDir.empty() ? defaultDocumentsDir() : std::move(documentsDir)),
      res_(std::move(resourceDir)) {
  if (ensureDir(docs_)) {
    // The journal names temp files: it is settled before they are swept.
    settleJournal();
    rt::sweepTempFiles(docs_);
  }
  // Started last, so no commit can run while the journal is settled and old temps are swept.
  writer_ = std::thread([this] { writerLoop(); });
}

// Seals even a step still open. The writer leaves on stop_ without writing what is sealed, so the
// last writeSealed does it here, trying failed files once more. That commit may still call the
// trouble listener, so whatever the listener uses must outlive this object.
Storage::~Storage() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
    sealLocked();
  }
  wake_.notify_all();
  writer_.join();
  writeSealed(true);
}

// Waits for a running commit, after which the old listener is not called again. The listener runs
// with io_ held, on the writer's thread or on that of a flush, so it must not call back into
// anything that takes io_, such as flush, saveNow or remove: that would deadlock.
void Storage::setTroubleListener(std::function<void(const WriteTrouble&)> l) {
  std::lock_guard<std::mutex> io(io_);
  trouble_ = std::move(l);
}

void Storage::setCommitHook(CommitHook hook) {
  std::lock_guard<std::mutex> io(io_);
  hook_ = std::move(hook);
}

// Called within a commit, with io_ held and m_ free. After a Kill, killed_ makes every later
// writeSealed return false, as a dead process would write nothing more.
Storage::HookAnswer Storage::ask(CommitStep step, const std::string& file) {
  if (!hook_) return {};
  HookAnswer a = hook_(step, file);
  if (a.kind == HookAnswer::Kill) {
    std::lock_guard<std::mutex> lock(m_);
    killed_ = true;
  }
  return a;
}

// Steps nest: saves made up to the outermost endStep form one group.
void Storage::beginStep() {
  std::lock_guard<std::mutex> lock(m_);
  ++stepDepth_;
}

void Storage::endStep() {
  {
    std::lock_guard<std::mutex> lock(m_);
    // With two steps open the first endStep goes from 2 to 1 and returns; the second reaches 0 and
    // seals. A surplus call leaves the depth at 0.
    if (stepDepth_ > 0 && --stepDepth_ > 0) return;
    if (open_.empty()) return;
    sealLocked();
  }
  wake_.notify_one();
}

// The caller holds m_. Groups sealed before the writer gets to them merge into one commit, and for
// a file in both the newer value wins.
void Storage::sealLocked() {
  if (open_.empty()) return;
  for (auto& [name, w] : open_) sealed_[name] = std::move(w);
  open_.clear();
  sealedFailed_ = false;  // a new step tries the failed one again with it
}

// After a failed commit sealedFailed_ keeps this thread asleep until a new group is sealed.
// Without it a full disk would make the loop retry without pause.
void Storage::writerLoop() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    // No delay: a sealed group is written at once; what comes meanwhile
    // waits for the commit in flight and goes in the next.
    wake_.wait(lock, [&] { return stop_ || (!sealed_.empty() && !sealedFailed_ && !killed_); });
    if (stop_) return;
    // writeSealed takes io_ and then m_, so entering it with m_ held would deadlock.
    lock.unlock();
    writeSealed(false);
    lock.lock();
  }
}

// Takes all that is sealed through one commit; io_ lets one run at a time. With retry, as flush
// asks, a group that failed is tried again. Returns true when nothing is left waiting.
bool Storage::writeSealed(bool retry) {
  std::lock_guard<std::mutex> io(io_);
  Group todo;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (killed_) return false;
    if (sealed_.empty()) return true;
    if (sealedFailed_ && !retry) return false;
    writing_ = std::move(sealed_);
    sealed_.clear();
    sealedFailed_ = false;
    // The commit works on this copy without m_, so saves and loads go on meanwhile. writing_ keeps
    // the values where load can find them until they are on disk.
    todo = writing_;
  }
  int err = 0;
  std::map<std::string, std::string> unwritable;
  const std::string error = commit(todo, err, unwritable);
  std::optional<WriteTrouble> tell;
  bool allWritten = true;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (error.empty()) {
      for (const auto& [name, w] : todo) {
        if (auto bad = unwritable.find(name); bad != unwritable.end()) {
          errors_[name] = bad->second;
          // try_emplace leaves a newer value alone if one was sealed for this name during the
          // commit.
          sealed_.try_emplace(name, std::move(writing_[name]));
          sealedFailed_ = true;
        } else {
          errors_.erase(name);
          ++writes_;
        }
      }
      // The listener hears of changes, not of each commit: three failures in a row and then a
      // success make two calls, one with the fault and one with an empty WriteTrouble.
      if (failing_ && unwritable.empty()) tell = WriteTrouble{};
      if (unwritable.empty()) failing_ = false;
    } else {
      // Kept under what was sealed meanwhile: the later values win, and the
      // next commit takes the group whole again.
      for (auto& [name, w] : writing_) {
        sealed_.try_emplace(name, std::move(w));
        errors_[name] = error;
      }
      sealedFailed_ = true;
      if (!failing_ && !killed_) tell = WriteTrouble{err ? writeFaultOf(err) : WriteFault::Other, error};
      failing_ = true;
      allWritten = false;
    }
    writing_.clear();
    // A save that came in during the commit also makes this false.
    allWritten = allWritten && sealed_.empty() && open_.empty();
  }
  // Told in the order of the commits: still under the commit's lock.
  if (tell && trouble_) trouble_(*tell);
  return allWritten;
}

// Runs with io_ held and m_ free. Every temp is written and synced before the first rename, so a
// failure up to there leaves all the old files in place. Returns "" on success, else the reason,
// with the errno in err; files that could never be written go to unwritable and don't fail the
// others.
std::string Storage::commit(const Group& files, int& err, std::map<std::string, std::string>& unwritable) {
  err = 0;
  auto failed = [&](const std::string& step, int e) {
    err = e;
    return step + ": " + std::strerror(e);
  };
  if (!ensureDir(docs_)) return failed("the documents folder cannot be made", ENOTDIR);
  // A journal a failed commit left goes first, so its renames never land
  // over this commit's files.
  if (!settleJournal()) return failed("an earlier commit could not be finished", errno ? errno : EIO);

  struct Prepared {
    std::string name, temp, hash;
    uint64_t size = 0;
    int fd = -1;  // open until its fsync
  };
  std::vector<Prepared> temps;
  auto dropTemps = [&] {
    for (Prepared& p : temps) {
      if (p.fd >= 0) ::close(p.fd);
      // Marked closed, since the system may give the same number to another file, which a second
      // close would then hit.
      p.fd = -1;
      ::unlink((docs_ + "/" + p.temp).c_str());
    }
  };
  auto answer = [&](CommitStep step, const std::string& file) -> std::optional<std::string> {
    HookAnswer a = ask(step, file);
    if (a.kind == HookAnswer::Kill) {
      // The files stay as a kill leaves them; only the descriptors go.
      for (Prepared& p : temps)
        if (p.fd >= 0) ::close(p.fd), p.fd = -1;
      return std::string("stopped");
    }
    if (a.kind == HookAnswer::Fail) {
      if (step == CommitStep::WriteTemp || step == CommitStep::WriteJournal) dropTemps();
      return failed(file.empty() ? "commit" : file, a.err);
    }
    return std::nullopt;
  };

  for (const auto& [name, w] : files) {
    std::string text;
    try {
      nlohmann::json made;
      const nlohmann::json* value = w.value.get();
      if (!value) {
        // The maker runs without m_, on the writer's thread or on that of a flush.
        made = (*w.make)();
        value = &made;
      }
      if (jsonDepth(*value) > kMaxJsonDepth) {
        // It could never be written: it stays waiting, and keeps no other
        // file of its group from the disk.
        unwritable[name] = name + ": nested deeper than " + std::to_string(kMaxJsonDepth);
        continue;
      }
      // Bad UTF-8 (a token from outside, say) must not make every later save fail.
      text = value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
      dropTemps();
      return failed(name, ENOMEM);
    }
    if (auto stop = answer(CommitStep::WriteTemp, name)) return *stop;
    // isTempName knows leftovers by exactly this form, so the two must change together.
    std::string tmpl = docs_ + "/." + name + ".tmp-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) {
      // Kept first, as the closes and unlinks in dropTemps may change errno.
      const int e = errno;
      dropTemps();
      return failed(name + ": create", e);
    }
    // Listed before the write, so dropTemps also removes a file that was only half written. The
    // hash is of the full text, not of what reached the disk.
    temps.push_back({name, fs::path(buf.data()).filename().string(), textHash(text), text.size(), fd});
    if (!writeFully(fd, text)) {
      const int e = errno;
      dropTemps();
      return failed(name + ": write", e);
    }
  }
  // The temps' fsyncs go side by side: the file system commits them as one.
  {
    std::vector<std::future<int>> synced;
    for (size_t i = 1; i < temps.size(); ++i)
      synced.push_back(std::async(std::launch::async, [fd = temps[i].fd] { return ::fsync(fd) == 0 ? 0 : errno; }));
    // The first file is synced on this thread, so a commit of one file starts no other. All the
    // results are in before any descriptor is closed.
    std::vector<int> errs{temps.empty() ? 0 : (::fsync(temps[0].fd) == 0 ? 0 : errno)};
    for (auto& f : synced) errs.push_back(f.get());
    for (size_t i = 0; i < temps.size(); ++i) {
      if (::close(temps[i].fd) != 0 && errs[i] == 0) errs[i] = errno;
      temps[i].fd = -1;
    }
    for (size_t i = 0; i < temps.size(); ++i)
      if (errs[i] != 0) {
        const std::string name = temps[i].name;
        dropTemps();
        return failed(name + ": fsync", errs[i]);
      }
  }

  // Empty when every file was nested too deep; unwritable then carries the errors.
  if (temps.empty()) return "";
  // A single rename is atomic by itself; only two or more need a journal to hold together.
  const bool journal = temps.size() > 1;
  if (journal) {
    nlohmann::json renames = nlohmann::json::array();
    for (const Prepared& p : temps)
      renames.push_back({{"from", p.temp}, {"to", p.name}, {"size", p.size}, {"hash", p.hash}});
    if (auto stop = answer(CommitStep::WriteJournal, "")) return *stop;
    // Written in place: a journal cut short is no JSON, and is dropped with
    // its temps on opening, as no rename can have begun before its fsync.
    const std::string path = docs_ + "/" + kJournalName;
    const std::string text = nlohmann::json{{"renames", renames}}.dump();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Stops at the first step that fails, and errno is read before close can change it.
    const char* step = fd < 0 ? "create" : !writeFully(fd, text) ? "write" : ::fsync(fd) != 0 ? "fsync" : nullptr;
    const int e = step ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (step) {
      ::unlink(path.c_str());
      dropTemps();
      return failed(std::string("journal: ") + step, e ? e : EIO);
    }
  }
  // From the first rename on, the group can only be finished, not undone. If it stops after the
  // first of two files, settleJournal finds that one in place and the other's temp whole, and
  // moves the second.
  for (const Prepared& p : temps) {
    if (auto stop = answer(CommitStep::Rename, p.name)) return *stop;
    if (::rename((docs_ + "/" + p.temp).c_str(), (docs_ + "/" + p.name).c_str()) != 0) {
      const int e = errno;
      // Without a journal nothing else moved; with one, the next commit (or
      // opening) finishes its renames.
      if (!journal) dropTemps();
      return failed(p.name + ": rename", e);
    }
  }
  if (auto stop = answer(CommitStep::SyncFolder, "")) return *stop;
  // The renames must be durable before the journal goes. Otherwise a crash could keep the removal
  // but lose a rename, and leave half a group.
  syncFolder(docs_);
  if (journal) {
    if (auto stop = answer(CommitStep::RemoveJournal, "")) return *stop;
    ::unlink((docs_ + "/" + kJournalName).c_str());
  }
  return "";
}

// Finishes or drops a commit that was cut short. Returns true when no journal stands in the way
// any more, and false when it had to stay, which makes commit give up before it writes anything.
bool Storage::settleJournal() {
  const std::string path = docs_ + "/" + kJournalName;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return true;  // none: the usual case
  if (!S_ISREG(st.st_mode)) return false;           // not ours to remove
  struct Entry {
    std::string from, to, hash;
    uint64_t size = 0;
  };
  std::vector<Entry> entries;
  bool sound = false;
  std::string text, err;
  if (st.st_size < (1 << 20) && readAll(path, text, err)) {
    const nlohmann::json j = parseJson(text);
    const nlohmann::json* list = j.is_object() && j.contains("renames") ? &j["renames"] : nullptr;
    sound = list && list->is_array() && !list->empty();
    for (size_t i = 0; sound && i < list->size(); ++i) {
      const nlohmann::json& e = (*list)[i];
      // A missing key reads as null and so fails the type test, where a plain get would throw.
      sound = e.is_object() && e.value("from", nlohmann::json()).is_string() &&
              e.value("to", nlohmann::json()).is_string() &&
              e.value("hash", nlohmann::json()).is_string() &&
              e.value("size", nlohmann::json()).is_number_unsigned();
      if (!sound) break;
      // The lengths leave no room for other names: for "a.json" the prefix ".a.json.tmp-" has 6 +
      // 6 = 12 characters, and the six random ones make 18.
      Entry x{e["from"].get<std::string>(), e["to"].get<std::string>(), e["hash"].get<std::string>(),
              e["size"].get<uint64_t>()};
      // Only a temp of the file it names, never the journal: nothing else
      // in the folder can be moved by a journal.
      sound = validName(x.to) && x.to != kJournalName && isTempName(x.from) &&
              x.from.compare(0, x.to.size() + 6, "." + x.to + ".tmp-") == 0 &&
              x.from.size() == x.to.size() + 12;
      entries.push_back(std::move(x));
    }
  }
  // Finished when every temp is whole or already in place; else the commit
  // never reached its renames and is dropped (the old files stay).
  bool whole = sound;
  // One file that matches neither way drops the whole group, as moving the others would mix old
  // and new files.
  for (const Entry& e : entries) {
    if (!whole) break;
    whole = fileMatches(docs_ + "/" + e.from, e.size, e.hash) ||
            (::access((docs_ + "/" + e.from).c_str(), F_OK) != 0 &&
             fileMatches(docs_ + "/" + e.to, e.size, e.hash));
  }
  bool done = true;
  if (whole) {
    // An entry without its temp was moved before the interruption. A rename that fails keeps the
    // journal, so the next commit or opening tries again.
    for (const Entry& e : entries) {
      const std::string from = docs_ + "/" + e.from;
      if (::access(from.c_str(), F_OK) == 0 && ::rename(from.c_str(), (docs_ + "/" + e.to).c_str()) != 0)
        done = false;
    }
    syncFolder(docs_);
  } else {
    // The entries of an unsound journal may name anything; the test keeps documents from being
    // deleted here.
    for (const Entry& e : entries)
      if (isTempName(e.from)) ::unlink((docs_ + "/" + e.from).c_str());
  }
  if (!done) return false;
  ::unlink(path.c_str());
  syncFolder(docs_);
  return true;
}

// save also returns false when it took the value but the file's last write had failed, so a
// waiting value decides whether to go on.
bool Storage::saveNow(const std::string& name, nlohmann::json value) {
  if (!save(name, std::move(value))) {
    // A refused value, or one whose file failed before: this write may mend it.
    if (!validName(name)) return false;
    std::lock_guard<std::mutex> lock(m_);
    if (!findWaiting(name)) return false;
  }
  flush();
  std::lock_guard<std::mutex> lock(m_);
  // Asked for this name alone: flush also returns false when some other file could not be written.
  return !findWaiting(name);
}

// Also writes the saves of a step still open, so they go to disk apart from those the step makes
// later.
bool Storage::flush() {
  {
    std::lock_guard<std::mutex> lock(m_);
    sealLocked();
  }
  return writeSealed(true);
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
  const size_t fixed = 1 + mark.size() + 6;
  if (name.size() <= fixed || name[0] != '.') return false;
  // For ".a.json.tmp-Ab12Cd", 18 characters long, at is 18 - 6 - 5 = 7, and the 6 characters
  // between the dot and the mark are "a.json".
  const size_t at = name.size() - 6 - mark.size();
  if (name.compare(at, mark.size(), mark) != 0) return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return validName(name.substr(1, at - 1));
}

// A name must be a single part of a path, so that it stays inside the folder. ".." is refused
// anywhere in it, so "a..b" fails too.
bool Storage::validName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name.find("..") != std::string::npos) return false;
  if (name.find('\0') != std::string::npos) return false;
  return true;
}

std::string Storage::documentPath(const std::string& name) const {
  if (!validName(name)) return "";
  return docs_ + "/" + name;
}

// Returns without waiting for the disk. False means a refused name or value, or that the file's
// last write failed; in that last case the value is still taken and will be written.
bool Storage::save(const std::string& name, nlohmann::json value) {
  if (!validName(name) || name == kJournalName) return false;
  if (jsonDepth(value) > kMaxJsonDepth) return false;
  Waiting w;
  w.value = std::make_shared<const nlohmann::json>(std::move(value));
  return keep(name, std::move(w));
}

// The maker is called later, perhaps from several threads at once and more than once: by load, by
// the commit and by a retry. It must hold its own snapshot and give the same value every time.
bool Storage::saveMade(const std::string& name, Maker make) {
  if (!validName(name) || name == kJournalName || !make) return false;
  Waiting w;
  w.make = std::make_shared<const Maker>(std::move(make));
  return keep(name, std::move(w));
}

bool Storage::keep(const std::string& name, Waiting w) {
  bool lastWriteFailed = false;
  bool sealed = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    // A second save of the same file within a step replaces the first.
    open_[name] = std::move(w);
    lastWriteFailed = errors_.count(name) > 0;
    // Outside any step a save is a group of its own.
    if (stepDepth_ == 0) {
      sealLocked();
      sealed = true;
    }
  }
  if (sealed) wake_.notify_one();
  return !lastWriteFailed;
}

// Looks from the newest value to the oldest. The caller holds m_, and the pointer is good only as
// long as it does.
const Storage::Waiting* Storage::findWaiting(const std::string& name) const {
  for (const Group* g : {&open_, &sealed_, &writing_})
    if (auto it = g->find(name); it != g->end()) return &it->second;
  return nullptr;
}

// A value still waiting wins over the file, so a load right after a save gives what was saved.
// Missing is kept apart from Unreadable so that a caller can tell a first start from a damaged
// file.
LoadResult Storage::load(const std::string& name) const {
  LoadResult r;
  if (!validName(name)) {
    r.status = LoadStatus::Unreadable;
    r.error = "refused file name";
    return r;
  }
  std::shared_ptr<const Maker> make;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (const Waiting* w = findWaiting(name)) {
      if (w->value) {
        r.status = LoadStatus::Ok;
        r.value = *w->value;
        return r;
      }
      // The shared pointer keeps the maker alive after m_ is released, even if the writer finishes
      // with it meanwhile.
      make = w->make;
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
    if (errno == ENOENT || errno == ENOTDIR) {
      r.status = LoadStatus::Missing;
    } else {
      r.status = LoadStatus::Unreadable;
      r.error = std::strerror(errno);
    }
    return r;
  }
  // Holds for every return below until the text has parsed.
  r.status = LoadStatus::Unreadable;
  if (!S_ISREG(st.st_mode)) {
    r.error = "not a regular file";
    return r;
  }
  std::string text, err;
  if (!readAll(path, text, err)) {
    r.error = err;
    return r;
  }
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

// True when there was something to remove, be it a file or a value not yet written.
bool Storage::remove(const std::string& name) {
  if (!validName(name)) return false;
  // Past any commit in progress, so none puts the file back afterwards.
  std::lock_guard<std::mutex> io(io_);
  bool waited = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    // The sum, unlike ||, makes sure both maps are cleared. writing_ needs no look: it is empty
    // whenever io_ is free.
    waited = open_.erase(name) + sealed_.erase(name) > 0;
    errors_.erase(name);
  }
  return (::unlink((docs_ + "/" + name).c_str()) == 0) || waited;
}

bool Storage::exists(const std::string& name) const {
  if (!validName(name)) return false;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (findWaiting(name)) return true;
  }
  struct stat st {};
  return ::stat((docs_ + "/" + name).c_str(), &st) == 0;
}

// Flushes first, so that the newest value of from is in the file that moves.
bool Storage::rename(const std::string& from, const std::string& to) {
  if (!validName(from) || !validName(to) || to == kJournalName) return false;
  flush();
  std::lock_guard<std::mutex> io(io_);
  {
    // The renamed file replaces whatever `to` was about to become.
    std::lock_guard<std::mutex> lock(m_);
    if (findWaiting(from)) return false;  // its write failed: nothing on disk to move
    open_.erase(to);
    sealed_.erase(to);
  }
  const std::string src = docs_ + "/" + from, dst = docs_ + "/" + to;
  struct stat st {};
  if (::lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::rename(src.c_str(), dst.c_str()) == 0;
}

// Returns the new file name without its folder, or "" when nothing was moved.
std::string Storage::setAside(const std::string& name) {
  if (!validName(name)) return "";
  flush();
  std::lock_guard<std::mutex> io(io_);
  {
    std::lock_guard<std::mutex> lock(m_);
    if (findWaiting(name)) return "";  // its write failed: nothing on disk to keep aside
  }
  const std::string to = setAsideFile(docs_ + "/" + name);
  return to.empty() ? "" : fs::path(to).filename().string();
}

std::string Storage::resourcePath(const std::string& rel) const {
  if (rel.empty() || rel[0] == '/' || rel.find('\\') != std::string::npos ||
      rel.find('\0') != std::string::npos)
    return "";
  // Checks part by part, so "a/../b" is refused while "a..b/c" passes.
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (rel.compare(start, end - start, "..") == 0 && end - start == 2) return "";
    start = end + 1;
  }
  return res_ + "/" + rel;
}

std::optional<std::string> Storage::readResourceText(const std::string& rel) const {
  std::string path = resourcePath(rel);
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::string text, err;
  if (!readAll(path, text, err)) return std::nullopt;
  return text;
}

// Drops spaces, tabs and carriage returns at line ends but keeps empty lines: "a \r\n\nb\n" gives
// "a", "" and "b", as the last newline starts no further line.
std::optional<std::vector<std::string>> Storage::readResourceLines(const std::string& rel) const {
  auto text = readResourceText(rel);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  const std::string& t = *text;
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
