// Sounds and streams from the resource folder, played once or looped on a
// numbered channel. A missing file gives an empty handle that plays nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace rt {

// What a sink keeps for a loaded sound; each sink derives its own payload.
struct SoundData {
  virtual ~SoundData() = default;
  std::string path;
};
struct Sound {
  std::string path;
  bool stream = false;
  std::shared_ptr<SoundData> data;  // null when the file is missing
};
using SoundHandle = std::shared_ptr<Sound>;  // null: nothing to play

struct PlayRecord {
  std::string path;
  int channel;
  int loops;  // 0 once, -1 forever
  int64_t atMs;
};

// What actually makes noise (headless: nothing; window: SDL2_mixer).
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual std::shared_ptr<SoundData> load(const std::string& fullPath, bool stream) = 0;
  virtual int play(const Sound& s, int channel, int loops) = 0;  // returns channel used
  virtual void stop(int channel) = 0;                             // 0: all
  virtual void setVolume(float v) = 0;
};

class Audio {
 public:
  Audio(std::string resourceDir, AudioSink* sink) : dir_(std::move(resourceDir)), sink_(sink) {}
  SoundHandle loadSound(const std::string& path);
  SoundHandle loadStream(const std::string& path);
  // channel 0: any free channel. loops: 0 once, -1 forever. Returns the
  // channel used, 0 for an empty handle (nothing plays, nothing recorded).
  int play(const SoundHandle& s, int channel = 0, int loops = 0);
  void stop(int channel = 0);
  void setVolume(float v);  // clamped to [0, 1]
  float volume() const { return volume_; }
  bool otherAudioIsPlaying() const { return false; }
  const std::vector<PlayRecord>& played() const { return played_; }
  // Channels with a looped sound on them (one-shot sounds are not tracked).
  std::vector<int> playingChannels() const;
  void clearRecords() { played_.clear(); }
  void setClock(const int64_t* now) { now_ = now; }
  void setSink(AudioSink* s) { sink_ = s; }

 private:
  SoundHandle load(const std::string& path, bool stream);
  std::string dir_;
  AudioSink* sink_;
  float volume_ = 1;
  std::vector<PlayRecord> played_;
  std::vector<std::pair<int, int>> looping_;  // channel, loops
  const int64_t* now_ = nullptr;
  int nextChannel_ = 2;
};

}  // namespace rt
