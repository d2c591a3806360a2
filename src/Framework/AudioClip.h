#pragma once
// A short piece of sound held in memory: mono float samples (-1 … 1) at AudioClip::SampleRate. The game's
// clips are synthesised in code (AudioClips.h); the audio device converts them to its own format once.

#include <string>
#include <vector>

namespace Brindle {

class AudioClip {
 public:
  // Samples per second of every clip.
  static constexpr int SampleRate = 44100;

  AudioClip() = default;
  AudioClip(std::string name, std::vector<float> samples) : name(std::move(name)), samples(std::move(samples)) {}

  // The clip's name (logs and tests).
  const std::string& Name() const { return name; }
  // The samples, mono, -1 … 1.
  const std::vector<float>& Samples() const { return samples; }
  // Length in seconds.
  float LengthSeconds() const { return static_cast<float>(samples.size()) / static_cast<float>(SampleRate); }
  // True when the clip holds no sound.
  bool Empty() const { return samples.empty(); }

 private:
  std::string name;
  std::vector<float> samples;
};

}  // namespace Brindle
