// Clips are sums of enveloped sine and triangle tones: enough character for clicks, chimes and a gentle
// loop without shipping files, and cheap enough to build at start-up.
#include "Framework/AudioClips.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Brindle {
namespace {

constexpr float Pi = 3.14159265358979f;

// One tone: frequency sweeping from startHz to endHz, with a quick attack and exponential decay.
struct Tone {
  // Offset from the beginning of the clip, so tones can overlap or follow one another.
  float startSeconds = 0.0f;
  float lengthSeconds = 0.1f;
  float startHz = 440.0f;
  float endHz = 440.0f;
  float gain = 0.5f;
  // Exponent of the decay: at 8, a tone is down to about 45% after 0.1 s, since exp(-0.8) is
  // roughly 0.45.
  float decayPerSecond = 8.0f;
  bool triangle = false;
};

// Phase is in radians and must not be negative, as fmod would then give a negative fraction for
// the triangle.
float Wave(float phase, bool triangle) {
  if (!triangle) return std::sin(phase);
  float t = std::fmod(phase / (2.0f * Pi), 1.0f);
  // Maps the position in the cycle to a triangle: 0 gives 1, 0.25 gives 0, 0.5 gives -1 and 0.75
  // gives 0. It starts at its peak, unlike the sine, so Render's attack ramp is what prevents a
  // click.
  return 4.0f * std::fabs(t - 0.5f) - 1.0f;
}

std::vector<float> Render(float totalSeconds, const std::vector<Tone>& tones) {
  std::vector<float> samples(static_cast<size_t>(totalSeconds * AudioClip::SampleRate), 0.0f);
  const float dt = 1.0f / AudioClip::SampleRate;
  for (const Tone& tone : tones) {
    size_t first = static_cast<size_t>(tone.startSeconds * AudioClip::SampleRate);
    size_t count = static_cast<size_t>(tone.lengthSeconds * AudioClip::SampleRate);
    float phase = 0.0f;
    // The second condition cuts off a tone that runs past the end of the clip.
    for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
      float t = static_cast<float>(i) * dt;
      float progress = t / tone.lengthSeconds;
      float hz = tone.startHz + (tone.endHz - tone.startHz) * progress;
      // Phase is accumulated step by step because the frequency changes; multiplying the current
      // frequency by t would sweep too far and miss endHz.
      phase += 2.0f * Pi * hz * dt;
      // Ramps up over 4 ms: the first sample is silent and the one at 2 ms has half the gain.
      float attack = std::min(1.0f, t / 0.004f);
      float release = std::min(1.0f, (tone.lengthSeconds - t) / 0.01f);  // no click at the end
      float envelope = attack * release * std::exp(-tone.decayPerSecond * t);
      samples[first + i] += tone.gain * envelope * Wave(phase, tone.triangle);
    }
  }
  // Tones are added together, so overlapping ones can pass full scale even when each stays below
  // it.
  for (float& s : samples) s = std::clamp(s, -1.0f, 1.0f);
  return samples;
}

// Equal temperament: 0 is 440 Hz, 12 is 880 Hz, -12 is 220 Hz and 3 is about 523 Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

std::vector<float> Arpeggio(const std::vector<int>& notes, float step, float length, float gain, float decay) {
  std::vector<Tone> tones;
  for (size_t i = 0; i < notes.size(); ++i) {
    float hz = Note(notes[i]);
    tones.push_back({static_cast<float>(i) * step, length, hz, hz, gain, decay, false});
    tones.push_back({static_cast<float>(i) * step, length, hz * 2.0f, hz * 2.0f, gain * 0.25f, decay * 1.5f, false});
  }
  return Render(static_cast<float>(notes.size() - 1) * step + length, tones);
}

std::vector<float> MusicLoop() {
  // Four bars of a I-vi-IV-V pattern at 100 bpm: soft triangle bass and a plucked arpeggio on top. Every
  // note ends before the loop does, so the loop point is silent on both sides.
  const float beat = 0.6f;
  // Semitones from A4, the first of each chord also giving the bass. A bar is 4 * 0.6 = 2.4 s, so
  // the loop lasts 9.6 s.
  const std::vector<std::vector<int>> chords = {{3, 7, 10}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}};
  std::vector<Tone> tones;
  for (size_t bar = 0; bar < chords.size(); ++bar) {
    float barStart = static_cast<float>(bar) * 4.0f * beat;
    float bassHz = Note(chords[bar][0] - 24);
    tones.push_back({barStart, 4.0f * beat - 0.05f, bassHz, bassHz, 0.18f, 0.6f, true});
    for (int i = 0; i < 8; ++i) {
      // Walks the chord tones in a cycle, with the second half of the bar an octave up. The first
      // bar plays 3, 7, 10, 3, 19, 22, 15, 19.
      float hz = Note(chords[bar][static_cast<size_t>(i) % 3] + (i >= 4 ? 12 : 0));
      // Notes start every 0.3 s and last 0.27 s, so they never overlap; the last one ends 2.37 s
      // into the 2.4 s bar.
      tones.push_back({barStart + static_cast<float>(i) * beat * 0.5f, beat * 0.45f, hz, hz, 0.08f, 5.0f, false});
    }
  }
  return Render(static_cast<float>(chords.size()) * 4.0f * beat, tones);
}

}  // namespace

// Each call gives its clips new ids, so a device that caches by id converts every fresh set again;
// Get avoids that by keeping one.
AudioClips AudioClips::Build() {
  AudioClips clips;
  clips.screwPick = AudioClip("Screw Pick", Render(0.09f, {{0.0f, 0.09f, 900.0f, 1500.0f, 0.5f, 30.0f, false}}));
  clips.screwPlace = AudioClip("Screw Place", Render(0.12f, {{0.0f, 0.12f, 700.0f, 260.0f, 0.6f, 25.0f, false},
                                                              {0.0f, 0.03f, 2400.0f, 1800.0f, 0.2f, 80.0f, true}}));
  // The second note enters at 0.1 s while the first is still sounding, and ends exactly with the
  // clip at 0.35 s.
  clips.plankComplete = AudioClip("Plank Complete", Render(0.35f, {{0.0f, 0.2f, Note(15), Note(15), 0.4f, 10.0f, false},
                                                                    {0.1f, 0.25f, Note(22), Note(22), 0.4f, 9.0f, false}}));
  clips.moveRefused = AudioClip("Move Refused", Render(0.16f, {{0.0f, 0.06f, 240.0f, 200.0f, 0.28f, 40.0f, false},
                                                                {0.08f, 0.07f, 200.0f, 160.0f, 0.22f, 40.0f, false}}));
  clips.levelComplete = AudioClip("Level Complete", Arpeggio({3, 7, 10, 15, 19}, 0.09f, 0.5f, 0.35f, 5.0f));
  clips.levelFailed = AudioClip("Level Failed", Arpeggio({7, 3, 0, -5}, 0.16f, 0.45f, 0.35f, 4.0f));
  clips.buttonSound = AudioClip("Button", Render(0.05f, {{0.0f, 0.05f, 1200.0f, 1000.0f, 0.4f, 60.0f, false}}));
  clips.tutorialComplete = AudioClip("Tutorial Complete", Arpeggio({10, 15, 22}, 0.07f, 0.4f, 0.3f, 7.0f));
  clips.coinAppear = AudioClip("Coin Appear", Render(0.06f, {{0.0f, 0.06f, 1800.0f, 2200.0f, 0.25f, 40.0f, false}}));
  clips.coinCollect = AudioClip("Coin Collect", Render(0.12f, {{0.0f, 0.05f, Note(26), Note(26), 0.3f, 30.0f, false},
                                                                {0.04f, 0.08f, Note(31), Note(31), 0.3f, 25.0f, false}}));
  clips.music = AudioClip("Music", MusicLoop());
  return clips;
}

const AudioClips& AudioClips::Get() {
  static const AudioClips clips = Build();
  return clips;
}

}  // namespace Brindle
