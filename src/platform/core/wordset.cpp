#include "platform/core/wordset.h"

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstring>

#include <xxh_x86dispatch.h>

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

// A line's first 8 bytes as a big-endian number, zero after its end: keys
// in the order of the lines they start (p readable for 8 bytes).
inline uint64_t keyOf(const char* p, size_t len) {
  // Shifted in two halves so 8 bytes (a shift of 64) needs no branch:
  // lengths around 8 come in no order a branch could learn.
  const unsigned half = 4 * unsigned(std::min<size_t>(len, 8));
  return __builtin_bswap64(ld64(p)) & ~((~0ull >> half) >> half);
}

inline uint64_t keyOfWord(std::string_view w) {
  char b[8] = {};
  std::memcpy(b, w.data(), std::min<size_t>(w.size(), 8));
  return keyOf(b, w.size());
}

size_t tableFor(size_t words) {
  size_t buckets = 16;
  while (buckets < words * 2) buckets <<= 1;  // at most half full
  return buckets;
}

}  // namespace

void WordSet::clear() {
  sorted_.reset();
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


// The index file: this header, then `samples` keys (u64) and `samples`
// offsets (u32), all in the machine's byte order. The digest covers everything after itself and
// then the word file.
struct WordSet::IndexHeader {
  char magic[8];
  uint64_t digest;
  uint64_t lines;
  uint64_t size;
  uint64_t samples;
};
static constexpr char kIndexMagic[8] = {'T', 'Z', 'W', 'I', 'D', 'X', '1', '\n'};

// XXH3 through the library's CPU dispatch (AVX2 where there is one).
class WordSet::Digest {
 public:
  Digest() : state_(XXH3_createState()) { ok_ = state_ && XXH3_64bits_reset(state_) == XXH_OK; }
  ~Digest() { XXH3_freeState(state_); }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  void add(const void* p, size_t n) {
    ok_ = ok_ && XXH3_64bits_update_dispatch(state_, p, n) == XXH_OK;
  }
  // No value when the library failed (no memory): then nothing matches.
  bool value(uint64_t& out) const {
    if (ok_) out = XXH3_64bits_digest(state_);
    return ok_;
  }

 private:
  XXH3_state_t* state_;
  bool ok_ = false;
};

void WordSet::digestIndex(Digest& d, const IndexHeader& h, const uint64_t* keys, const uint32_t* offsets) {
  d.add(&h.lines, sizeof h - offsetof(IndexHeader, lines));
  d.add(keys, h.samples * 8);
  d.add(offsets, h.samples * 4);
}


std::string WordSet::indexFor(std::string_view bytes) {
  std::vector<uint64_t> keys;
  std::vector<uint32_t> offsets;
  size_t lines = 0;
  std::string_view prev;
  if (bytes.size() >= 0xffffffffull - kPad) return {};
  for (size_t at = 0; at < bytes.size();) {
    const size_t nl = bytes.find('\n', at);
    if (nl == std::string_view::npos) return {};
    const std::string_view line = bytes.substr(at, nl - at);
    if (line.empty() || line.size() > kMaxWordLength || isBlank(line.back())) return {};
    if (lines > 0 && !(prev < line)) return {};
    // The first line that starts in each stretch is a sample.
    if (keys.empty() || at / Sorted::kSampleBytes != offsets.back() / Sorted::kSampleBytes) {
      keys.push_back(keyOfWord(line));
      offsets.push_back(uint32_t(at));
    }
    prev = line;
    ++lines;
    at = nl + 1;
  }
  if (lines == 0) return {};
  IndexHeader h{};
  std::memcpy(h.magic, kIndexMagic, 8);
  h.lines = lines;
  h.size = bytes.size();
  h.samples = keys.size();
  Digest d;
  digestIndex(d, h, keys.data(), offsets.data());
  d.add(bytes.data(), bytes.size());
  if (!d.value(h.digest)) return {};
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(reinterpret_cast<const char*>(keys.data()), keys.size() * 8);
  out.append(reinterpret_cast<const char*>(offsets.data()), offsets.size() * 4);
  return out;
}

bool WordSet::loadFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  // Offsets are 32-bit: a word list stays far below 4 GiB.
  ok = ok && static_cast<unsigned long>(size) < 0xffffffffull - kPad;
  const size_t n = ok ? static_cast<size_t>(size) : 0;
  auto sorted = std::make_unique<Sorted>();
  uint64_t digest = 0, lines = 0;
  Digest d;
  const bool indexed = ok && n > 0 && readIndex(path, n, *sorted, d, digest, lines);
  if (ok && !indexed) {
    // No index to check: straight into the table's buffer.
    std::string data(n, '\0');
    ok = n == 0 || std::fread(data.data(), 1, n, f) == n;
    std::fclose(f);
    if (!ok) return false;
    clear();
    buildTable(std::move(data));
    return true;
  }
  std::unique_ptr<char[]> bytes;
  if (ok) {
    // Not zeroed: the read fills it, and only the padding needs a value.
    bytes.reset(new char[n + kPad]);
    // In pieces that the digest reads while they are still in cache.
    constexpr size_t kPiece = 256 * 1024;
    for (size_t at = 0; ok && at < n; at += kPiece) {
      const size_t piece = std::min(kPiece, n - at);
      ok = std::fread(bytes.get() + at, 1, piece, f) == piece;
      if (indexed) d.add(bytes.get() + at, piece);
    }
  }
  std::fclose(f);
  if (!ok) return false;

  clear();
  // Newlines in the room after the bytes end every line scan, whatever the
  // file holds.
  std::memset(bytes.get() + n, '\n', kPad);
  uint64_t got = 0;
  if (indexed && bytes[n - 1] == '\n' && d.value(got) && got == digest) {
    sorted->bytes = std::move(bytes);
    sorted->size = n;
    sorted_ = std::move(sorted);
    count_ = size_t(lines);
    return true;
  }
  buildTable(std::string(bytes.get(), n));
  return true;
}

bool WordSet::readIndex(const std::string& path, size_t size, Sorted& out, Digest& d, uint64_t& digest,
                        uint64_t& lines) {
  std::FILE* f = std::fopen((path + ".idx").c_str(), "rb");
  if (!f) return false;
  IndexHeader h{};
  // Lines are 2 bytes or more and no stretch has two samples: counts past
  // that are wrong before anything else is read.
  bool ok = std::fread(&h, sizeof h, 1, f) == 1 && std::memcmp(h.magic, kIndexMagic, 8) == 0 && h.size == size &&
            h.lines >= 1 && h.lines <= size / 2 && h.samples >= 1 && h.samples <= size / Sorted::kSampleBytes + 1;
  if (ok) {
    out.keys.reset(new uint64_t[h.samples]);
    out.offsets.reset(new uint32_t[h.samples]);
    ok = std::fread(out.keys.get(), 8, h.samples, f) == h.samples &&
         std::fread(out.offsets.get(), 4, h.samples, f) == h.samples && std::fgetc(f) == EOF;
  }
  std::fclose(f);
  if (!ok) return false;
  digestIndex(d, h, out.keys.get(), out.offsets.get());
  out.samples = h.samples;
  out.buildTop();
  digest = h.digest;
  lines = h.lines;
  return true;
}

// Every kFanout-th key in the order of a binary tree laid out level by
// level (node t's children at 2t and 2t+1), with each node's place among
// the groups: the first steps of a lookup stay in a few cache lines.
void WordSet::Sorted::buildTop() {
  const size_t groups = (samples + kFanout - 1) / kFanout;
  top.reset(new uint64_t[groups + 1]);
  topRank.reset(new uint32_t[groups + 1]);
  size_t next = 0;
  auto fill = [&](auto& self, size_t t) -> void {
    if (t > groups) return;
    self(self, 2 * t);
    top[t] = keys[next * kFanout];
    topRank[t] = uint32_t(next++);
    self(self, 2 * t + 1);
  };
  fill(fill, 1);
}

bool WordSet::Sorted::contains(std::string_view word) const {
  const uint64_t key = keyOfWord(word);
  // The first sample at or after the word: the word is in the stretch of
  // the sample before it, or further on only past samples that share its
  // first 8 bytes. Found in two steps: the last group of kFanout samples
  // whose first key is below the word's (a search over a small array), then
  // the samples below it in that group.
  // Down the tree: each step's choice is a number added, never a branch.
  const size_t groups = (samples + kFanout - 1) / kFanout;
  size_t t = 1;
  while (t <= groups) t = 2 * t + size_t(top[t] < key);
  t >>= __builtin_ffsll(static_cast<long long>(~t));  // the first group key not below, or 0
  size_t j = t == 0 ? groups : topRank[t];  // groups whose first key is below
  if (j > 0) {
    const size_t from = (j - 1) * kFanout, to = std::min(samples, from + kFanout);
    j = from;
    for (size_t i = from; i < to; ++i) j += keys[i] < key;
  }
  const char* base = bytes.get();
  const char* end = base + size;
  // Offsets past the end (only in an index made by hand) are clamped: a
  // lookup stays inside the bytes whatever the index holds.
  const size_t from = j > 0 ? std::min<size_t>(offsets[j - 1], size) : 0;
  const size_t len = word.size();
  // Past the next sample every line is above the word, unless that sample
  // shares the word's first 8 bytes; short of such a tie, and for words
  // that fit a block, the word is a line between the two samples that has
  // its length and its bytes: lines of its length are found from the
  // newlines 64 bytes at a time, no comparisons in order needed.
  if (len < 64 && (j == samples || keys[j] != key)) {
    const size_t to = j < samples ? std::min<size_t>(offsets[j], size) : size;
    uint64_t m = newlineMask(base + from);
    uint64_t carry = 1;  // `from` starts a line
    for (size_t at = from; at < to; at += 64) {
      const uint64_t next = newlineMask(base + at + 64);
      const uint64_t starts = carry | (m << 1);
      const uint64_t ends = (m >> len) | (next << (64 - len));
      // Only lines that start before the next sample.
      const uint64_t limit = to - at >= 64 ? ~0ull : (1ull << (to - at)) - 1;
      for (uint64_t hits = starts & ends & limit; hits; hits &= hits - 1) {
        const char* line = base + at + __builtin_ctzll(hits);
        if (keyOf(line, len) == key && (len <= 8 || std::memcmp(line + 8, word.data() + 8, len - 8) == 0)) {
          // The same bytes, a newline after them and none among them: that
          // line (a "word" with a newline in it is never a line).
          for (char c : word)
            if (c == '\n') return false;
          return true;
        }
      }
      carry = m >> 63;
      m = next;
    }
    return false;
  }
  // Lines in order, their ends found 64 bytes at a time; the first 8 bytes
  // decide all but the lines that share them with the word.
  const char* line = base + from;
  for (const char* at = line; line < end; at += 64) {
    for (uint64_t m = newlineMask(at); m; m &= m - 1) {
      const char* nl = at + __builtin_ctzll(m);
      const size_t n = size_t(nl - line);
      const uint64_t lk = keyOf(line, n);
      if (lk > key) return false;
      if (lk == key) {
        const int c = std::string_view(line, n).compare(word);
        if (c >= 0) return c == 0;
      }
      line = nl + 1;
      if (line >= end) return false;
    }
  }
  return false;
}

void WordSet::buildTable(std::string data) {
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

void WordSet::toTable() {
  std::unique_ptr<Sorted> sorted = std::move(sorted_);
  count_ = 0;
  buildTable(std::string(sorted->bytes.get(), sorted->size));
}

void WordSet::insert(std::string_view word) {
  if (sorted_) toTable();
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
  if (word.empty() || word.size() > kMaxWordLength) return false;
  if (sorted_) return sorted_->contains(word);
  if (slots_.empty()) return false;
  bool found = false;
  find(word, hashWord(word.data(), word.size()), found);
  return found;
}

}  // namespace rt
