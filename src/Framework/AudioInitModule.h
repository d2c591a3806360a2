#pragma once
// The "Audio Controller" start-up step: opens the audio device and reads the volumes from the storage the game
// supplies. The storage is made when the step runs, not when the module list is configured, so a storage
// backed by the save (AudioSaveStorage.h) sees the save the "Save Controller" step loaded before it.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "Framework/InitModule.h"

namespace Brindle {

class IAudioDevice;
class IAudioSettingsStorage;

class AudioInitModule final : public InitModule {
 public:
  // Makes the settings storage (nullptr: volumes live in memory only).
  using StorageFactory = std::function<std::shared_ptr<IAudioSettingsStorage>()>;
  // Makes the device (nullptr or an empty factory: the SDL_mixer device, or silence without one).
  using DeviceFactory = std::function<std::unique_ptr<IAudioDevice>()>;

  // Name of the step in the start-up order.
  static constexpr const char* Name = "Audio Controller";

  explicit AudioInitModule(StorageFactory storage, DeviceFactory device = nullptr);

  std::string ModuleName() const override { return Name; }
  // Initialises the audio controller (AudioController::Init).
  void CreateComponent(Initializer& initializer) override;

 private:
  StorageFactory storageFactory;
  DeviceFactory deviceFactory;
};

}  // namespace Brindle
