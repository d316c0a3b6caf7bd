/*
 * Loads sounds by relative path and plays them on numbered channels, passing the real output to an
 * optional sink. Loading finds the file and wraps it in a handle; play picks a channel, lets the
 * sink correct it, then records the call and any looping. That bookkeeping also runs without a
 * sink, so played_ and looping_ are filled even when nothing is heard.
 */
#include "platform/core/audio.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace rt {

namespace {
// Automatic channels run from 2 to 16, and after 16 comes 2 again.
constexpr int kFirstFreeChannel = 2;  // channel 1 is kept for the music
constexpr int kLastChannel = 16;

bool isRegularFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Refuses an empty path, an absolute one and any ".." segment. Whole segments are compared, so
// "a/../b" is refused while "a..b" passes.
bool safeRelative(const std::string& rel) {
  if (rel.empty() || rel[0] == '/') return false;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    if (end - start == 2 && rel.compare(start, 2, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

SoundHandle Audio::loadSound(const std::string& path) { return load(path, false); }
SoundHandle Audio::loadStream(const std::string& path) { return load(path, true); }

// "SND/aac" + stem + ".aac" -> "SND/ogg" + stem + ".ogg"; empty for any other path.
static std::string oggFallback(const std::string& path) {
  const std::string pre = "SND/aac", ext = ".aac";
  // The size test demands at least one character between prefix and extension. "SND/aac/click.aac"
  // keeps the stem "/click" and becomes "SND/ogg/click.ogg".
  if (path.size() <= pre.size() + ext.size() || path.compare(0, pre.size(), pre) != 0 ||
      path.compare(path.size() - ext.size(), ext.size(), ext) != 0)
    return {};
  return "SND/ogg" + path.substr(pre.size(), path.size() - pre.size() - ext.size()) + ".ogg";
}

SoundHandle Audio::load(const std::string& path, bool stream) {
  if (!safeRelative(path)) return nullptr;
  std::string file = path;
  std::string full = dir_.empty() ? file : dir_ + "/" + file;
  if (!isRegularFile(full)) {
    // Apple builds name AAC files, which desktop builds do not ship: the
    // same sound's Ogg file plays instead.
    file = oggFallback(path);
    if (file.empty()) return nullptr;
    full = dir_.empty() ? file : dir_ + "/" + file;
    if (!isRegularFile(full)) return nullptr;
  }
  auto s = std::make_shared<Sound>();
  // Keeps the name of the file really found, so after a fallback the play record shows the Ogg
  // path.
  s->path = file;
  s->stream = stream;
  // With no sink the handle is still returned, just without data.
  if (sink_) {
    s->data = sink_->load(full, stream);
    if (!s->data) return nullptr;  // unreadable sound: as good as missing
  }
  return s;
}

// Returns the channel used, or 0 for a null handle, in which case nothing is recorded.
int Audio::play(const SoundHandle& s, int channel, int loops) {
  if (!s) return 0;
  if (loops < -1) loops = -1;
  if (channel <= 0) {
    channel = nextChannel_;
    nextChannel_ = nextChannel_ >= kLastChannel ? kFirstFreeChannel : nextChannel_ + 1;
  }
  int used = channel;
  if (sink_ && s->data) {
    int r = sink_->play(*s, channel, loops);
    // The sink may choose another channel; a result of 0 or less keeps the requested one.
    if (r > 0) used = r;
  }
  played_.push_back({s->path, used, loops, now_ ? *now_ : 0});
  // A channel plays one thing: a new sound replaces what it looped.
  looping_.erase(std::remove_if(looping_.begin(), looping_.end(),
                                [&](const auto& c) { return c.first == used; }),
                 looping_.end());
  // Only looping sounds are tracked, so one-shots never show up in playingChannels.
  if (loops != 0) looping_.emplace_back(used, loops);
  return used;
}

// Zero or a negative channel stops everything.
void Audio::stop(int channel) {
  if (channel <= 0) {
    looping_.clear();
    if (sink_) sink_->stop(0);
    return;
  }
  looping_.erase(std::remove_if(looping_.begin(), looping_.end(),
                                [&](const auto& c) { return c.first == channel; }),
                 looping_.end());
  if (sink_) sink_->stop(channel);
}

void Audio::setVolume(float v) {
  // clamp would let NaN through, as every comparison with it is false, so the old volume is kept.
  if (std::isnan(v)) return;
  volume_ = std::clamp(v, 0.0f, 1.0f);
  if (sink_) sink_->setVolume(volume_);
}

std::vector<int> Audio::playingChannels() const {
  std::vector<int> out;
  for (const auto& c : looping_) out.push_back(c.first);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace rt
