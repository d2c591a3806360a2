#pragma once
// What plays the audio controller's sounds: the SDL_mixer device, or a silent device when there is no audio
// output (no device, the driver refused, or the mixer failed to open). Sounds go to free mixer channels;
// music loops on a channel of its own. Main thread only.

#include <memory>
#include <string>

namespace Brindle {

class AudioClip;

class IAudioDevice {
 public:
  virtual ~IAudioDevice() = default;
  // True when nothing is heard (the silent fallback).
  virtual bool IsSilent() const = 0;
  // Starts clip once at volume (0-1); false when it could not be played (silent, no free channel).
  virtual bool PlaySound(const AudioClip& clip, float volume) = 0;
  // Starts clip looping as the music (replacing earlier music) at volume (0-1).
  virtual bool PlayMusic(const AudioClip& clip, float volume) = 0;
  // Changes the volume of the running music (0-1).
  virtual void SetMusicVolume(float volume) = 0;
  // Stops the music.
  virtual void StopMusic() = 0;
  // True while music is playing.
  virtual bool IsMusicPlaying() const = 0;
};

// A device that plays nothing and reports every play as not heard.
class SilentAudioDevice final : public IAudioDevice {
 public:
  bool IsSilent() const override { return true; }
  bool PlaySound(const AudioClip&, float) override { return false; }
  bool PlayMusic(const AudioClip&, float) override { return false; }
  void SetMusicVolume(float) override {}
  void StopMusic() override {}
  bool IsMusicPlaying() const override { return false; }
};

// Opens the SDL_mixer device. On any failure returns the silent device and puts the reason in error.
std::unique_ptr<IAudioDevice> OpenAudioDevice(std::string& error);

}  // namespace Brindle
