// A save that fails shows the player one box that says progress cannot be
// saved and why; the saves go on being tried, and the box comes again only
// after a save has worked in between.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/core/storage.h"
#include "shell/popup.h"
#include "words_fixture.h"

namespace tz::wordstest {
namespace {

class SaveFault : public WordsFixture {
 protected:
  // The disk is full for every commit while `full` holds.
  void fillDisk() {
    rt->storage().setCommitHook([this](rt::CommitStep step, const std::string&) {
      if (full && step == rt::CommitStep::WriteTemp)
        return rt::Storage::HookAnswer{rt::Storage::HookAnswer::Fail, ENOSPC};
      return rt::Storage::HookAnswer{};
    });
  }
  // A word traced, and the loop on until its commit is done and told.
  void word(const std::vector<int>& tiles) {
    drag(tiles);
    rt->storage().flush();
    advance(3000);  // the gems' turn, and the told failure on the loop
  }
  bool boxUp() { return app->popup().OK.isShowing(); }
  bool full = true;
};

TEST_F(SaveFault, AFullDiskShowsOneBoxUntilASaveWorksAgain) {
  ASSERT_TRUE(rt->storage().flush());
  fillDisk();
  const int64_t counted = game().word.validCount();
  word({1, 2, 3});  // CAT
  ASSERT_TRUE(boxUp());
  EXPECT_TRUE(showsText("Your progress cannot\nbe saved: the disk\nis full. Free some\nspace to save again."));
  EXPECT_EQ(game().word.validCount(), counted + 1) << "play goes on";
  key("back");
  EXPECT_FALSE(boxUp()) << "the back key closes it";
  // Still full: the saves are tried again, and nothing more is shown.
  word({6, 2, 3});  // SAT
  EXPECT_EQ(game().word.validCount(), counted + 2);
  EXPECT_FALSE(boxUp()) << "one box for one failing spell";
  EXPECT_FALSE(rt->storage().writeError("tileSet.json").empty());
  // Space again: the next try lands every save before it.
  full = false;
  word({3, 2, 1});  // T A C: no word, but the loop's flush tries again
  EXPECT_EQ(readDoc("tileSet.json")["CWT"], (nlohmann::json{"CAT", "SAT"}));
  EXPECT_FALSE(boxUp());
  // Full once more: a new spell, a new box.
  full = true;
  word({4, 5, 10});  // SET
  EXPECT_TRUE(boxUp());
}

TEST_F(SaveFault, AFolderThatCannotBeWrittenSaysSo) {
  ASSERT_TRUE(rt->storage().flush());
  // The folder gives way to a plain file: no write can land.
  const std::filesystem::path folder = docs(), away = folder.string() + ".away";
  std::filesystem::rename(folder, away);
  std::ofstream(folder) << "not a folder";
  word({1, 2, 3});
  ASSERT_TRUE(boxUp());
  EXPECT_TRUE(showsText("Your progress cannot\nbe saved: the game's\nfolder cannot be\nwritten."));
  // A tap closes it too.
  ASSERT_TRUE(tap(app->popup().OK.box));
  EXPECT_FALSE(boxUp());
  std::filesystem::remove(folder);
  std::filesystem::rename(away, folder);
}

}  // namespace
}  // namespace tz::wordstest
