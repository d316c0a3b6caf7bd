#include "platform/core/wordset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rt {

namespace {

// 64-bit mix of the word's bytes: 8 bytes at a time, folded with a
// multiply-xorshift (wyhash-like); far fewer rounds than byte-wise FNV.
inline uint64_t mix(uint64_t a, uint64_t b) {
  __uint128_t r = static_cast<__uint128_t>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t ld64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint64_t ld32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Up to 8 bytes as one number without reading past them: two overlapping
// loads (or three bytes for the shortest). For a given n it is one-to-one,
// so it serves both the hash and the comparison.
inline uint64_t small(const char* p, size_t n) {
  if (n >= 4) return (ld32(p) << 32) | ld32(p + n - 4);
  if (n == 0) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (uint64_t(u[0]) << 16) | (uint64_t(u[n >> 1]) << 8) | u[n - 1];
}

inline uint64_t hashWord(const char* p, size_t n) {
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull;
  uint64_t h = k0 ^ (n * k1);
  if (n <= 8) {
    h = mix(h ^ small(p, n), k0);
  } else {
    const char* end = p + n;
    for (; end - p > 8; p += 8) h = mix(h ^ ld64(p), k1);
    h = mix(h ^ ld64(end - 8), k0);  // the last 8, overlapping
  }
  return mix(h, k1);
}

inline bool sameBytes(const char* a, const char* b, size_t n) {
  if (n <= 8) return small(a, n) == small(b, n);
  for (size_t i = 0; i + 8 < n; i += 8)
    if (ld64(a + i) != ld64(b + i)) return false;
  return ld64(a + n - 8) == ld64(b + n - 8);
}

inline uint32_t metaOf(size_t len, uint64_t h) {
  return static_cast<uint32_t>(len) | (static_cast<uint32_t>(h >> 40) << 8);
}

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Bits set in v (a few shifts and one multiply; no instruction needed that
// not every x86-64 has).
inline uint64_t bitCount(uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ull);
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return (v * 0x0101010101010101ull) >> 56;
}

// One bit for each of the 64 bytes at p that is a '\n' (bit i: byte i).
inline uint64_t newlineMask(const char* p) {
#if defined(__SSE2__)
  const __m128i nl = _mm_set1_epi8('\n');
  uint64_t m = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    m |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl)))) << (16 * k);
  }
  return m;
#else
  uint64_t m = 0;
  for (int i = 0; i < 64; ++i) m |= uint64_t(p[i] == '\n') << i;
  return m;
#endif
}

// The newlines of [base, base + size) as a bit array, 64 bytes a word; the
// count comes with it, so the table is sized before the first word goes in.
size_t markNewlines(const char* base, size_t size, std::vector<uint64_t>& marks) {
  marks.resize((size + 63) / 64);
  size_t n = 0, i = 0;
  for (; (i + 1) * 64 <= size; ++i) n += bitCount(marks[i] = newlineMask(base + i * 64));
  if (i < marks.size()) {
    char tail[64] = {};
    std::memcpy(tail, base + i * 64, size - i * 64);
    n += bitCount(marks[i] = newlineMask(tail));
  }
  return n;
}

size_t tableFor(size_t words) {
  size_t buckets = 16;
  while (buckets < words * 2) buckets <<= 1;  // at most half full
  return buckets;
}

}  // namespace

void WordSet::clear() {
  buf_.clear();
  slots_.clear();
  count_ = 0;
}

size_t WordSet::find(std::string_view word, uint64_t h, bool& found) const {
  const uint32_t meta = metaOf(word.size(), h);
  const size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>(h) & mask;
  const char* base = buf_.data();
  for (;;) {
    const Slot& s = slots_[i];
    if (s.meta == 0) {
      found = false;
      return i;
    }
    if (s.meta == meta && sameBytes(base + s.off, word.data(), word.size())) {
      found = true;
      return i;
    }
    i = (i + 1) & mask;
  }
}

bool WordSet::loadFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  // Offsets are 32-bit: a word list stays far below 4 GiB.
  ok = ok && static_cast<unsigned long>(size) < 0xffffffffull;
  if (ok) {
    data.resize(static_cast<size_t>(size));
    ok = size == 0 || std::fread(data.data(), 1, data.size(), f) == data.size();
  }
  std::fclose(f);
  if (!ok) return false;

  clear();
  buf_ = std::move(data);
  const char* base = buf_.data();
  const char* end = base + buf_.size();

  std::vector<uint64_t> marks;
  const size_t lines = 1 + markNewlines(base, buf_.size(), marks);
  slots_.assign(tableFor(lines), Slot{});
  const size_t mask = slots_.size() - 1;

  // Words go in batches: hash a batch and prefetch its slots first, so the
  // table's cache misses overlap instead of queueing one after another.
  constexpr int kBatch = 16;
  struct Pending {
    uint32_t off, len;
    uint64_t h;
  } batch[kBatch];
  int n = 0;
  auto flush = [&] {
    for (int k = 0; k < n; ++k) {
      const Pending& w = batch[k];
      const uint32_t meta = metaOf(w.len, w.h);
      size_t i = static_cast<size_t>(w.h) & mask;
      for (;;) {
        Slot& s = slots_[i];
        if (s.meta == 0) {
          s.off = w.off;
          s.meta = meta;
          ++count_;
          break;
        }
        if (s.meta == meta && sameBytes(base + s.off, base + w.off, w.len)) break;
        i = (i + 1) & mask;
      }
    }
    n = 0;
  };

  auto line = [&](const char* p, const char* e) {
    while (e > p && isBlank(e[-1])) --e;
    const size_t len = static_cast<size_t>(e - p);
    if (len == 0 || len > kMaxWordLength) return;
    const uint64_t h = hashWord(p, len);
    __builtin_prefetch(&slots_[static_cast<size_t>(h) & mask], 1);
    batch[n++] = {static_cast<uint32_t>(p - base), static_cast<uint32_t>(len), h};
    if (n == kBatch) flush();
  };
  // Lines end at the marked newlines, found a machine word at a time.
  const char* from = base;
  for (size_t i = 0; i < marks.size(); ++i)
    for (uint64_t m = marks[i]; m; m &= m - 1) {
      const char* nl = base + i * 64 + size_t(__builtin_ctzll(m));
      line(from, nl);
      from = nl + 1;
    }
  if (from < end) line(from, end);  // no newline after the last line
  flush();
  return true;
}

void WordSet::place(uint32_t off, uint32_t len, uint64_t h) {
  size_t mask = slots_.size() - 1;
  size_t i = static_cast<size_t>(h) & mask;
  while (slots_[i].meta != 0) i = (i + 1) & mask;
  slots_[i] = Slot{off, metaOf(len, h)};
}

void WordSet::rehash(size_t buckets) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(buckets, Slot{});
  for (const Slot& s : old) {
    if (s.meta == 0) continue;
    uint32_t len = s.meta & 0xff;
    place(s.off, len, hashWord(buf_.data() + s.off, len));
  }
}

void WordSet::insert(std::string_view word) {
  while (!word.empty() && isBlank(word.back())) word.remove_suffix(1);
  if (word.empty() || word.size() > kMaxWordLength) return;
  if (buf_.size() + word.size() >= 0xffffffffull) return;
  if (slots_.empty()) slots_.assign(16, Slot{});
  uint64_t h = hashWord(word.data(), word.size());
  bool found = false;
  find(word, h, found);
  if (found) return;
  if ((count_ + 1) * 2 > slots_.size()) rehash(slots_.size() * 2);
  // Appending may move the buffer; slots hold offsets, so they stay valid.
  uint32_t off = static_cast<uint32_t>(buf_.size());
  buf_.append(word.data(), word.size());
  place(off, static_cast<uint32_t>(word.size()), h);
  ++count_;
}

bool WordSet::contains(std::string_view word) const {
  if (slots_.empty() || word.empty() || word.size() > kMaxWordLength) return false;
  bool found = false;
  find(word, hashWord(word.data(), word.size()), found);
  return found;
}

}  // namespace rt
