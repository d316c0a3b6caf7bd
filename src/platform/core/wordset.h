// The word list as a set: loaded from one file read into one buffer and an
// open-addressing hash table of views into it, so loading and lookups are fast.
#pragma once

#include <cstdint>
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

 private:
  void rehash(size_t buckets);
  void place(uint32_t off, uint32_t len, uint64_t h);
  size_t find(std::string_view word, uint64_t h, bool& found) const;
  std::string buf_;  // words back to back
  // 8 bytes a slot keeps the table small enough to stay in cache.
  struct Slot {
    uint32_t off = 0;
    uint32_t meta = 0;  // length in the low 8 bits (0: empty), hash tag above
  };
  static constexpr size_t kMaxWordLength = 255;  // longer lines are not words
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace rt
