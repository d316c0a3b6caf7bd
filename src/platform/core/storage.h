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


// One step of a commit, as the commit hook sees it: each is about to run.
enum class CommitStep {
  WriteTemp,      // a file's temp file: create, write (`file` names it); the
                  // temps' fsyncs follow, side by side, before the journal
  WriteJournal,   // the journal that names the renames (two files or more)
  Rename,         // a temp file onto its file (`file`)
  SyncFolder,     // fsync of the folder, making the renames durable
  RemoveJournal,  // the commit is whole: its journal goes
};

// Why saves fail, for the player's message.
enum class WriteFault { None, DiskFull, NotWritable, Other };
WriteFault writeFaultOf(int err);  // from an errno

// Saves are written behind the loop, a step at a time. The saves made
// within one step (see beginStep) are a group that lands on disk whole or
// not at all; a save made outside any step is a group of its own. The
// writer commits a group as soon as it is sealed; the groups sealed while a
// commit is in flight go together in the next one (the latest value of
// each file). A load, exists or remove sees the latest saved value at once,
// written or not.
//
// A commit of two files or more: each file to its temp file ".NAME.tmp-XXXXXX"
// with fsync, then the journal (kJournalName) naming the renames with each
// temp's size and hash, then the renames, fsync of the folder, and the
// journal removed. A journal found when the folder is opened is finished
// before anything is read, or dropped with its temps when one of them is not
// whole. A commit of one file is its rename alone.
class Storage {
 public:
  // The commit journal's name: never a record's (save refuses it).
  static constexpr const char* kJournalName = "tazzerin.journal";

  // Makes the documents folder when missing, finishes or drops the journal
  // of an interrupted commit, then removes the temp files an interrupted
  // save left there (see isTempName): one game owns the folder.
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

  // A step: the saves between the outermost beginStep and its endStep are
  // one group, sealed at that endStep. Steps nest. The runtime runs every
  // handler (an event, a timer, a posted call) as a step; Step is the same
  // for a scope.
  void beginStep();
  void endStep();
  class Step {
   public:
    explicit Step(Storage& s) : s_(s) { s_.beginStep(); }
    ~Step() { s_.endStep(); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    Storage& s_;
  };

  // Keeps the value as the file's latest, in the group of the step, and has
  // the writer write it whole and atomically: a crash leaves the old file or
  // the new one, never a mix, and the step's other files old or new with
  // it. Text that is not UTF-8 is written with U+FFFD in place of the bad
  // bytes. False (nothing kept) for a refused name (kJournalName too) or a
  // value nested deeper than kMaxJsonDepth, and false while the file's last
  // write failed: the value is kept all the same, loads return it, and every
  // later commit tries again.
  bool save(const std::string& name, nlohmann::json value);
  // The same, with the value made from a snapshot the maker holds: made on
  // the writer's thread (or by a load before that), so the loop pays only
  // for the snapshot. A made value nested too deep fails its commit.
  using Maker = std::function<nlohmann::json()>;
  bool saveMade(const std::string& name, Maker make);
  // save() and a wait for the file to be on disk, for a step that must not
  // go on before it is; false when it is not.
  bool saveNow(const std::string& name, nlohmann::json value);
  // Seals what the step saved so far and waits until every kept value is on
  // disk (a failed one is tried once more): true only when all of it is.
  bool flush();
  // Why the last write of a file failed; "" when it did not.
  std::string writeError(const std::string& name) const;
  // Files written so far (each a whole atomic write), for tests and measures.
  uint64_t writesDone() const;

  // Told when saves start failing (fault set, with why) and when they work
  // again (WriteFault::None), each once per change, in the order of the
  // commits: on the thread that committed (the writer's, or a flush's) and
  // under the commit's lock, so it must not call the storage; the runtime's
  // hands it on to the loop.
  struct WriteTrouble {
    WriteFault fault = WriteFault::None;
    std::string error;  // the failed step and the system's words
  };
  void setTroubleListener(std::function<void(const WriteTrouble&)> l);

  // For tests: asked before every step of every commit, on the committing
  // thread. Go on; Kill stops the commit there as a kill would (this storage
  // writes nothing more, ever: what it left is what the next opening finds);
  // a Fail answer fails the step with that errno (ENOSPC: a full disk).
  struct HookAnswer {
    enum Kind { Go, Kill, Fail } kind = Go;
    int err = 0;
  };
  using CommitHook = std::function<HookAnswer(CommitStep step, const std::string& file)>;
  void setCommitHook(CommitHook hook);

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
  };
  using Group = std::map<std::string, Waiting>;
  void writerLoop();
  bool keep(const std::string& name, Waiting w);
  void sealLocked();  // with m_ held
  // Commits what is sealed (also a failed group when retry) on this
  // thread; true when nothing sealed is left off the disk.
  bool writeSealed(bool retry);
  // The commit of a group; "" or why it failed (errno in err). A value that
  // can never be written (made too deep) is left out, named in unwritable.
  std::string commit(const Group& files, int& err, std::map<std::string, std::string>& unwritable);
  // Finishes or drops a journal left in the folder; false when one is still
  // there (its renames could not be done).
  bool settleJournal();
  HookAnswer ask(CommitStep step, const std::string& file);
  const Waiting* findWaiting(const std::string& name) const;  // with m_ held
  std::string docs_, res_;

  mutable std::mutex m_;           // the groups, errors_, counters, stop_
  std::condition_variable wake_;   // a sealed group or the stop, for the writer
  std::mutex io_;                  // held through commits: one writer at a time
  Group open_;                     // saves of the step in progress
  Group sealed_;                   // sealed steps not yet committed, merged
  Group writing_;                  // the commit in flight
  bool sealedFailed_ = false;      // sealed_ holds a failed commit: tried at the next seal
  int stepDepth_ = 0;
  std::map<std::string, std::string> errors_;  // files whose last write failed
  uint64_t writes_ = 0;
  bool stop_ = false;
  bool failing_ = false;           // the last commit failed (told to the listener)
  bool killed_ = false;            // the hook stopped a commit: nothing more is written
  std::function<void(const WriteTrouble&)> trouble_;
  CommitHook hook_;
  std::thread writer_;
};

}  // namespace rt
