/*
 * Loads a word list into one buffer and finds words in it through a hash table with linear
 * probing. A used slot holds a word's offset, length and the upper half of its hash, while the low
 * bits of the hash pick the first bucket. Loading and inserting both keep at most half of the
 * slots used, so a probe always meets an empty slot and ends. Words are not removed singly, so an
 * empty slot proves that a word is absent.
 */
#include "wordset.h"

#include <cstdio>
#include <cstring>

namespace rt {

namespace {

// 64-bit mix of the word's bytes: 8 bytes at a time, folded with a
// multiply-xorshift (wyhash-like); far fewer rounds than byte-wise FNV.
inline uint64_t mix(uint64_t a, uint64_t b) {
  __uint128_t r = static_cast<__uint128_t>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t load8(const char* p, size_t n) {
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

// The length goes into the seed, so a tail that load8 pads with zeros starts from another state
// than a longer word ending in real zero bytes. An 11-byte word takes one round of 8 bytes, one of
// 3 and the closing mix.
inline uint64_t hashWord(std::string_view w) {
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull;
  uint64_t h = k0 ^ (w.size() * k1);
  const char* p = w.data();
  size_t n = w.size();
  while (n >= 8) {
    h = mix(h ^ load8(p, 8), k1);
    p += 8;
    n -= 8;
  }
  if (n) h = mix(h ^ load8(p, n), k0);
  return mix(h, k1);
}

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

void WordSet::clear() {
  buf_.clear();
  slots_.clear();
  extra_.clear();
  count_ = 0;
}

bool WordSet::loadFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  bool ok = true;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
      ok = false;
    } else {
      data.resize(static_cast<size_t>(size));
      if (size > 0 && std::fread(data.data(), 1, data.size(), f) != data.size()) ok = false;
    }
  } else {
    ok = false;
  }
  std::fclose(f);
  if (!ok) return false;
  // Words are kept below 4 GiB of buffer (offsets are 32-bit).
  if (data.size() >= 0xffffffffull) return false;

  // The old contents go only now that the whole file is read; a failure above leaves the set as it
  // was.
  clear();
  buf_ = std::move(data);
  // About one word per 9 bytes in an English list; the table is sized for
  // that at under 50% load and grows if the guess was low.
  size_t guess = buf_.size() / 8 + 16;
  // A power of two lets a mask wrap the index. A 900,000-byte file gives a guess of 112,516 and so
  // 262,144 buckets.
  size_t buckets = 16;
  while (buckets < guess * 2) buckets <<= 1;
  slots_.assign(buckets, Slot{});

  const char* base = buf_.data();
  const char* end = base + buf_.size();
  const char* p = base;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* lineEnd = nl ? nl : end;
    const char* e = lineEnd;
    while (e > p && isBlank(e[-1])) --e;
    size_t len = static_cast<size_t>(e - p);
    if (len > 0) {
      std::string_view w(p, len);
      uint64_t h = hashWord(w);
      uint32_t tag = static_cast<uint32_t>(h >> 32);
      // Taken anew for each word, because a rehash below may have changed the table's size.
      size_t mask = slots_.size() - 1;
      size_t i = static_cast<size_t>(h) & mask;
      bool dup = false;
      // One probe both finds a duplicate and the free slot.
      while (slots_[i].len != 0) {
        const Slot& s = slots_[i];
        if (s.hash == tag && s.len == len && std::memcmp(base + s.off, p, len) == 0) {
          dup = true;
          break;
        }
        i = (i + 1) & mask;
      }
      if (!dup) {
        slots_[i] = Slot{static_cast<uint32_t>(p - base), static_cast<uint32_t>(len), tag};
        ++count_;
        if (count_ * 2 > slots_.size()) rehash(slots_.size() * 2);
      }
    }
    p = lineEnd + 1;
  }
  return true;
}

// Needs a free slot and a word not yet in the table, as duplicates are not checked here.
void WordSet::place(uint32_t off, uint32_t len, uint64_t h) {
  size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>(h) & mask;
  while (slots_[i].len != 0) i = (i + 1) & mask;
  slots_[i] = Slot{off, len, static_cast<uint32_t>(h >> 32)};
}

// Slots keep only the upper hash bits, so the bucket must come from hashing the word in buf_
// again.
void WordSet::rehash(size_t buckets) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(buckets, Slot{});
  for (const Slot& s : old) {
    if (s.len == 0) continue;
    place(s.off, s.len, hashWord(std::string_view(buf_.data() + s.off, s.len)));
  }
}

void WordSet::insert(std::string_view word) {
  while (!word.empty() && isBlank(word.back())) word.remove_suffix(1);
  if (word.empty() || contains(word)) return;
  if (buf_.size() + word.size() >= 0xffffffffull) return;
  if (slots_.empty()) slots_.assign(16, Slot{});
  // Grows before the word goes in: a ninth word in 16 slots makes 18 > 16, so the table doubles to
  // 32.
  if ((count_ + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
  // Appending may move the buffer; slots hold offsets, so views stay valid.
  uint32_t off = static_cast<uint32_t>(buf_.size());
  buf_.append(word.data(), word.size());
  place(off, static_cast<uint32_t>(word.size()), hashWord(word));
  ++count_;
}

// Compares exact bytes, so case and trailing blanks count here, although insert trims the blanks.
bool WordSet::contains(std::string_view word) const {
  if (slots_.empty() || word.empty()) return false;
  uint64_t h = hashWord(word);
  uint32_t tag = static_cast<uint32_t>(h >> 32);
  size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>(h) & mask;
  const char* base = buf_.data();
  for (;;) {
    const Slot& s = slots_[i];
    if (s.len == 0) return false;
    if (s.hash == tag && s.len == word.size() &&
        std::memcmp(base + s.off, word.data(), word.size()) == 0)
      return true;
    i = (i + 1) & mask;
  }
}

}  // namespace rt
