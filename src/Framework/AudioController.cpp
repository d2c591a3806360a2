/*
 * Holds the volume of each audio type and passes plays and volume changes on to one audio device.
 * Init loads the volumes and installs the device; SetVolume and ReloadFromStorage then update the
 * shared state before raising OnVolumeChanged, so listeners read the new values. The music volume
 * is pushed to the device, while the Sound volume is multiplied into each play.
 */
#include "Framework/AudioController.h"

#include <algorithm>
#include <cmath>

#include "Engine/Log.h"
#include "Framework/AudioClip.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioDevice.h"
#include "Framework/AudioSettings.h"
#include "Engine/StaticReset.h"

namespace Brindle {

CallbackList<AudioType, float> AudioController::OnVolumeChanged;

namespace {

struct AudioState {
  std::shared_ptr<IAudioSettingsStorage> storage;
  std::unique_ptr<IAudioDevice> device;
  AudioSettings settings;
  bool initialized = false;
};

AudioState& State() {
  static AudioState state;
  return state;
}

// The NaN test is needed because clamp's comparisons are false for NaN and would let it through.
float Sanitize(float volume) { return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

size_t Index(AudioType type) { return static_cast<size_t>(type); }

// Guards the array index against values cast from an arbitrary integer.
bool ValidType(AudioType type) { return static_cast<int>(type) >= 0 && static_cast<int>(type) < AudioTypeCount; }

// Stored settings from an older or damaged record: missing entries are full volume, bad ones clamped.
AudioSettings Normalized(AudioSettings settings) {
  // Also drops surplus entries, so every valid type has exactly one slot.
  settings.volumes.resize(AudioTypeCount, 1.0f);
  for (float& v : settings.volumes) v = Sanitize(v);
  return settings;
}

}  // namespace

void AudioController::Init(std::shared_ptr<IAudioSettingsStorage> storage, std::unique_ptr<IAudioDevice> device) {
  AudioState& s = State();
  // The old device goes before a new one is opened below: its teardown halts and closes the mixer,
  // which is shared by the whole process.
  s.device.reset();
  s.storage = std::move(storage);
  s.settings = AudioSettings{};
  if (s.storage) {
    AudioSettings stored;
    if (s.storage->Load(stored)) s.settings = Normalized(stored);
  }
  if (!device) {
    std::string error;
    // Returns a silent device on failure, not null, so the call below needs no check.
    device = OpenAudioDevice(error);
    if (device->IsSilent()) Kiln::Log::Warning("[Audio Controller]: no audio output, playing silently (" + error + ")");
  }
  s.device = std::move(device);
  s.initialized = true;
}

bool AudioController::IsInitialized() { return State().initialized; }

bool AudioController::IsSilent() { return !State().device || State().device->IsSilent(); }

const AudioClips& AudioController::Clips() { return AudioClips::Get(); }

float AudioController::GetVolume(AudioType type) {
  if (!ValidType(type)) return 0.0f;
  return State().settings.volumes[Index(type)];
}

void AudioController::SetVolume(AudioType type, float volume) {
  if (!ValidType(type)) {
    Kiln::Log::Error("[Audio Controller]: unknown audio type " + std::to_string(static_cast<int>(type)));
    return;
  }
  AudioState& s = State();
  volume = Sanitize(volume);
  float& current = s.settings.volumes[Index(type)];
  // Compared after clamping: setting 1.5 when the volume is already 1 stores nothing and notifies
  // nobody.
  if (current == volume) return;
  current = volume;
  if (s.storage) s.storage->Store(s.settings);
  // Only music needs this, as it keeps playing. A sound effect takes its volume when it starts, so
  // one already playing keeps its old level.
  if (type == AudioType::Music && s.device) s.device->SetMusicVolume(volume);
  OnVolumeChanged.Raise(type, volume);
}

bool AudioController::IsAudioTypeActive(AudioType type) { return GetVolume(type) > 0.0f; }

void AudioController::ReloadFromStorage() {
  AudioState& s = State();
  if (!s.storage) return;
  AudioSettings stored;
  // A failed load falls back to default settings and does not keep the current volumes.
  AudioSettings next = s.storage->Load(stored) ? Normalized(stored) : AudioSettings{};
  AudioSettings previous = s.settings;
  // The whole set is replaced before the first notification, so a listener told about one type
  // does not read an outdated volume for another.
  s.settings = next;
  if (s.device) s.device->SetMusicVolume(next.volumes[Index(AudioType::Music)]);
  for (int t = 0; t < AudioTypeCount; ++t) {
    if (previous.volumes[static_cast<size_t>(t)] != next.volumes[static_cast<size_t>(t)]) {
      OnVolumeChanged.Raise(static_cast<AudioType>(t), next.volumes[static_cast<size_t>(t)]);
    }
  }
}

bool AudioController::PlaySound(const AudioClip& clip, float volumePercentage) {
  AudioState& s = State();
  if (!s.initialized || !s.device) return false;
  // Half volume at a percentage of 0.5 plays at 0.25. A result of zero returns early, so muted
  // sounds occupy no mixer channel.
  float volume = GetVolume(AudioType::Sound) * Sanitize(volumePercentage);
  if (volume <= 0.0f) return false;
  return s.device->PlaySound(clip, volume);
}

IAudioDevice* AudioController::Device() { return State().device.get(); }

void AudioController::UnloadStatic() {
  AudioState& s = State();
  s.device.reset();
  s.storage.reset();
  s.settings = AudioSettings{};
  s.initialized = false;
  OnVolumeChanged.Clear();
}

KILN_STATIC_RESET("AudioController", Kiln::ResetScope::Session, &AudioController::UnloadStatic,
                  [] { return Kiln::ResetStateText(State().storage != nullptr, State().device != nullptr, State().initialized, AudioController::OnVolumeChanged.Count()); })

}  // namespace Brindle
