#pragma once
// The persisted audio settings (one volume per audio type) and the storage they are kept in.
//
// The framework does not know the game's save system, so the controller talks to an IAudioSettingsStorage.
// The game hands it a storage backed by its save record "audio" (AudioSaveStorage.h adapts any save
// controller with a GetSaveObject<T>(name) and MarkAsSaveIsRequired()); tests may use MemoryAudioStorage.

#include <vector>

#include "Framework/AudioType.h"

namespace Brindle {

// The "audio" record: volumes indexed by AudioType, each 0-1.
struct AudioSettings {
  std::vector<float> volumes = std::vector<float>(AudioTypeCount, 1.0f);

  template <class V>
  static void Fields(V& v, AudioSettings& self) {
    v("volumes", self.volumes);
  }
};

// Where the audio settings live. Main thread only.
class IAudioSettingsStorage {
 public:
  virtual ~IAudioSettingsStorage() = default;
  // Reads the stored settings into settings; false when nothing is stored yet (settings untouched).
  virtual bool Load(AudioSettings& settings) = 0;
  // Keeps settings (the storage decides when they reach the disk).
  virtual void Store(const AudioSettings& settings) = 0;
};

// Settings kept in memory only (nothing persists past the process).
class MemoryAudioStorage final : public IAudioSettingsStorage {
 public:
  bool Load(AudioSettings& settings) override {
    if (!hasValue) return false;
    settings = value;
    return true;
  }
  void Store(const AudioSettings& settings) override {
    value = settings;
    hasValue = true;
  }

 private:
  AudioSettings value;
  bool hasValue = false;
};

}  // namespace Brindle
