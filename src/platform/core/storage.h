// JSON files in the documents folder, resource text files.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace rt {

enum class LoadStatus { Ok, Missing, Unreadable };

struct LoadResult {
  LoadStatus status = LoadStatus::Missing;
  nlohmann::json value;  // null unless Ok
  std::string error;     // why it was unreadable
  bool ok() const { return status == LoadStatus::Ok; }
};

// Deepest nesting of arrays and objects a loaded file may have. The game's
// files nest three deep; a deeper value would only cost stack in dump() and
// the other recursive walks, so such a file counts as unreadable.
inline constexpr int kMaxJsonDepth = 64;

// Parses JSON text, refusing anything deeper than kMaxJsonDepth before a
// value is built. Discarded (is_discarded()) on any fault, with `error` set
// when given. Never throws.
nlohmann::json parseJson(const std::string& text, std::string* error = nullptr);
// Deepest nesting of a value (0 for a scalar), walked without recursion.
int jsonDepth(const nlohmann::json& value);

// The documents folder of the desktop: $XDG_DATA_HOME/tazzerin, else
// ~/.local/share/tazzerin.
std::string defaultDocumentsDir();

// Writes text to path atomically, as the game's records are written: a
// unique temp file ".NAME.tmp-XXXXXX" beside it (owner-only), write, fsync,
// rename, fsync the folder. False on any failure, with the old file kept and
// the temp file gone; `error` says why when given.
bool writeFileAtomic(const std::string& path, const std::string& text, std::string* error = nullptr);
// Removes the temp files writeFileAtomic left in dir for `name` (or for any
// valid name when name is empty) after an interrupted write.
void sweepTempFiles(const std::string& dir, const std::string& name = "");
// Sets a damaged file aside: renames path to "path.bad", or "path.bad-N" when
// that is taken, so an earlier set-aside is never overwritten. Only a regular
// file is ever renamed (never a folder, device, FIFO or link). The new path,
// or "" when nothing was renamed.
std::string setAsideFile(const std::string& path);


// Saves are written behind the loop: save() keeps the latest value of each
// file and a writer thread puts it on disk a little later (kWriteDelayMs,
// so a burst of saves of one file costs one write), each write atomic. A
// load, exists or remove sees the latest saved value at once, written or not.
class Storage {
 public:
  // How long the writer lets saves gather before it writes.
  static constexpr int kWriteDelayMs = 100;

  // Makes the documents folder when missing and removes the temp files an
  // interrupted save left there (see isTempName): one game owns the folder.
  Storage(std::string documentsDir, std::string resourceDir);
  // Writes what is still waiting, then stops the writer.
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  const std::string& documentsDir() const { return docs_; }
  const std::string& resourceDir() const { return res_; }
  // A plain file name: no path separator, no "..", not empty.
  static bool validName(const std::string& name);
  // A temp file of save(): ".NAME.tmp-XXXXXX".
  static bool isTempName(const std::string& name);
  // Keeps the value as the file's latest and has the writer write it whole
  // and atomically (unique temp file in the folder, write, fsync, rename,
  // fsync of the folder): a crash leaves the old file or the new one, never
  // a mix. Text that is not UTF-8 is written with U+FFFD in place of the bad
  // bytes. False (nothing kept) for a refused name or a value nested deeper
  // than kMaxJsonDepth, and false while the file's last write failed: the
  // value is kept all the same, loads return it, and every later write
  // tries again.
  bool save(const std::string& name, nlohmann::json value);
  // The same, with the value made from a snapshot the maker holds: made on
  // the writer's thread (or by a load before that), so the loop pays only
  // for the snapshot. A made value nested too deep fails its write.
  using Maker = std::function<nlohmann::json()>;
  bool saveMade(const std::string& name, Maker make);
  // save() and a wait for the file to be on disk, for a step that must not
  // go on before it is; false when it is not.
  bool saveNow(const std::string& name, nlohmann::json value);
  // Waits until every kept value is on disk (a failed one is tried once
  // more); false when one could not be written (see writeError).
  bool flush();
  // Why the last write of a file failed; "" when it did not.
  std::string writeError(const std::string& name) const;
  // Files written so far (each a whole atomic write), for tests and measures.
  uint64_t writesDone() const;
  // Missing: no such file. Unreadable: empty, blank, not JSON, nested deeper
  // than kMaxJsonDepth, not a regular file, or a refused name; `error` says
  // which. Never throws. A value saved and not yet written comes as saved.
  LoadResult load(const std::string& name) const;
  bool remove(const std::string& name);  // true when a file was removed
  bool exists(const std::string& name) const;
  // Renames a documents file (used to keep an unreadable file aside); the
  // files' waiting values are written first. Only a regular file is renamed.
  bool rename(const std::string& from, const std::string& to);
  // Keeps an unreadable documents file aside (see setAsideFile): the new
  // name, or "" when nothing was renamed.
  std::string setAside(const std::string& name);
  std::string documentPath(const std::string& name) const;  // "" for a refused name
  // Resource paths may have folders ("PNG/x.png") but never "..", a leading
  // "/" or a backslash; a refused path gives "".
  std::string resourcePath(const std::string& rel) const;
  // Lines of a resource text file, trailing CR and blanks stripped;
  // nullopt when missing.
  std::optional<std::vector<std::string>> readResourceLines(const std::string& rel) const;
  std::optional<std::string> readResourceText(const std::string& rel) const;

 private:
  // A saved value the writer has still to put on disk.
  struct Waiting {
    std::shared_ptr<const nlohmann::json> value;  // or, until made:
    std::shared_ptr<const Maker> make;
    uint64_t seq = 0;     // which save it came from
    bool failed = false;  // its write failed; tried again on the next flush
  };
  void writerLoop();
  bool keep(const std::string& name, Waiting w);
  // Writes the waiting values (the failed ones too when retry) on this
  // thread; true when all of those reached the disk.
  bool writeWaiting(bool retry);
  // The atomic write of one file's text; "" or why it failed.
  std::string writeFile(const std::string& name, const nlohmann::json& value);
  std::string docs_, res_;

  mutable std::mutex m_;           // waiting_, errors_, seq_, stop_
  std::condition_variable wake_;   // a save or the stop, for the writer
  std::mutex io_;                  // held through writes: one writer at a time
  std::map<std::string, Waiting> waiting_;
  std::map<std::string, std::string> errors_;  // files whose last write failed
  uint64_t seq_ = 0, writes_ = 0;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace rt
