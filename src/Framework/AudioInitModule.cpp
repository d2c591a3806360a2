/*
 * Builds the settings storage and the device when the start-up step runs and passes both to the
 * audio controller.
 */
#include "Framework/AudioInitModule.h"

#include <utility>

#include "Framework/AudioController.h"
#include "Framework/AudioDevice.h"
#include "Framework/AudioSettings.h"

namespace Brindle {

AudioInitModule::AudioInitModule(StorageFactory storage, DeviceFactory device)
    : storageFactory(std::move(storage)), deviceFactory(std::move(device)) {}

void AudioInitModule::CreateComponent(Initializer&) {
  std::shared_ptr<IAudioSettingsStorage> storage = storageFactory ? storageFactory() : nullptr;
  // Reached for an empty factory and for one returning null, so Init gets a storage either way.
  if (!storage) storage = std::make_shared<MemoryAudioStorage>();
  AudioController::Init(std::move(storage), deviceFactory ? deviceFactory() : nullptr);
}

}  // namespace Brindle
