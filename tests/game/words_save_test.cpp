// A word's coins ("data.json") and the word itself ("tileSet.json") are
// saved in one step: a kill at any step of their commit leaves both old or
// both new, so no word can be paid twice, nor lost with its coins kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/storage.h"
#include "words_fixture.h"

namespace tz::wordstest {
namespace {

class WordSave : public WordsFixture, public ::testing::WithParamInterface<int> {};

TEST_P(WordSave, AKillAtAnyStepOfTheWordsCommitKeepsCoinsAndWordTogether) {
  const int killAt = GetParam();
  app->saveData();
  ASSERT_TRUE(rt->storage().flush());
  const nlohmann::json coinsBefore = readDoc("data.json")["CN"];
  const nlohmann::json wordsBefore = readDoc("tileSet.json")["CWT"];
  int asked = 0;
  std::vector<std::string> files;
  rt->storage().setCommitHook([&](rt::CommitStep step, const std::string& file) {
    if (step == rt::CommitStep::WriteTemp) files.push_back(file);
    return rt::Storage::HookAnswer{++asked == killAt ? rt::Storage::HookAnswer::Kill
                                                     : rt::Storage::HookAnswer::Go};
  });
  const int64_t counted = game().word.validCount();
  drag({1, 2, 3});  // C A T
  ASSERT_EQ(game().word.validCount(), counted + 1) << "CAT was scored";
  rt->storage().flush();
  if (killAt > 2) {
    EXPECT_EQ(files, (std::vector<std::string>{"data.json", "tileSet.json"})) << "one commit holds both";
  }
  app.reset();
  rt.reset();

  // The next start finds both old or both new.
  rt::Storage again(docs(), "");
  const nlohmann::json coins = again.load("data.json").value["CN"];
  const nlohmann::json words = again.load("tileSet.json").value["CWT"];
  const bool wordKept = std::count(words.begin(), words.end(), "CAT") == 1;
  if (wordKept) {
    EXPECT_GT(coins.get<int64_t>(), coinsBefore.get<int64_t>()) << "the word is kept with its coins";
  } else {
    EXPECT_EQ(coins, coinsBefore) << "the coins went with the word";
    EXPECT_EQ(words, wordsBefore);
  }
  // Before the journal is whole the step is lost; after it, it is kept.
  EXPECT_EQ(wordKept, killAt > 3) << "killed before step " << killAt;
}

// The commit's seven steps: two temps, the journal, two renames, the
// folder's fsync, the journal's removal; 8 is no kill.
INSTANTIATE_TEST_SUITE_P(EachStep, WordSave, ::testing::Range(1, 9));

}  // namespace
}  // namespace tz::wordstest
