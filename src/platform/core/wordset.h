// The word list as a set. The built list is written sorted, and beside it
// an index (FILE.idx: the first line of every 256 bytes, a digest of both
// files). When the index matches, the file is kept as read and a lookup
// searches the index and then a few lines: loading costs little more than
// the read. Any other file (no index, a changed one, a list of the player's
// own), and every insert, goes to an open-addressing hash table of views into
// one buffer. Both give the same answers for the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class WordSet {
 public:
  // Replaces the contents with the file's lines (CR and trailing blanks
  // stripped, empty lines and lines over 255 bytes skipped). False when the
  // file can't be read (the contents are then left as they were).
  bool loadFile(const std::string& path);
  void insert(std::string_view word);
  bool contains(std::string_view word) const;
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear();
  // True while the contents are a file kept in the sorted layout (for
  // tests and benchmarks: which of the two ways answers).
  bool sortedLayout() const { return sorted_ != nullptr; }

  // The index file for a list in the sorted layout (lines ending in '\n',
  // none empty, over 255 bytes or ending in a blank, each above the one
  // before in byte order): what the build step writes beside it. Empty when
  // the list is not in that layout.
  static std::string indexFor(std::string_view bytes);

 private:
  static constexpr size_t kMaxWordLength = 255;  // longer lines are not words
  // Room after the file's bytes: a 64-byte block read from any line's start
  // and a newline that ends every scan stay inside.
  static constexpr size_t kPad = 128;

  // The sorted layout: the file's bytes; the key (first 8 bytes,
  // big-endian, zero after the word) and offset of the first line that
  // starts in each 256-byte stretch; every kFanout-th key again.
  struct Sorted {
    static constexpr size_t kSampleBytes = 256;
    static constexpr size_t kFanout = 16;
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    size_t samples = 0;
    std::unique_ptr<uint64_t[]> keys;
    std::unique_ptr<uint32_t[]> offsets;
    std::unique_ptr<uint64_t[]> top;       // every kFanout-th key, as a tree
    std::unique_ptr<uint32_t[]> topRank;   // each node's group
    void buildTop();
    bool contains(std::string_view word) const;
  };
  // The index file's header and its digest (defined with the loader).
  struct IndexHeader;
  class Digest;
  static void digestIndex(Digest& d, const IndexHeader& h, const uint64_t* keys, const uint32_t* offsets);
  // The index beside `path` read into out, when it is whole and fits a word
  // file of `size` bytes; d then holds the index's share of the digest, and
  // digest and lines what the index says.
  static bool readIndex(const std::string& path, size_t size, Sorted& out, Digest& d, uint64_t& digest,
                        uint64_t& lines);
  void buildTable(std::string data);
  void toTable();  // leaves the sorted layout for the table (before an insert)

  void rehash(size_t buckets);
  void place(uint32_t off, uint32_t len, uint64_t h);
  size_t find(std::string_view word, uint64_t h, bool& found) const;
  std::unique_ptr<Sorted> sorted_;
  std::string buf_;  // words back to back
  // 8 bytes a slot keeps the table small enough to stay in cache.
  struct Slot {
    uint32_t off = 0;
    uint32_t meta = 0;  // length in the low 8 bits (0: empty), hash tag above
  };
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace rt
