/*
 * Checks how rt::Storage keeps JSON records in one documents folder and reads text from a resource
 * folder. A save puts the value in memory and returns; a writer thread later commits it through a
 * temp file and a rename, with a journal when files must change together. Loads answer from the
 * waiting value first, so tests that care about the disk read the file directly with readFile().
 * flush() waits for the writer and tells whether the writes worked, and closing the storage writes
 * what still waits. Opening a folder clears up after an interrupted commit, which the later tests
 * bring about with a commit hook that kills, fails or holds the writer.
 */
#include "platform/core/storage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tztest::freshTempDir("tz_storage_");
    docs_ = root_ / "docs";
    res_ = root_ / "res";
    // Only the resource folder is made here. The documents folder is left to the Storage
    // constructor, so tests that put files there before opening one must create it themselves.
    fs::create_directories(res_ / "PNG");
  }
  void TearDown() override { fs::remove_all(root_); }

  void writeDoc(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the next line runs.
    std::ofstream(docs_ / name, std::ios::binary) << bytes;
  }
  std::vector<std::string> docFiles() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(docs_)) out.push_back(e.path().filename().string());
    // Directory order is not defined, so the names are sorted to be comparable. Names with a
    // leading dot are included, which is how leftover temp files and journals show up.
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_, docs_, res_;
};

TEST_F(StorageTest, CreatesTheDocumentsFolderWhenMissing) {
  fs::path nested = root_ / "a" / "b" / "docs";
  rt::Storage s(nested.string(), res_.string());
  // Three missing levels are made by the constructor alone, before anything is saved.
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(s.save("data.json", {{"GLD", 5}}));
}

TEST_F(StorageTest, SaveReplacesTheWholeFileAndLeavesNoTempFile) {
  rt::Storage s(docs_.string(), res_.string());
  nlohmann::json big = {{"CLTT", std::vector<int>(200, 7)}, {"MSG", std::string(5000, 'x')}};
  ASSERT_TRUE(s.save("tileSet.json", big));
  // Without this flush the two saves could merge into one write, and no large file would be there
  // to replace. The small record must then leave no tail of the large one behind.
  ASSERT_TRUE(s.flush());
  nlohmann::json small = {{"MT", 3}};
  ASSERT_TRUE(s.save("tileSet.json", small));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(docFiles(), std::vector<std::string>{"tileSet.json"});
  auto r = s.load("tileSet.json");
  ASSERT_EQ(r.status, rt::LoadStatus::Ok) << r.error;
  EXPECT_EQ(r.value, small);
}

// Arrays nested `depth` deep around a 1: "[[[1]]]" for 3.
std::string nestedArrays(size_t depth) {
  return std::string(depth, '[') + "1" + std::string(depth, ']');
}

TEST_F(StorageTest, SaveKeepsTheOldFileWhenTheValueCannotBeWritten) {
  rt::Storage s(docs_.string(), res_.string());
  ASSERT_TRUE(s.save("data.json", {{"GLD", 5}}));
  nlohmann::json deep = 1;
  // Each turn wraps the value in one more array, ending one level past the limit.
  for (int i = 0; i < rt::kMaxJsonDepth + 1; ++i) deep = nlohmann::json::array({std::move(deep)});
  // save() has the value at hand and refuses it at once; a value made later by saveMade() can only
  // fail when it is written.
  EXPECT_FALSE(s.save("data.json", deep));
  // Checked before and after the flush: the refused value must replace neither the one waiting in
  // memory nor the one on disk.
  EXPECT_EQ(s.load("data.json").value, (nlohmann::json{{"GLD", 5}}));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(docFiles(), std::vector<std::string>{"data.json"});
  EXPECT_EQ(s.load("data.json").value, (nlohmann::json{{"GLD", 5}}));
}

TEST_F(StorageTest, SaveWritesTextThatIsNotUtf8WithReplacementCharacters) {
  rt::Storage s(docs_.string(), res_.string());
  // The bytes ff and fe never occur in UTF-8. Each is replaced by U+FFFD, which is EF BF BD in
  // UTF-8, and the rest of the record is kept.
  nlohmann::json bad = {{"token", std::string("ab\xff\xfe")}, {"GLD", 5}};
  ASSERT_TRUE(s.save("data.json", bad));
  ASSERT_TRUE(s.flush());
  auto r = s.load("data.json");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.value["token"], "ab\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(r.value["GLD"], 5);
}

TEST_F(StorageTest, LoadRefusesNestingDeeperThanTheLimit) {
  rt::Storage s(docs_.string(), res_.string());
  std::string deepObjects;
  // Objects have to count towards the depth just as arrays do.
  for (int i = 0; i < 1000; ++i) deepObjects += "{\"a\":";
  deepObjects += "1" + std::string(1000, '}');
  // These texts are all well-formed JSON, so depth is the one reason to refuse them, and the error
  // must say so. The last counts 201 levels: the record itself and 200 arrays.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"one past the limit", nestedArrays(rt::kMaxJsonDepth + 1)},
      {"100,000 deep", nestedArrays(100000)},
      {"objects in objects", deepObjects},
      {"deep inside a record", "{\"GLD\": 5, \"PO\": " + nestedArrays(200) + "}"},
  };
  for (const auto& c : cases) {
    writeDoc("data.json", c.text);
    rt::LoadResult r = s.load("data.json");
    EXPECT_EQ(r.status, rt::LoadStatus::Unreadable) << c.what;
    EXPECT_NE(r.error.find("nested"), std::string::npos) << c.what << ": " << r.error;
    EXPECT_TRUE(r.value.is_null()) << c.what;
  }
  // At the limit, and brackets inside strings, are fine.
  writeDoc("data.json", nestedArrays(rt::kMaxJsonDepth));
  EXPECT_TRUE(s.load("data.json").ok());
  // A count that took in brackets inside strings would reach 500 here, past the limit. The escaped
  // quote must not end the string either.
  writeDoc("data.json", "{\"CMSG\": \"" + std::string(500, '[') + "\\\"{{{\"}");
  auto r = s.load("data.json");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.value["CMSG"], std::string(500, '[') + "\"{{{");
}

TEST_F(StorageTest, OpeningTheFolderSweepsTempFilesOfInterruptedSaves) {
  fs::create_directories(docs_);
  // A temp name is a dot, the record's name, ".tmp-" and six letters or digits.
  const std::vector<std::string> stale = {".data.json.tmp-Ab3xYz", ".tileSet.json.tmp-000000"};
  const std::vector<std::string> kept = {
      ".data.json.tmp-short",  // not six characters
      "data.json.tmp-Ab3xYz",  // no leading dot
      ".data.json.tmp-Ab3x.z", // not what mkstemp writes
      "data.json", "notes.txt"};
  // The content is cut short, as a save stopped in the middle would leave it; the sweep goes by
  // the name.
  for (const auto& n : stale) writeDoc(n, "{\"GLD\":");
  for (const auto& n : kept) writeDoc(n, "{}");
  // "folder" has six letters, so its name alone would have it swept.
  fs::create_directory(docs_ / ".newSet.json.tmp-folder");  // not a file: left alone
  rt::Storage s(docs_.string(), res_.string());
  std::vector<std::string> want = kept;
  want.push_back(".newSet.json.tmp-folder");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(docFiles(), want);
  for (const auto& n : stale) EXPECT_TRUE(rt::Storage::isTempName(n)) << n;
  for (const auto& n : kept) EXPECT_FALSE(rt::Storage::isTempName(n)) << n;
}

TEST_F(StorageTest, LoadTellsMissingFromUnreadable) {
  rt::Storage s(docs_.string(), res_.string());
  EXPECT_EQ(s.load("data.json").status, rt::LoadStatus::Missing);
  EXPECT_TRUE(s.load("data.json").value.is_null());

  // The binary case gives its length because a plain literal would end at its first zero byte.
  // "Two values" shows that the whole text must be a single JSON value, not just begin with one.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"only blanks", " \r\n\t "},
      {"not JSON", "hello"},
      {"cut short", "{\"GLD\": 5, \"CN\": "},
      {"two values", "{} {}"},
      {"binary", std::string("\0\x01\x02", 3)},
  };
  for (const auto& c : cases) {
    writeDoc("data.json", c.bytes);
    // Declared outside the macro so that the checks below can use the result assigned inside it.
    rt::LoadResult r;
    EXPECT_NO_THROW(r = s.load("data.json")) << c.what;
    EXPECT_EQ(r.status, rt::LoadStatus::Unreadable) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_TRUE(r.value.is_null()) << c.what;
  }
  fs::create_directory(docs_ / "dir.json");
  // Something with that name exists, so the answer is Unreadable and not Missing.
  EXPECT_EQ(s.load("dir.json").status, rt::LoadStatus::Unreadable);
}

TEST_F(StorageTest, RefusesNamesThatLeaveTheFolder) {
  rt::Storage s(docs_.string(), res_.string());
  // A real file just outside the folder, so that a name slipping through would find something to
  // read, overwrite or delete.
  std::ofstream(root_ / "outside.json") << "{\"a\":1}";
  for (std::string name : {"", ".", "..", "../outside.json", "a/b.json", "a\\b.json", "/tmp/x.json",
                           "x..json"}) {
    EXPECT_FALSE(rt::Storage::validName(name)) << name;
    EXPECT_FALSE(s.save(name, {{"a", 2}})) << name;
    EXPECT_FALSE(s.load(name).ok()) << name;
    EXPECT_FALSE(s.exists(name)) << name;
    EXPECT_FALSE(s.remove(name)) << name;
    EXPECT_FALSE(s.rename("data.json", name)) << name;
    // A refused name gives an empty path, which callers have to check before using it.
    EXPECT_EQ(s.documentPath(name), "") << name;
  }
  EXPECT_TRUE(fs::exists(root_ / "outside.json"));
  EXPECT_TRUE(docFiles().empty());
  EXPECT_TRUE(rt::Storage::validName("data.json"));
  // A single leading dot is allowed; two dots in a row are refused even inside a name, as in
  // "x..json".
  EXPECT_TRUE(rt::Storage::validName(".hidden"));
}

TEST_F(StorageTest, RemoveExistsAndRename) {
  rt::Storage s(docs_.string(), res_.string());
  ASSERT_TRUE(s.save("data.json", {{"SP", 1}}));
  EXPECT_TRUE(s.exists("data.json"));
  // No flush comes before this, so the rename must also carry along a value that may still be
  // waiting in memory.
  ASSERT_TRUE(s.rename("data.json", "data.json.bad"));
  EXPECT_FALSE(s.exists("data.json"));
  EXPECT_EQ(s.load("data.json.bad").value, (nlohmann::json{{"SP", 1}}));
  EXPECT_TRUE(s.remove("data.json.bad"));
  // The second remove finds nothing and says so.
  EXPECT_FALSE(s.remove("data.json.bad"));
  EXPECT_FALSE(s.exists("data.json.bad"));
}

// ---------------------------------------------------------------- writing behind the loop

nlohmann::json readFile(const fs::path& p) {
  // Reads past the Storage, so it shows what is really on disk. A missing file gives null.
  std::ifstream in(p);
  if (!in) return nullptr;
  // The last argument turns exceptions off: bad JSON gives a discarded value, which equals none of
  // the expected records.
  return nlohmann::json::parse(in, nullptr, false);
}

TEST_F(StorageTest, LoadsSeeTheLatestSaveBeforeItIsWrittenAndABurstIsOneWrite) {
  rt::Storage s(docs_.string(), res_.string());
  // Written after the Storage is opened, because its constructor makes the folder.
  writeDoc("data.json", R"({"SP": 0})");
  for (int i = 1; i <= 50; ++i) {
    ASSERT_TRUE(s.save("data.json", {{"SP", i}}));
    // Whether the writer has caught up or not, a load right after a save must give that save's
    // value and never the 0 on disk.
    ASSERT_EQ(s.load("data.json").value, (nlohmann::json{{"SP", i}})) << "after save " << i;
  }
  ASSERT_TRUE(s.save("newSet.json", {{"MPO", 1}}));
  EXPECT_TRUE(s.exists("newSet.json"));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(readFile(docs_ / "data.json"), (nlohmann::json{{"SP", 50}}));
  EXPECT_EQ(readFile(docs_ / "newSet.json"), (nlohmann::json{{"MPO", 1}}));
  // The fifty saves of one file came out as one write of the last (two at
  // most, should the writer have woken in the middle of the burst).
  EXPECT_LE(s.writesDone(), 3u);
  EXPECT_EQ(docFiles(), (std::vector<std::string>{"data.json", "newSet.json"}));
}

// A value made from a snapshot: what the file gets, and what a load gets
// before it is written, is the snapshot at the save, not a later state.
TEST_F(StorageTest, AMadeValueComesFromItsSnapshot) {
  rt::Storage s(docs_.string(), res_.string());
  int gems = 5;
  auto record = [&s](int value) {
    // The function may run after saveMade() has returned, so it holds its own copy of the number.
    // A reference to gems would give 9 where 5 was saved.
    return s.saveMade("data.json", [value] { return nlohmann::json{{"GLD", value}}; });
  };
  ASSERT_TRUE(record(gems));
  gems = 9;  // the game plays on
  EXPECT_EQ(s.load("data.json").value, (nlohmann::json{{"GLD", 5}}));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(readFile(docs_ / "data.json"), (nlohmann::json{{"GLD", 5}}));
  ASSERT_TRUE(record(gems));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(readFile(docs_ / "data.json"), (nlohmann::json{{"GLD", 9}}));
  // Made too deep: the write fails and the file keeps its last whole value.
  ASSERT_TRUE(s.saveMade("data.json", [] {
    nlohmann::json deep = 1;
    for (int i = 0; i < rt::kMaxJsonDepth + 1; ++i) deep = nlohmann::json::array({std::move(deep)});
    return deep;
  }));
  // The save itself was accepted, since its value did not exist yet; the failure shows in flush()
  // and writeError().
  EXPECT_FALSE(s.flush());
  EXPECT_NE(s.writeError("data.json").find("nested"), std::string::npos);
  EXPECT_EQ(readFile(docs_ / "data.json"), (nlohmann::json{{"GLD", 9}}));
}

TEST_F(StorageTest, ASaveReachesTheDiskWithoutAFlush) {
  rt::Storage s(docs_.string(), res_.string());
  ASSERT_TRUE(s.save("data.json", {{"GLD", 7}}));
  // The writer does it alone, a moment later; the limit only keeps a broken
  // writer from hanging the test.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls the file and not load(), which would answer from memory straight away and prove nothing
  // about the writer.
  while (readFile(docs_ / "data.json") != nlohmann::json{{"GLD", 7}} &&
         std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(readFile(docs_ / "data.json"), (nlohmann::json{{"GLD", 7}}));
}

TEST_F(StorageTest, WhatIsWaitingIsWrittenWhenTheStorageCloses) {
  {
    // The inner block ends the storage's life before the file is read; its destructor has to
    // finish the writing, and the second save wins.
    rt::Storage s(docs_.string(), res_.string());
    ASSERT_TRUE(s.save("tileSet.json", {{"MT", 1}}));
    ASSERT_TRUE(s.save("tileSet.json", {{"MT", 2}}));
  }
  EXPECT_EQ(readFile(docs_ / "tileSet.json"), (nlohmann::json{{"MT", 2}}));
  EXPECT_EQ(docFiles(), std::vector<std::string>{"tileSet.json"});
}

TEST_F(StorageTest, ARemovedFileDoesNotComeBackFromAWaitingSave) {
  rt::Storage s(docs_.string(), res_.string());
  ASSERT_TRUE(s.save("matchSet.json", {{"A", 1}}));
  ASSERT_TRUE(s.flush());
  // Now an older version is on disk and a newer one may be waiting. The remove must drop both, or
  // the next write would bring the file back.
  ASSERT_TRUE(s.save("matchSet.json", {{"A", 2}}));
  EXPECT_TRUE(s.remove("matchSet.json"));
  EXPECT_FALSE(s.exists("matchSet.json"));
  EXPECT_EQ(s.load("matchSet.json").status, rt::LoadStatus::Missing);
  ASSERT_TRUE(s.flush());
  EXPECT_TRUE(docFiles().empty());
  // A save that waits only in memory is removed too.
  ASSERT_TRUE(s.save("matchWins.json", {{"ids", {}}}));
  EXPECT_TRUE(s.remove("matchWins.json"));
  ASSERT_TRUE(s.flush());
  EXPECT_TRUE(docFiles().empty());
}

TEST_F(StorageTest, AFailedWriteKeepsTheValueReportsItAndIsTriedAgain) {
  rt::Storage s(docs_.string(), res_.string());
  ASSERT_TRUE(s.save("tileSet.json", {{"CWT", {"CAT"}}}));
  ASSERT_TRUE(s.flush());
  // The folder goes away and a file takes its place: no write can succeed.
  const fs::path away = root_ / "away";
  fs::rename(docs_, away);
  std::ofstream(docs_) << "not a folder";
  // The write happens later, so save() can't yet know that it will fail.
  EXPECT_TRUE(s.save("tileSet.json", {{"CWT", {"CAT", "DOG"}}})) << "not known to fail yet";
  EXPECT_FALSE(s.flush());
  EXPECT_FALSE(s.writeError("tileSet.json").empty());
  // Errors are kept per file: a record that was not written has none.
  EXPECT_EQ(s.writeError("data.json"), "");
  EXPECT_EQ(readFile(away / "tileSet.json"), (nlohmann::json{{"CWT", {"CAT"}}})) << "the old file is whole";
  // The value stays the file's: loads get it, and the next save says the last write failed.
  EXPECT_EQ(s.load("tileSet.json").value, (nlohmann::json{{"CWT", {"CAT", "DOG"}}}));
  // False speaks of the earlier write, not of this value. The value is accepted all the same, and
  // the flush below puts it on disk.
  EXPECT_FALSE(s.save("tileSet.json", {{"CWT", {"CAT", "DOG", "GOD"}}}));
  // saveNow() waits for the disk, so its false is about this very write.
  EXPECT_FALSE(s.saveNow("tileSet.json", {{"CWT", {"CAT", "DOG", "GOD"}}}));
  // The disk is back: the next flush writes the latest value.
  fs::remove(docs_);
  fs::rename(away, docs_);
  // No new save is needed: the failed value stayed waiting, and a flush tries it again.
  EXPECT_TRUE(s.flush());
  EXPECT_EQ(s.writeError("tileSet.json"), "");
  EXPECT_EQ(readFile(docs_ / "tileSet.json"), (nlohmann::json{{"CWT", {"CAT", "DOG", "GOD"}}}));
  // Once a write has worked, save() answers true again.
  EXPECT_TRUE(s.save("tileSet.json", {{"CWT", {}}}));
  EXPECT_TRUE(s.saveNow("newSet.json", {{"MPO", 5}}));
  EXPECT_EQ(readFile(docs_ / "newSet.json"), (nlohmann::json{{"MPO", 5}})) << "on disk when saveNow returns";
}

TEST_F(StorageTest, ResourcePathsMayHaveFoldersButNeverGoUp) {
  rt::Storage s(docs_.string(), res_.string());
  EXPECT_EQ(s.resourcePath("PNG/coin.png"), res_.string() + "/PNG/coin.png");
  EXPECT_EQ(s.resourcePath("wordlist.txt"), res_.string() + "/wordlist.txt");
  // "PNG/.." is refused although it would stay inside the resource folder: no part of the path may
  // be "..". Absolute paths and backslashes are refused too.
  for (std::string rel : {"", "..", "../secret", "PNG/../../secret", "PNG/..", "/etc/passwd", "a\\b"})
    EXPECT_EQ(s.resourcePath(rel), "") << rel;
  // The file exists, so the empty results below come from the refusal and not from a missing file.
  std::ofstream(root_ / "secret") << "no";
  EXPECT_FALSE(s.readResourceText("../secret"));
  EXPECT_FALSE(s.readResourceLines("PNG/../../secret"));
}

TEST_F(StorageTest, ResourceLinesLoseTrailingCarriageReturnsAndBlanks) {
  rt::Storage s(docs_.string(), res_.string());
  // Trailing blanks go but leading ones stay, as in "  BIRD". An empty line in the middle is kept,
  // and a last line without a line end counts as a line.
  std::ofstream(res_ / "words.txt", std::ios::binary) << "CAT\r\nDOG  \r\n  BIRD\t\n\r\nEMU";
  auto lines = s.readResourceLines("words.txt");
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{"CAT", "DOG", "  BIRD", "", "EMU"}));
  EXPECT_FALSE(s.readResourceLines("missing.txt"));
  EXPECT_FALSE(s.readResourceLines("PNG"));  // a folder is not a text file
  // The unnamed stream creates the file and closes it at once, leaving it empty.
  std::ofstream(res_ / "empty.txt");
  auto none = s.readResourceLines("empty.txt");
  // An empty file gives an empty list, while a missing file or a folder gives no list at all.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(DefaultDocumentsDir, FollowsXdgDataHomeElseHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // The values are copied first, because setenv and unsetenv may invalidate the pointers getenv
  // returned. Later the old pointers serve only to tell whether a variable was set.
  std::string keepXdg = oldXdg ? oldXdg : "", keepHome = oldHome ? oldHome : "";
  ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(rt::defaultDocumentsDir(), "/data/xdg/tazzerin");
  ::setenv("HOME", "/home/pat", 1);
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(rt::defaultDocumentsDir(), "/home/pat/.local/share/tazzerin");
  ::setenv("XDG_DATA_HOME", "relative/dir", 1);  // not absolute: ignored
  EXPECT_EQ(rt::defaultDocumentsDir(), "/home/pat/.local/share/tazzerin");
  // A variable that was unset is unset again and not left empty, so other tests in this process
  // see the same environment as before.
  if (oldXdg) ::setenv("XDG_DATA_HOME", keepXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  if (oldHome) ::setenv("HOME", keepHome.c_str(), 1); else ::unsetenv("HOME");
}

}  // namespace

namespace {

// The two files one step of the game changes, at two moments.
const nlohmann::json kOldCoins = {{"CN", 100}}, kNewCoins = {{"CN", 160}};
const nlohmann::json kOldWords = {{"CWT", {"SEA"}}}, kNewWords = {{"CWT", {"SEA", "CAT"}}};

// Kills the commit of a word (coins and word in one step) at its n-th step.
// True when the commit had an n-th step.
bool killAtStep(const fs::path& docs, const fs::path& res, int n) {
  // The old values are flushed before the hook is set, so asked counts only the steps of the
  // commit under test. Starting from them also makes one call independent of how the last one
  // ended.
  rt::Storage s(docs.string(), res.string());
  EXPECT_TRUE(s.save("data.json", kOldCoins));
  EXPECT_TRUE(s.save("tileSet.json", kOldWords));
  EXPECT_TRUE(s.flush());
  // Atomic because the hook counts on the writer's thread while this one reads.
  std::atomic<int> asked = 0;
  s.setCommitHook([&](rt::CommitStep, const std::string&) {
    // With n = 3 the first two steps get Go and the third gets Kill.
    return rt::Storage::HookAnswer{++asked == n ? rt::Storage::HookAnswer::Kill : rt::Storage::HookAnswer::Go};
  });
  {
    // While this object lives, saves are gathered; when it goes out of scope they are released
    // together as one commit.
    rt::Storage::Step step(s);
    s.save("data.json", kNewCoins);
    // The writer has time enough, and takes nothing of a step in progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The hook is asked at each commit step, so a count of 0 shows that the writer has not touched
    // the first save yet.
    EXPECT_EQ(asked, 0) << "a commit began in the middle of a step";
    s.save("tileSet.json", kNewWords);
  }
  const bool written = s.flush();
  // A killed commit must report failure even if its renames were already done, for it never came
  // to its end.
  EXPECT_EQ(written, asked < n) << "a killed commit is not on disk";
  // False once n is past the last step, which ends the caller's loop.
  return asked >= n;
}

}  // namespace

// A kill at any step of a commit leaves both files of the step old or both
// new once the folder is opened again, with no temp file and no journal.
TEST_F(StorageTest, AKillAtEveryStepOfACommitLeavesTheStepsFilesOldOrNewTogether) {
  int oldSeen = 0, newSeen = 0, n = 1;
  for (; killAtStep(docs_, res_, n); ++n) {
    SCOPED_TRACE("killed before step " + std::to_string(n));
    // Opening a second Storage on the folder stands for the next start of the program and does the
    // recovery.
    rt::Storage again(docs_.string(), res_.string());
    const nlohmann::json coins = again.load("data.json").value, words = again.load("tileSet.json").value;
    // The coins decide which outcome this is, and the words must then match it; a mix of old and
    // new fails either way.
    if (coins == kNewCoins) {
      EXPECT_EQ(words, kNewWords);
      ++newSeen;
    } else {
      EXPECT_EQ(coins, kOldCoins);
      EXPECT_EQ(words, kOldWords);
      ++oldSeen;
    }
    EXPECT_EQ(docFiles(), (std::vector<std::string>{"data.json", "tileSet.json"}));
  }
  // Two temps, the journal, two renames, the folder's fsync, the journal's removal.
  EXPECT_EQ(n - 1, 7);
  // Both outcomes must occur: kills before the journal is written keep the old files, later ones
  // end with the new.
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(newSeen, 0) << "a kill after the journal finishes the commit";
}

// What opening the folder does with a journal an interrupted commit left.
TEST_F(StorageTest, OpeningTheFolderFinishesAWholeJournalAndDropsAnyOther) {
  // The 64-bit FNV-1a hash as 16 hex digits. It has to agree with the one Storage uses, or whole
  // journals would be dropped as damaged. The buffer holds the digits and the closing zero.
  auto hash = [](const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return std::string(buf);
  };
  const std::string coins = kNewCoins.dump(), words = kNewWords.dump();
  // Size and hash let recovery tell a whole temp file from one cut short before it renames
  // anything.
  auto entry = [&](const std::string& from, const std::string& to, const std::string& text) {
    return nlohmann::json{{"from", from}, {"to", to}, {"size", text.size()}, {"hash", hash(text)}};
  };
  const nlohmann::json both = {{"renames",
                                {entry(".data.json.tmp-aaaaaa", "data.json", coins),
                                 entry(".tileSet.json.tmp-bbbbbb", "tileSet.json", words)}}};
  struct Case {
    const char* what;
    // An empty text means that the temp file is not there.
    std::string journal, coinsTemp, wordsTemp;
    bool finished;
  };
  // The last case names a record, not a temp file, as its source. Following it would move
  // data.json over tileSet.json, so such a journal must be dropped.
  const Case cases[] = {
      {"both temps whole", both.dump(), coins, words, true},
      {"one rename done already", both.dump(), "", words, true},
      {"a temp cut short", both.dump(), coins, words.substr(0, 5), false},
      {"a temp missing", both.dump(), coins, "", false},
      {"a torn journal", both.dump().substr(0, 40), coins, words, false},
      {"a journal of another shape", R"({"renames": 5})", coins, words, false},
      {"a journal that moves a record", R"({"renames": [{"from": "data.json", "to": "tileSet.json", "size": 1, "hash": "0"}]})",
       coins, words, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(docs_);
    fs::create_directories(docs_);
    writeDoc("data.json", kOldCoins.dump());
    writeDoc("tileSet.json", kOldWords.dump());
    writeDoc(rt::Storage::kJournalName, c.journal);
    // When a rename was already done, its temp is gone and the record holds the new text. Recovery
    // must accept that and do the other rename. In the "a temp missing" case the record is still
    // old, so nothing may be renamed.
    if (!c.coinsTemp.empty()) writeDoc(".data.json.tmp-aaaaaa", c.coinsTemp);
    else if (c.finished) writeDoc("data.json", coins);  // its rename was done
    if (!c.wordsTemp.empty()) writeDoc(".tileSet.json.tmp-bbbbbb", c.wordsTemp);
    rt::Storage s(docs_.string(), res_.string());
    EXPECT_EQ(s.load("data.json").value, c.finished ? kNewCoins : kOldCoins);
    EXPECT_EQ(s.load("tileSet.json").value, c.finished ? kNewWords : kOldWords);
    // Whether the journal was followed or dropped, neither it nor a temp file may remain.
    EXPECT_EQ(docFiles(), (std::vector<std::string>{"data.json", "tileSet.json"}));
  }
  // The journal's name is never a record's.
  rt::Storage s(docs_.string(), res_.string());
  EXPECT_FALSE(s.save(rt::Storage::kJournalName, {{"renames", {}}}));
}

// No delay before a write: the writer takes a save at once, and the saves
// made while a commit is in flight go together in the next one.
TEST_F(StorageTest, TheWriterTakesASaveAtOnceAndGathersWhatComesDuringACommit) {
  rt::Storage s(docs_.string(), res_.string());
  std::mutex m;
  std::condition_variable cv;
  bool inFlight = false, release = false;
  std::vector<std::string> temps;
  s.setCommitHook([&](rt::CommitStep step, const std::string& file) {
    // Only the writing of a temp file is held up; the other steps go on without touching the lock.
    if (step != rt::CommitStep::WriteTemp) return rt::Storage::HookAnswer{};
    std::unique_lock<std::mutex> lock(m);
    temps.push_back(file);
    inFlight = true;
    cv.notify_all();
    // Holds the writer inside its first commit. Waiting gives up the lock, so the test can see
    // inFlight and set release; after that, later calls pass straight through.
    cv.wait(lock, [&] { return release; });
    return rt::Storage::HookAnswer{};
  });
  ASSERT_TRUE(s.save("data.json", {{"CN", 1}}));
  {
    // Nothing but the save itself set the writer going.
    std::unique_lock<std::mutex> lock(m);
    // The limit keeps the test from hanging should the writer never start.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return inFlight; }));
  }
  // The commit is still held here, so these saves must return without waiting for it; otherwise
  // release would never be set. They replace one another, leaving 20 as the value to write.
  for (int i = 2; i <= 20; ++i) ASSERT_TRUE(s.save("data.json", {{"CN", i}}));
  ASSERT_TRUE(s.save("tileSet.json", {{"CWC", 20}}));
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(readFile(docs_ / "data.json"), (nlohmann::json{{"CN", 20}}));
  // The flush above has returned, so the writer has finished adding to the list.
  EXPECT_EQ(temps, (std::vector<std::string>{"data.json", "data.json", "tileSet.json"}))
      << "one commit of the first save, one of all that came during it";
  // One file in the first commit and two in the second.
  EXPECT_EQ(s.writesDone(), 3u);
}

// The listener hears of a failing disk once, and again only after a save
// has worked in between; the saves go on being tried.
TEST_F(StorageTest, TroubleIsToldOncePerChangeWithItsCause) {
  rt::Storage s(docs_.string(), res_.string());
  std::vector<rt::WriteFault> told;
  // The listener gets a fault value on each change, and None when writing works again.
  s.setTroubleListener([&](const rt::Storage::WriteTrouble& t) { told.push_back(t.fault); });
  bool full = true;
  s.setCommitHook([&](rt::CommitStep step, const std::string&) {
    // Fails the write as a full disk would, with the system's own error code, from which the fault
    // and the message are derived.
    if (full && step == rt::CommitStep::WriteTemp) return rt::Storage::HookAnswer{rt::Storage::HookAnswer::Fail, ENOSPC};
    return rt::Storage::HookAnswer{};
  });
  EXPECT_TRUE(s.save("data.json", {{"CN", 1}}));
  EXPECT_FALSE(s.flush());
  // False because the write before it failed, yet the value 2 is kept and reaches the disk once
  // there is room.
  EXPECT_FALSE(s.save("data.json", {{"CN", 2}}));
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(told, std::vector<rt::WriteFault>{rt::WriteFault::DiskFull}) << "one failure told, not two";
  EXPECT_NE(s.writeError("data.json").find("No space"), std::string::npos) << s.writeError("data.json");
  full = false;
  // The repeated write works now, which the listener hears of as None.
  EXPECT_TRUE(s.flush());
  EXPECT_EQ(readFile(docs_ / "data.json"), (nlohmann::json{{"CN", 2}}));
  // A real failure: the folder gives way to a plain file.
  const fs::path away = root_ / "away";
  fs::rename(docs_, away);
  std::ofstream(docs_) << "not a folder";
  s.save("data.json", {{"CN", 3}});
  EXPECT_FALSE(s.flush());
  // The None in the middle is the recovery. It is also what lets the new failure be told, this
  // time with a different cause.
  EXPECT_EQ(told, (std::vector<rt::WriteFault>{rt::WriteFault::DiskFull, rt::WriteFault::None,
                                                rt::WriteFault::NotWritable}));
}
