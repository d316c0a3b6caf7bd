// The headless backend: no window, records what plays and opens.
#pragma once

#include <string>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/backend.h"
#include "platform/core/stage.h"  // visibleTexts

namespace rt {

class NullAudioSink : public AudioSink {
 public:
  std::shared_ptr<SoundData> load(const std::string& fullPath, bool stream) override;
  int play(const Sound& s, int channel, int loops) override { (void)s, (void)loops; return channel; }
  void stop(int) override {}
  void setVolume(float) override {}
};

class HeadlessBackend : public Backend {
 public:
  AudioSink& audioSink() override { return sink_; }
  void openExternal(const std::string& url, OpenFailed failed) override {
    opened.push_back(url);
    if (!openFailure.empty() && failed) failed(openFailure);
  }
  std::vector<std::string> opened;
  std::string openFailure;  // not empty: no address opens, for this reason

 private:
  NullAudioSink sink_;
};

}  // namespace rt
