#pragma once
// The game's audio: one volume per audio type (kept in the audio settings storage, the game's "audio" save
// record), a change notification for the settings screen, sound effects and the music player's device.
//
// Init opens the audio device; without one (no device, the driver or Mix_OpenAudio failing) everything keeps
// working silently: volumes are stored and notified, plays are dropped. Before Init, plays are dropped and
// volumes read 1. Static service (reset by UnloadStatic); main thread only.

#include <memory>
#include <string>

#include "Framework/AudioType.h"
#include "Framework/AudioDevice.h"
#include "Framework/CallbackList.h"

namespace Brindle {

class AudioClip;
struct AudioClips;
class IAudioSettingsStorage;

class AudioController {
 public:
  // Raised with the audio type and its new volume after a volume changed.
  static CallbackList<AudioType, float> OnVolumeChanged;

  // Reads the volumes from storage (shared; kept until UnloadStatic) and opens device (nullptr: the SDL_mixer
  // device, or silence when it cannot be opened). A second Init replaces the first.
  static void Init(std::shared_ptr<IAudioSettingsStorage> storage, std::unique_ptr<IAudioDevice> device = nullptr);
  // True after Init.
  static bool IsInitialized();
  // True when nothing can be heard (no device).
  static bool IsSilent();
  // The synthesised clips.
  static const AudioClips& Clips();

  // Volume of a type, 0-1.
  static float GetVolume(AudioType type);
  // Sets the volume of a type (clamped to 0-1; not a number counts as 0), stores it and raises
  // OnVolumeChanged when it changed.
  static void SetVolume(AudioType type, float volume);
  // True when the type is audible (volume above 0).
  static bool IsAudioTypeActive(AudioType type);
  // Re-reads the volumes from storage (after the save was replaced) and raises OnVolumeChanged for each
  // type whose volume changed.
  static void ReloadFromStorage();

  // Plays a sound effect at the Sound volume times volumePercentage (0-1). False when nothing was played
  // (muted, silent, not initialised).
  static bool PlaySound(const AudioClip& clip, float volumePercentage = 1.0f);
  // The device (music source use), or nullptr before Init.
  static IAudioDevice* Device();

  // Closes the device, forgets the storage and every listener (in-process restart, tests).
  static void UnloadStatic();
};

}  // namespace Brindle
