// Runs the program headless on a saved board and traces a word through the
// script driver: the resumed board must pay the word and show it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string runCapture(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  status = pclose(p);
  return out;
}

TEST(FlowScript, ResumedBoardPaysATracedWord) {
  // Absolute: the program runs from the documents folder, and __FILE__ may
  // be relative to the build (a compiler cache's base directory).
  const fs::path scripts = fs::absolute(fs::path(__FILE__).parent_path() / "scripts");
  const fs::path program = fs::path(TZ_TEST_RESOURCES).parent_path() / "tazzerin";
  if (!fs::exists(program)) GTEST_SKIP() << "build the tazzerin target to run this test";

  std::random_device rd;
  const fs::path docs = fs::temp_directory_path() / ("tz_flow_script_" + std::to_string(rd()));
  fs::create_directories(docs);
  fs::copy_file(scripts / "resume_word.data.json", docs / "data.json");
  fs::copy_file(scripts / "resume_word.tileSet.json", docs / "tileSet.json");

  int status = 0;
  const std::string out =
      runCapture("cd '" + docs.string() + "' && '" + program.string() +
                     "' --headless --documents '" + docs.string() + "' --script - < '" +
                     (scripts / "resume_word.txt").string() + "' 2>/dev/null",
                 status);
  EXPECT_EQ(status, 0) << out;

  // After the resume: the saved payout and message; after the word: its coins.
  const size_t resumed = out.find("\"SEA (60 coins)\"");
  const size_t word = out.find("\"CAT (60 coins)\"");
  EXPECT_NE(resumed, std::string::npos) << out;
  ASSERT_NE(word, std::string::npos) << out;
  EXPECT_LT(resumed, word);
  EXPECT_EQ(out.find("\"120\""), out.rfind("\"120\"")) << "payout 120 shows once, after the word";
  EXPECT_NE(out.find("\"120\"", resumed), std::string::npos)
      << "the payout counter shows both words: " << out;
  EXPECT_TRUE(fs::exists(docs / "resume_word.png"));

  std::error_code ec;
  fs::remove_all(docs, ec);
}

}  // namespace
