// The App's module registry: made on first use, once, gone last first.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "shell/app.h"

namespace {

// Both constructors and destructors write through this pointer unchecked, so it must point at a
// live log from the first module made to the last one dropped.
std::vector<std::string>* gLog = nullptr;

struct First {
  First() { gLog->push_back("make first"); }
  ~First() { gLog->push_back("drop first"); }
};
struct Second {
  // A module may ask for another while it is made.
  explicit Second(tz::Modules& m) : first(m.get<First>()) { gLog->push_back("make second"); }
  ~Second() { gLog->push_back("drop second"); }
  First& first;
};
struct Unprovided {};

TEST(ModulesTest, MadeOnFirstUseOnceAndGoneInTheReverseOrderOfTheirMakers) {
  std::vector<std::string> log;
  gLog = &log;
  {
    // The inner scope destroys the registry while log is still alive, so the drops can be read
    // afterwards.
    tz::Modules m;
    m.provide<First>([] { return std::make_unique<First>(); });
    // This maker runs inside get<Second>() and calls get<First>() on the same registry, so First
    // is complete before Second logs anything.
    m.provide<Second>([&m] { return std::make_unique<Second>(m); });
    EXPECT_TRUE(log.empty()) << "nothing is made before it is asked for";
    Second& s = m.get<Second>();
    EXPECT_EQ(&m.get<Second>(), &s);
    EXPECT_EQ(&m.get<First>(), &s.first);
    EXPECT_EQ(log, (std::vector<std::string>{"make first", "make second"}));
    EXPECT_THROW(m.get<Unprovided>(), std::logic_error);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"make first", "make second", "drop second", "drop first"}));
  gLog = nullptr;
}

}  // namespace
