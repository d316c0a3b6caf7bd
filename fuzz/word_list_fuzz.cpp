// The word list as loaded from any file: never a crash, the table's
// answers for the file's own lines, and a list kept as read (the build
// step's index beside it) answering exactly as the table does. Indexes
// that don't fit their list, whatever their bytes, are turned away.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/wordset.h"

namespace {

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size() && out.size() < 200) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    out.emplace_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

void save(const std::string& path, std::string_view bytes) {
  tzfuzz::writeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Both sets say the same for each line and its near misses.
void requireSame(const rt::WordSet& a, const rt::WordSet& b, const std::vector<std::string>& lines) {
  tzfuzz::require(a.size() == b.size());
  for (const std::string& l : lines) {
    for (const std::string& p : {l, l + "A", l.substr(0, l.size() / 2), "Z" + l})
      tzfuzz::require(a.contains(p) == b.contains(p));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string dir = tzfuzz::scratchDir() + "/words";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/plain");
  std::filesystem::create_directories(dir + "/indexed");
  const std::string plain = dir + "/plain/wordlist.txt", indexed = dir + "/indexed/wordlist.txt";
  save(plain, text);
  save(indexed, text);
  const std::vector<std::string> lines = linesOf(text);

  // The table: every line, its CR and trailing blanks cut, is a word when it
  // is 1 to 255 bytes long.
  rt::WordSet table;
  tzfuzz::require(table.loadFile(plain) && !table.sortedLayout());
  for (std::string l : lines) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.pop_back();
    if (!l.empty() && l.size() <= 255) tzfuzz::require(table.contains(l));
  }

  // The input as a list the build step indexes (when it would).
  const std::string index = rt::WordSet::indexFor(text);
  if (!index.empty()) {
    save(indexed + ".idx", index);
    rt::WordSet fast;
    tzfuzz::require(fast.loadFile(indexed) && fast.sortedLayout());
    requireSame(fast, table, lines);
  }

  // The input as the index of a small list, and mixed into that list's own
  // index: either is turned away, or (a real index) answers as the table.
  const std::string small = "ANT\nBEE\nCAT\nDOG\n";
  const std::string smallIndex = rt::WordSet::indexFor(small);
  tzfuzz::require(!smallIndex.empty());
  std::string mixed = smallIndex;
  for (size_t i = 0; i < size && i < mixed.size(); ++i) mixed[i] = char(mixed[i] ^ data[i]);
  for (const std::string& idx : {std::string(text), mixed}) {
    save(indexed, small);
    save(indexed + ".idx", idx);
    rt::WordSet loaded, reference;
    save(plain, small);
    tzfuzz::require(loaded.loadFile(indexed) && reference.loadFile(plain));
    tzfuzz::require(loaded.sortedLayout() == (idx == smallIndex));
    requireSame(loaded, reference, linesOf(small));
  }
  return 0;
}
