// Small shared helpers: base64, random numbers, logging.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace rt {

std::string base64Encode(const std::string& bytes);
std::string base64Decode(const std::string& text);  // invalid characters skipped
std::string percentEncode(const std::string& s);     // RFC 3986 unreserved kept

// One seedable generator for the whole app; tests may replace it.
class Random {
 public:
  virtual ~Random() = default;
  virtual void seed(uint64_t s) { eng_.seed(s); }
  // Whole number in [lo, hi] (both included); lo > hi gives lo.
  virtual int64_t range(int64_t lo, int64_t hi);
  // Fraction in [0, 1).
  virtual double fraction();

 protected:
  std::mt19937_64 eng_{1};
};

// Replays a fixed list of values (then falls back to the seeded generator).
class ScriptedRandom : public Random {
 public:
  std::vector<int64_t> ranges;     // answers for range(), in order
  std::vector<double> fractions;   // answers for fraction(), in order
  int64_t range(int64_t lo, int64_t hi) override;
  double fraction() override;

 private:
  size_t ri_ = 0, fi_ = 0;
};

class Log {
 public:
  bool enabled = true;  // release builds print nothing
  bool echo = true;     // also print to stderr
  void line(const std::string& s);
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(const std::string& needle) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace rt
