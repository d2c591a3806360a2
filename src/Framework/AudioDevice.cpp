// The SDL_mixer device. Clips are converted once to the device's rate and channel count (linear resampling
// of the mono source) and cached by clip id, so playing a sound costs one Mix_PlayChannel.
#include "Framework/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "Framework/AudioClip.h"

namespace Brindle {
namespace {

constexpr int MusicChannel = 0;
constexpr int MixChannels = 16;
// The device buffer in sample frames. Closing the device waits for the audio thread to finish the buffer it
// is on, so the buffer bounds how long a run takes to end: about 12 ms on a real device (short enough, and
// long enough not to crackle on a busy phone), under 3 ms on SDL's silent driver, which nobody listens to.
constexpr int DeviceBufferFrames = 512;
constexpr int SilentDriverBufferFrames = 128;

class MixerAudioDevice final : public IAudioDevice {
 public:
  MixerAudioDevice(int rate, int channels) : rate(rate), channels(channels) {
    Mix_AllocateChannels(MixChannels);
    Mix_ReserveChannels(1);  // channel 0 is the music's; sounds take the others
  }
  ~MixerAudioDevice() override {
    Mix_HaltChannel(-1);
    for (auto& [clip, converted] : cache) Mix_FreeChunk(converted.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool IsSilent() const override { return false; }

  bool PlaySound(const AudioClip& clip, float volume) override {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (chunk == nullptr) return false;
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) return false;
    Mix_Volume(channel, ToMixVolume(volume));
    return true;
  }

  bool PlayMusic(const AudioClip& clip, float volume) override {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (chunk == nullptr) return false;
    Mix_Volume(MusicChannel, ToMixVolume(volume));
    return Mix_PlayChannel(MusicChannel, chunk, -1) == MusicChannel;
  }

  void SetMusicVolume(float volume) override { Mix_Volume(MusicChannel, ToMixVolume(volume)); }
  void StopMusic() override { Mix_HaltChannel(MusicChannel); }
  bool IsMusicPlaying() const override { return Mix_Playing(MusicChannel) != 0; }

 private:
  struct Converted {
    std::vector<int16_t> pcm;
    Mix_Chunk* chunk = nullptr;
  };

  static int ToMixVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
  }

  Mix_Chunk* ChunkFor(const AudioClip& clip) {
    if (clip.Empty()) return nullptr;
    auto found = cache.find(clip.Id());
    if (found != cache.end()) return found->second.chunk;
    Converted converted;
    const std::vector<float>& src = clip.Samples();
    const double step = static_cast<double>(AudioClip::SampleRate) / rate;
    const size_t frames = static_cast<size_t>(static_cast<double>(src.size()) / step);
    converted.pcm.resize(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
      double at = static_cast<double>(i) * step;
      size_t a = static_cast<size_t>(at);
      size_t b = std::min(a + 1, src.size() - 1);
      float t = static_cast<float>(at - static_cast<double>(a));
      float value = src[a] + (src[b] - src[a]) * t;
      auto sample = static_cast<int16_t>(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
      for (int c = 0; c < channels; ++c) converted.pcm[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = sample;
    }
    converted.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(converted.pcm.data()),
                                        static_cast<Uint32>(converted.pcm.size() * sizeof(int16_t)));
    if (converted.chunk == nullptr) return nullptr;
    Mix_Chunk* chunk = converted.chunk;
    cache.emplace(clip.Id(), std::move(converted));  // the vector's buffer moves with it, the pointer stays valid
    return chunk;
  }

  int rate;
  int channels;
  std::map<uint64_t, Converted> cache;
};

}  // namespace

std::unique_ptr<IAudioDevice> OpenAudioDevice(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("audio init failed: ") + SDL_GetError();
    return std::make_unique<SilentAudioDevice>();
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool silentDriver = driver != nullptr && std::string_view(driver) == "dummy";
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, silentDriver ? SilentDriverBufferFrames : DeviceBufferFrames) != 0) {
    error = std::string("Mix_OpenAudio failed: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<SilentAudioDevice>();
  }
  int rate = 0;
  Uint16 format = 0;
  int channels = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || rate <= 0 || channels <= 0) {
    error = "the audio device opened in a format the mixer cannot feed";
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<SilentAudioDevice>();
  }
  error.clear();
  return std::make_unique<MixerAudioDevice>(rate, channels);
}

}  // namespace Brindle
