// A temp folder for the running test, and a runtime documenting into one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/desktop.h"
#include "platform/core/runtime.h"

namespace tztest {

// A path in the temp folder no other run uses: the prefix, this process, a
// random number and the test's name. Build trees run the same tests at the
// same time, and a process id alone repeats across containers.
inline std::filesystem::path freshTempDir(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? info->name() : "outside_a_test";
  std::replace(name.begin(), name.end(), '/', '_');  // parameterised names
  static std::mt19937_64 rng{std::random_device{}()};
  auto dir = std::filesystem::temp_directory_path() /
             (prefix + std::to_string(::getpid()) + "_" + std::to_string(rng() % 1000000000) + "_" + name);
  // Only if the number came round again; the folder itself is not made.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return dir;
}

// A fresh temp folder for a runtime that only needs somewhere to keep its
// documents; removed when the process ends.
inline std::filesystem::path scratchTempDir(const std::string& prefix) {
  struct Sweeper {
    std::vector<std::filesystem::path> dirs;
    ~Sweeper() {
      std::error_code ec;
      for (auto& d : dirs) std::filesystem::remove_all(d, ec);
    }
  };
  static Sweeper sweeper;
  sweeper.dirs.push_back(freshTempDir(prefix));
  return sweeper.dirs.back();
}

// A quiet runtime (seed 1) whose documents go to a fresh temp folder,
// removed with the test.
class TempRuntimeTest : public ::testing::Test {
 protected:
  explicit TempRuntimeTest(const std::string& prefix)
      : dir_(freshTempDir(prefix)), rt_(config(dir_), rt::desktopParts()) {}
  ~TempRuntimeTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path dir_;
  rt::Runtime rt_;

 private:
  static rt::RuntimeConfig config(const std::filesystem::path& dir) {
    rt::RuntimeConfig c;
    c.documentsDir = dir.string();
    c.logEcho = false;
    c.seed = 1;
    return c;
  }
};

}  // namespace tztest
