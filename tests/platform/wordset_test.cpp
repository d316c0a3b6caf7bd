#include "platform/core/wordset.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// Every line of the text, and near misses of each: one letter off, one
// short, one over, lower case, with a CR, two lines with their newline.
std::vector<std::string> probesFor(const std::string& text) {
  std::vector<std::string> out;
  const std::vector<std::string> lines = linesOf(text);
  for (size_t i = 0; i + 1 < lines.size(); ++i) out.push_back(lines[i] + "\n" + lines[i + 1]);
  for (const std::string& w : lines) {
    out.push_back(w);
    out.push_back(w + "Q");
    out.push_back(w + "\r");
    out.push_back("A" + w);
    if (!w.empty()) {
      out.push_back(w.substr(0, w.size() - 1));
      std::string changed = w, lower = w;
      changed.back() = changed.back() == 'Z' ? 'Y' : char(changed.back() + 1);
      out.push_back(changed);
      for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
      out.push_back(lower);
    }
  }
  for (const char* extra : {"", "A", "Z", "ZZZZZZZZZZZZ", "\n", "CAT\nDOG", "\xff"}) out.push_back(extra);
  return out;
}

// Two sets answer alike for every probe.
void expectSameAnswers(const rt::WordSet& got, const rt::WordSet& want, const std::vector<std::string>& probes) {
  EXPECT_EQ(got.size(), want.size());
  size_t differ = 0;
  for (const std::string& p : probes)
    if (got.contains(p) != want.contains(p) && ++differ <= 5)
      ADD_FAILURE() << "\"" << p << "\": " << got.contains(p) << " where the table says " << want.contains(p);
  EXPECT_EQ(differ, 0u);
}

// A word file in a folder of its own, with or without the index beside it:
// the table's answers for the same bytes are the reference.
class WordFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tztest::freshTempDir("tz_wordfiles_");
    std::filesystem::create_directories(dir_ / "indexed");
    std::filesystem::create_directories(dir_ / "plain");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Writes the words into both folders, and `index` (if any) beside the
  // first; returns the first's path.
  std::string write(const std::string& words, const std::string& index) {
    std::ofstream(dir_ / "plain" / "wordlist.txt", std::ios::binary) << words;
    std::ofstream(dir_ / "indexed" / "wordlist.txt", std::ios::binary) << words;
    std::filesystem::remove(dir_ / "indexed" / "wordlist.txt.idx");
    if (!index.empty()) std::ofstream(dir_ / "indexed" / "wordlist.txt.idx", std::ios::binary) << index;
    return (dir_ / "indexed" / "wordlist.txt").string();
  }
  std::string plainPath() const { return (dir_ / "plain" / "wordlist.txt").string(); }
  std::filesystem::path dir_;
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

// The built list with its index is kept as read, and says yes and no to
// every word and near miss exactly as the table does for the same file.
TEST_F(WordFiles, BuiltListAnswersAsTheTable) {
  const std::string built = std::string(TZ_TEST_RESOURCES) + "/wordlist.txt";
  const std::string words = readAll(built);
  ASSERT_GT(words.size(), 100000u);
  const std::string path = write(words, readAll(built + ".idx"));
  rt::WordSet fast, table;
  ASSERT_TRUE(fast.loadFile(path));
  ASSERT_TRUE(table.loadFile(plainPath()));
  EXPECT_TRUE(fast.sortedLayout());
  EXPECT_FALSE(table.sortedLayout());
  EXPECT_GT(fast.size(), 100000u);
  expectSameAnswers(fast, table, probesFor(words));
}

// Lists in the layout, with the index the build step would write: words
// of every length around the 8-byte key and the 64-byte block, lines
// longer than a sampled stretch, long runs sharing their first 8 or 16
// bytes, and bytes other than letters.
TEST_F(WordFiles, SortedListsOfEveryShapeAnswerAsTheTable) {
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    std::string text;
    for (const auto& w : v) text += w + "\n";
    return text;
  };
  std::vector<std::string> lengths, shared, long_lines, bytes;
  for (size_t n = 1; n <= 255; ++n) lengths.push_back(std::string(n, char('A' + n % 26)));
  for (int i = 0; i < 400; ++i) {
    shared.push_back("ABCDEFGH" + std::to_string(i));
    shared.push_back("ABCDEFGHIJKLMNOP" + std::to_string(i * 7));
    shared.push_back(std::string(63, 'M') + std::to_string(i));
  }
  for (int i = 0; i < 50; ++i) {
    long_lines.push_back(std::string(size_t(130 + i * 2), char('A' + i % 26)));
    long_lines.push_back(std::string(1, char('A' + i % 26)));
  }
  for (int i = 1; i < 256; ++i)
    if (i != '\n' && i != ' ' && i != '\t' && i != '\r') bytes.push_back(std::string(1, char(i)) + "x" + char(i));
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"one word", "CAT\n"},
      {"every length 1 to 255", sorted(lengths)},
      {"shared first 8 and 16 bytes", sorted(shared)},
      {"lines longer than a stretch", sorted(long_lines)},
      {"any bytes but blanks", sorted(bytes)},
      {"lower case", "apple\nbanana\ncherry\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string index = rt::WordSet::indexFor(c.text);
    ASSERT_FALSE(index.empty());
    rt::WordSet fast, table;
    ASSERT_TRUE(fast.loadFile(write(c.text, index)));
    ASSERT_TRUE(table.loadFile(plainPath()));
    EXPECT_TRUE(fast.sortedLayout());
    expectSameAnswers(fast, table, probesFor(c.text));
  }
}

// Files the index can't vouch for go to the table, and answer as it does:
// files the build step would refuse an index, and indexes that don't fit
// the file beside them (stale, changed, cut, junk).
TEST_F(WordFiles, FilesOutOfTheLayoutGoToTheTable) {
  const std::string good = "ANT\nBEE\nCAT\nDOG\nEMU\n";
  const std::string goodIndex = rt::WordSet::indexFor(good);
  ASSERT_FALSE(goodIndex.empty());
  std::string flipped = goodIndex;
  flipped[flipped.size() - 1] ^= 1;
  struct Case {
    const char* what;
    std::string text;
    std::string index;
  } cases[] = {
      {"unsorted", "DOG\nCAT\nEMU\n", ""},
      {"duplicates", "CAT\nCAT\nDOG\n", ""},
      {"CRLF", "ANT\r\nBEE\r\nCAT\r\n", ""},
      {"trailing blanks", "ANT \nBEE\t\nCAT\n", ""},
      {"blank lines", "ANT\n\nBEE\n", ""},
      {"no final newline", "ANT\nBEE\nCAT", ""},
      {"over-long line", "ANT\n" + std::string(300, 'X') + "\nZEBRA\n", ""},
      {"junk bytes unsorted", "\xff\xfe\n\x01\x02\nCAT\n", ""},
      {"empty", "", ""},
      {"no index", good, ""},
      {"a letter changed after indexing", "ANT\nBEE\nCAT\nDIG\nEMU\n", goodIndex},
      {"lines swapped after indexing", "ANT\nBEE\nDOG\nCAT\nEMU\n", goodIndex},
      {"index of a shorter list", good + "FOX\n", goodIndex},
      {"index cut short", good, goodIndex.substr(0, goodIndex.size() - 3)},
      {"index with a byte more", good, goodIndex + "x"},
      {"index bit flipped", good, flipped},
      {"index of junk", good, std::string(200, '\x7f')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.index.empty() && c.what != std::string("no index")) {
      EXPECT_TRUE(rt::WordSet::indexFor(c.text).empty()) << "the build step would index it";
    }
    rt::WordSet loaded, table;
    ASSERT_TRUE(loaded.loadFile(write(c.text, c.index)));
    ASSERT_TRUE(table.loadFile(plainPath()));
    EXPECT_FALSE(loaded.sortedLayout());
    expectSameAnswers(loaded, table, probesFor(c.text));
  }
}

// An insert into a list kept as read moves it to the table and loses
// nothing; a reload of a plain file drops the sorted layout.
TEST_F(WordFiles, InsertAndReloadLeaveTheSortedLayoutWhole) {
  const std::string text = "ANT\nBEE\nCAT\n";
  rt::WordSet w;
  ASSERT_TRUE(w.loadFile(write(text, rt::WordSet::indexFor(text))));
  ASSERT_TRUE(w.sortedLayout());
  w.insert("AARDVARK");
  EXPECT_FALSE(w.sortedLayout());
  EXPECT_EQ(w.size(), 4u);
  for (const char* word : {"ANT", "BEE", "CAT", "AARDVARK"}) EXPECT_TRUE(w.contains(word)) << word;
  ASSERT_TRUE(w.loadFile(write(text, rt::WordSet::indexFor(text))));
  ASSERT_TRUE(w.loadFile(plainPath()));
  EXPECT_FALSE(w.sortedLayout());
  EXPECT_FALSE(w.contains("AARDVARK"));
  EXPECT_TRUE(w.contains("BEE"));
}

}  // namespace
