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
  // stripped, empty lines skipped). False when the file can't be read.
  bool loadFile(const std::string& path);
  void insert(std::string_view word);
  bool contains(std::string_view word) const;
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear();

 private:
  void rehash(size_t buckets);
  void place(uint32_t off, uint32_t len, uint64_t h);
  std::string buf_;  // words back to back
  struct Slot {
    uint32_t off = 0, len = 0;  // len 0: empty
    uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
  size_t count_ = 0;
  std::vector<std::string> extra_;  // words inserted after load
};

}  // namespace rt
