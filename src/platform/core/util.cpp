/*
 * Encodes bytes as base64 or percent escapes, draws random numbers and keeps a log in memory.
 * Scripted draws use up their lists through separate cursors, one for whole numbers and one for
 * fractions, and go to the seeded generator when a list runs out.
 */
#include "platform/core/util.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace rt {

namespace {
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int b64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string base64Encode(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the uint8_t casts, bytes from 0x80 up would sign-extend where char is signed and
    // spoil the higher bits.
    uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                 uint8_t(bytes[i + 2]);
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += kB64[(n >> 6) & 63];
    out += kB64[n & 63];
  }
  size_t rest = bytes.size() - i;
  // One byte fills two digits, the second padded with zero bits: "A" (65) gives 16 and 16, so
  // "QQ==".
  if (rest == 1) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += kB64[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string base64Decode(const std::string& text) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : text) {
    if (c == '=') break;  // padding ends the data
    int v = b64Value(c);
    if (v < 0) continue;
    // Old bits shift off the top unmasked; only the low `bits` bits count. For "QQ==" two digits
    // make 12 bits, the upper 8 give 65, and the 4 left over are dropped.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string percentEncode(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int64_t Random::range(int64_t lo, int64_t hi) {
  // An empty or one-value range returns without a draw, so the generator's sequence doesn't
  // advance.
  if (lo >= hi) return lo;
  std::uniform_int_distribution<int64_t> d(lo, hi);
  return d(eng_);
}

double Random::fraction() {
  // 53 random bits scaled: never reaches 1 (uniform_real_distribution may round up to it).
  return double(eng_() >> 11) * 0x1.0p-53;
}

int64_t ScriptedRandom::range(int64_t lo, int64_t hi) {
  if (ri_ < ranges.size()) {
    // The answer is used up even when lo >= hi; that check must come before clamp, which needs lo
    // <= hi.
    int64_t v = ranges[ri_++];
    if (lo >= hi) return lo;
    return std::clamp(v, lo, hi);
  }
  return Random::range(lo, hi);
}

double ScriptedRandom::fraction() {
  if (fi_ < fractions.size()) {
    double v = fractions[fi_++];
    if (!(v >= 0)) v = 0;  // also catches NaN
    if (v >= 1) v = std::nextafter(1.0, 0.0);
    return v;
  }
  return Random::fraction();
}

void Log::line(const std::string& s) {
  // While disabled, lines aren't stored either, so contains() can't find them later.
  if (!enabled) return;
  lines_.push_back(s);
  if (echo) std::cerr << s << '\n';
}

bool Log::contains(const std::string& needle) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

}  // namespace rt
