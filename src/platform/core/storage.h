// JSON files in the documents folder, resource text files.
#pragma once

#include <optional>
#include <string>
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

class Storage {
 public:
  // Makes the documents folder when missing and removes the temp files an
  // interrupted save left there (see isTempName): one game owns the folder.
  Storage(std::string documentsDir, std::string resourceDir);
  const std::string& documentsDir() const { return docs_; }
  const std::string& resourceDir() const { return res_; }
  // A plain file name: no path separator, no "..", not empty.
  static bool validName(const std::string& name);
  // A temp file of save(): ".NAME.tmp-XXXXXX".
  static bool isTempName(const std::string& name);
  // Writes the whole value atomically (temp file in the folder, fsync,
  // rename): a crash leaves the old file or the new one, never a mix. Text
  // that is not UTF-8 is written with U+FFFD in place of the bad bytes. False
  // (old file kept) for a refused name, a value nested deeper than
  // kMaxJsonDepth, or any write failure.
  bool save(const std::string& name, const nlohmann::json& value);
  // Missing: no such file. Unreadable: empty, blank, not JSON, nested deeper
  // than kMaxJsonDepth, not a regular file, or a refused name; `error` says
  // which. Never throws.
  LoadResult load(const std::string& name) const;
  bool remove(const std::string& name);  // true when a file was removed
  bool exists(const std::string& name) const;
  // Renames a documents file (used to keep an unreadable file aside). Only
  // a regular file is renamed.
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
  std::string docs_, res_;
};

}  // namespace rt
