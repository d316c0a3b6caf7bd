#include "platform/core/wordset.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

class WordSetTest : public ::testing::Test {
 protected:
  std::string write(const std::string& content) {
    auto dir = tztest::freshTempDir("tz_wordset_");
    std::filesystem::create_directories(dir);
    path_ = (dir / "words.txt").string();
    std::ofstream(path_, std::ios::binary) << content;
    return path_;
  }
  void TearDown() override {
    if (!path_.empty()) std::filesystem::remove_all(std::filesystem::path(path_).parent_path());
  }
  std::string path_;
};

TEST_F(WordSetTest, StripsCrAndBlanksAndSkipsEmptyLines) {
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write("CAT\r\nDOG  \n\n\r\n   \nBIRD\t\r\nEMU")));
  EXPECT_EQ(w.size(), 4u);
  for (const char* word : {"CAT", "DOG", "BIRD", "EMU"}) EXPECT_TRUE(w.contains(word)) << word;
  EXPECT_FALSE(w.contains("CAT\r"));
  EXPECT_FALSE(w.contains("DOG "));
  EXPECT_FALSE(w.contains(""));
}

TEST_F(WordSetTest, DuplicatesCountOnce) {
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write("TEA\nTEA\r\nTEA  \nTEN\n")));
  EXPECT_EQ(w.size(), 2u);
  w.insert("TEN");
  w.insert("TENT");
  EXPECT_EQ(w.size(), 3u);
  EXPECT_TRUE(w.contains("TENT"));
}

TEST_F(WordSetTest, PrefixesAndExtensionsAreNotWords) {
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write("STAR\nSTARLING\n")));
  EXPECT_TRUE(w.contains("STAR"));
  EXPECT_TRUE(w.contains("STARLING"));
  for (const char* absent : {"STA", "STARS", "STARLIN", "STARLINGS", "star", "TARS"})
    EXPECT_FALSE(w.contains(absent)) << absent;
}

TEST_F(WordSetTest, EmptyFileLoadsEmptyAndMissingFileFails) {
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write("")));
  EXPECT_TRUE(w.empty());
  EXPECT_FALSE(w.contains("A"));
  w.insert("KEEP");
  EXPECT_FALSE(w.loadFile(path_ + ".missing"));
  // A failed load leaves what was there.
  EXPECT_TRUE(w.contains("KEEP"));
}

TEST_F(WordSetTest, ReloadReplacesContents) {
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write("OLD\n")));
  ASSERT_TRUE(w.loadFile(write("NEW\n")));
  EXPECT_FALSE(w.contains("OLD"));
  EXPECT_TRUE(w.contains("NEW"));
  EXPECT_EQ(w.size(), 1u);
}

TEST_F(WordSetTest, ManyWordsAllFoundThroughGrowth) {
  // Enough words to force several table growths, with words of every length
  // around the 8-byte block the hash reads.
  std::string content;
  std::set<std::string> words;
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    for (int n = i; ; n /= 26) {
      s += char('A' + n % 26);
      if (n < 26) break;
    }
    s += std::string(i % 11, 'Q');
    words.insert(s);
    content += s + "\n";
  }
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write(content)));
  EXPECT_EQ(w.size(), words.size());
  for (const auto& s : words) ASSERT_TRUE(w.contains(s)) << s;
  EXPECT_FALSE(w.contains("ZZZZZZZZZZZZZZZZ"));

  rt::WordSet grown;
  for (const auto& s : words) grown.insert(s);
  EXPECT_EQ(grown.size(), words.size());
  for (const auto& s : words) ASSERT_TRUE(grown.contains(s)) << s;
}

TEST_F(WordSetTest, OneChangedLetterAnywhereIsAnotherWord) {
  // Every length around the 4- and 8-byte reads, every position changed.
  std::string content;
  std::vector<std::string> words;
  for (size_t n = 1; n <= 20; ++n) {
    std::string w;
    for (size_t i = 0; i < n; ++i) w += char('A' + (i * 7 + n) % 26);
    words.push_back(w);
    content += w + "\n";
  }
  rt::WordSet set;
  ASSERT_TRUE(set.loadFile(write(content)));
  for (const auto& w : words) {
    ASSERT_TRUE(set.contains(w)) << w;
    for (size_t i = 0; i < w.size(); ++i) {
      std::string changed = w;
      changed[i] = changed[i] == 'Z' ? 'Y' : char(changed[i] + 1);
      EXPECT_FALSE(set.contains(changed)) << w << " -> " << changed;
    }
    EXPECT_FALSE(set.contains(w.substr(1))) << w;
  }
}

TEST_F(WordSetTest, OverlongLinesAreNotWords) {
  std::string longLine(300, 'X');
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write("OK\n" + longLine + "\n")));
  EXPECT_EQ(w.size(), 1u);
  EXPECT_FALSE(w.contains(longLine));
  w.insert(longLine);
  EXPECT_EQ(w.size(), 1u);
}

// The table is sized from the file's newline count, read eight bytes at a
// time: bytes next to a newline that differ from it in one bit (0x0b, 0x8a,
// 0x0e) must not count, every real newline must, wherever it falls in an
// eight-byte word, and an undercount would overfill the table.
TEST_F(WordSetTest, NewlinesAreCountedExactlyWhateverBytesSurroundThem) {
  struct Case {
    const char* what;
    std::string text;
    std::set<std::string> words;
  } cases[] = {
      {"near-newline bytes inside words", "A\x0b\nB\x8a\nC\x0e\n\nD", {"A\x0b", "B\x8a", "C\x0e", "D"}},
      {"newlines only", std::string(1000, '\n'), {}},
      {"one byte a line, no final newline", "a\nb\nc\nd\ne\nf\ng\nh\ni", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
      {"high bytes", "\xff\xfe\n\x80\n\x8a\x8a\x8a\x8a\x8a\x8a\x8a\x8a\n", {"\xff\xfe", "\x80", std::string(8, '\x8a')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::WordSet w;
    ASSERT_TRUE(w.loadFile(write(c.text)));
    EXPECT_EQ(w.size(), c.words.size());
    for (const std::string& word : c.words) EXPECT_TRUE(w.contains(word)) << word;
  }
  // Every line a distinct word, lines of 1 to 9 bytes so newlines land at
  // every offset of the eight-byte reads: all are found, none is lost.
  std::string text;
  std::set<std::string> words;
  for (int i = 0; i < 20000; ++i) {
    std::string word = std::to_string(i).substr(0, size_t(1 + i % 9)) + char('a' + i % 26);
    if (words.insert(word).second) text += word + (i % 3 ? "\n" : "\r\n");
  }
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write(text)));
  EXPECT_EQ(w.size(), words.size());
  for (const std::string& word : words) ASSERT_TRUE(w.contains(word)) << word;
}

}  // namespace
