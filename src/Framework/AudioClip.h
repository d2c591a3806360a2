#pragma once
// A short piece of sound held in memory: mono float samples (-1 … 1) at AudioClip::SampleRate. The game's
// clips are synthesised in code (AudioClips.h); the audio device converts them to its own format once.
// Every clip made from samples gets an id of its own; copies share it (they hold the same sound), so the
// device can cache its converted copy by id without confusing two clips that lived at one address.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Brindle {

class AudioClip {
 public:
  // Samples per second of every clip.
  static constexpr int SampleRate = 44100;

  AudioClip() = default;
  AudioClip(std::string name, std::vector<float> samples)
      : name(std::move(name)), samples(std::move(samples)), id(NextId()) {}

  // The clip's name (logs and tests).
  const std::string& Name() const { return name; }
  // The samples, mono, -1 … 1.
  const std::vector<float>& Samples() const { return samples; }
  // Length in seconds.
  float LengthSeconds() const { return static_cast<float>(samples.size()) / static_cast<float>(SampleRate); }
  // True when the clip holds no sound.
  bool Empty() const { return samples.empty(); }
  // Identity of the sound (0 for an empty default clip).
  uint64_t Id() const { return id; }

 private:
  static uint64_t NextId() {
    static std::atomic<uint64_t> last{0};
    return ++last;
  }

  std::string name;
  std::vector<float> samples;
  uint64_t id = 0;
};

}  // namespace Brindle
