// A temp folder for the running test, and a runtime documenting into one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/runtime.h"

namespace tztest {

// The prefix, this process and the test's name keep tests that run side by
// side apart. What an earlier run left there is removed; the folder itself
// is not made.
inline std::filesystem::path freshTempDir(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? info->name() : "outside_a_test";
  std::replace(name.begin(), name.end(), '/', '_');  // parameterised names
  auto dir = std::filesystem::temp_directory_path() /
             (prefix + std::to_string(::getpid()) + "_" + name);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return dir;
}

// A quiet runtime (seed 1) whose documents go to a fresh temp folder,
// removed with the test.
class TempRuntimeTest : public ::testing::Test {
 protected:
  explicit TempRuntimeTest(const std::string& prefix)
      : dir_(freshTempDir(prefix)), rt_(config(dir_)) {}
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
