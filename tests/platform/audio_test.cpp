#include "platform/core/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/backends/headless.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Remembers what the mixer was told.
class RecordingSink : public rt::AudioSink {
 public:
  // A path containing "broken" fails to load even though the file exists, which separates an
  // unreadable file from a missing one.
  std::shared_ptr<rt::SoundData> load(const std::string& fullPath, bool stream) override {
    loads.push_back(fullPath + (stream ? " stream" : ""));
    if (fullPath.find("broken") != std::string::npos) return nullptr;
    auto d = std::make_shared<rt::SoundData>();
    // This is the full path, yet the tests expect handles and play records to carry the path
    // relative to the root, so Audio has to replace it.
    d->path = fullPath;
    return d;
  }
  int play(const rt::Sound& s, int channel, int loops) override {
    plays.push_back(s.path + "@" + std::to_string(channel) + "x" + std::to_string(loops));
    // Returning the channel it was given makes the result of Audio::play show the channel that
    // Audio chose.
    return channel;
  }
  void stop(int channel) override { stops.push_back(channel); }
  void setVolume(float v) override { volumes.push_back(v); }
  std::vector<std::string> loads, plays;
  std::vector<int> stops;
  std::vector<float> volumes;
};

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tztest::freshTempDir("tz_audio_");
    fs::create_directories(dir_ / "SND");
    for (const char* f : {"SND/oggTap.ogg", "SND/oggTheme.ogg", "SND/oggbroken.ogg"})
      std::ofstream(dir_ / f) << "OggS";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  RecordingSink sink_;
  // Audio gets a pointer to this through setClock and stamps its play records from it.
  int64_t now_ = 1234;
};

TEST_F(AudioTest, MissingOrUnreadableFilesGiveAnEmptyHandleThatPlaysNothing) {
  rt::Audio audio(dir_.string(), &sink_);
  // In turn: no such file, a file the sink rejects, a path that climbs out of the root, and a
  // folder instead of a file. Playing the null handle returns 0 and reaches neither the record nor
  // the sink.
  for (std::string path : {"SND/oggNone.ogg", "SND/oggbroken.ogg", "../SND/oggTap.ogg", "SND", ""}) {
    auto h = audio.loadSound(path);
    EXPECT_EQ(h, nullptr) << path;
    EXPECT_EQ(audio.play(h), 0) << path;
  }
  EXPECT_TRUE(audio.played().empty());
  EXPECT_TRUE(sink_.plays.empty());
}

TEST_F(AudioTest, PlaysAreRecordedWithChannelLoopsAndTime) {
  rt::Audio audio(dir_.string(), &sink_);
  audio.setClock(&now_);
  auto theme = audio.loadStream("SND/oggTheme.ogg");
  auto tap = audio.loadSound("SND/oggTap.ogg");
  ASSERT_TRUE(theme && tap);
  EXPECT_TRUE(theme->stream);
  EXPECT_EQ(audio.play(theme, 1, -1), 1);
  int ch = audio.play(tap);
  // No channel was asked for, so Audio picks one.
  EXPECT_GE(ch, 2) << "any free channel leaves channel 1 to the music";
  ASSERT_EQ(audio.played().size(), 2u);
  EXPECT_EQ(audio.played()[0].path, "SND/oggTheme.ogg");
  EXPECT_EQ(audio.played()[0].channel, 1);
  EXPECT_EQ(audio.played()[0].loops, -1);
  EXPECT_EQ(audio.played()[0].atMs, 1234);
  EXPECT_EQ(audio.played()[1].loops, 0);
  EXPECT_EQ(sink_.plays[0], "SND/oggTheme.ogg@1x-1");
  EXPECT_EQ(sink_.loads[0], (dir_ / "SND/oggTheme.ogg").string() + " stream");
}

TEST_F(AudioTest, StopOneChannelOrAll) {
  rt::Audio audio(dir_.string(), &sink_);
  auto theme = audio.loadStream("SND/oggTheme.ogg");
  audio.play(theme, 1, -1);
  audio.play(theme, 3, -1);
  audio.play(audio.loadSound("SND/oggTap.ogg"), 4, 0);
  // The tap on channel 4 was played with loops 0 and is not listed; the two themes played with
  // loops -1 are.
  EXPECT_EQ(audio.playingChannels(), (std::vector<int>{1, 3}));
  audio.stop(3);
  EXPECT_EQ(audio.playingChannels(), (std::vector<int>{1}));
  audio.stop();
  EXPECT_TRUE(audio.playingChannels().empty());
  // Stopping everything reaches the sink as a single call with channel 0, not as one call for each
  // channel.
  EXPECT_EQ(sink_.stops, (std::vector<int>{3, 0}));
}

TEST_F(AudioTest, VolumeIsClampedToTheUnitRange) {
  rt::Audio audio(dir_.string(), &sink_);
  struct Case {
    float in, out;
  } cases[] = {{0.5f, 0.5f}, {1.7f, 1.0f}, {-0.1f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    audio.setVolume(c.in);
    EXPECT_FLOAT_EQ(audio.volume(), c.out) << c.in;
    EXPECT_FLOAT_EQ(sink_.volumes.back(), c.out) << c.in;
  }
  // NaN fails every ordinary comparison, so a plain min/max clamp could let it through; it has to
  // end up as 0.
  audio.setVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(audio.volume(), 0.0f);
}

TEST_F(AudioTest, HeadlessSinkPlaysRealFilesOnly) {
  rt::NullAudioSink null;
  rt::Audio audio(dir_.string(), &null);
  EXPECT_NE(audio.loadSound("SND/oggTap.ogg"), nullptr);
  EXPECT_EQ(audio.loadSound("SND/oggGone.ogg"), nullptr);
  // With the null sink, a real file still plays on the channel asked for.
  EXPECT_EQ(audio.play(audio.loadSound("SND/oggTap.ogg"), 5), 5);
}

// Apple builds name AAC files; desktop builds ship only the Ogg ones.
TEST_F(AudioTest, MissingAacFilePlaysTheSameSoundsOgg) {
  std::ofstream(dir_ / "SND/aacBoth.aac") << "aac";
  std::ofstream(dir_ / "SND/oggBoth.ogg") << "OggS";
  rt::Audio audio(dir_.string(), &sink_);
  // The swap turns both the "aac" prefix and the ".aac" ending into their Ogg forms. Tap.aac lacks
  // the prefix and aacTap.mp3 the ending, so both give nothing although oggTap.ogg exists.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SND/aacTap.aac", "SND/oggTap.ogg"},    // only the Ogg exists
      {"SND/aacBoth.aac", "SND/aacBoth.aac"},  // the AAC is there: it plays
      {"SND/aacNone.aac", ""},                 // neither: nothing
      {"SND/aacbroken.aac", ""},               // an unreadable Ogg is no stand-in
      {"SND/Tap.aac", ""},                     // not an AAC sound's name
      {"SND/aacTap.mp3", ""},
  };
  for (const auto& [asked, played] : cases) {
    auto h = audio.loadStream(asked);
    if (played.empty()) {
      EXPECT_EQ(h, nullptr) << asked;
      continue;
    }
    ASSERT_NE(h, nullptr) << asked;
    // The handle names the file that was really loaded, not the one asked for, and the play record
    // follows it.
    EXPECT_EQ(h->path, played) << asked;
    EXPECT_TRUE(h->stream);
    audio.play(h, 3);
    EXPECT_EQ(audio.played().back().path, played);
  }
  // The fallback load keeps the stream flag of the original request.
  EXPECT_NE(std::find(sink_.loads.begin(), sink_.loads.end(),
                      (dir_ / "SND/oggTap.ogg").string() + " stream"),
            sink_.loads.end());
}

}  // namespace
