#pragma once
// Keeps the audio settings in a save record of the game's save system without the framework linking to it:
// the game instantiates this template with its save controller and save-object base, for example
//
//   using AudioStorage = Brindle::AudioSaveStorage<Velmora::SaveController, Velmora::ISaveObject>;
//   Brindle::AudioController::Init(std::make_shared<AudioStorage>());   // or through AudioInitModule
//
// SaveControllerT needs GetSaveObject<T>(name) -> std::shared_ptr<T> and MarkAsSaveIsRequired();
// SaveObjectBaseT is the save-object interface with a virtual Flush(). The record is fetched on every call,
// so a save replaced under the controller (a cloud restore) is read afresh. Main thread only.

#include <memory>

#include "Framework/AudioSettings.h"

namespace Brindle {

template <class SaveControllerT, class SaveObjectBaseT>
class AudioSaveStorage final : public IAudioSettingsStorage {
 public:
  // Name of the save record.
  static constexpr const char* SaveName = "audio";

  // The save object: the settings plus a flag telling a fresh record from a stored one.
  class Record final : public SaveObjectBaseT {
   public:
    AudioSettings settings;
    bool isStored = false;
    // The fields are the state; nothing to copy.
    void Flush() override {}
    template <class V>
    static void Fields(V& v, Record& self) {
      v("volumes", self.settings.volumes);
      v("isStored", self.isStored);
    }
  };

  bool Load(AudioSettings& settings) override {
    std::shared_ptr<Record> record = SaveControllerT::template GetSaveObject<Record>(SaveName);
    if (!record || !record->isStored) return false;
    settings = record->settings;
    return true;
  }

  void Store(const AudioSettings& settings) override {
    std::shared_ptr<Record> record = SaveControllerT::template GetSaveObject<Record>(SaveName);
    if (!record) return;
    record->settings = settings;
    record->isStored = true;
    SaveControllerT::MarkAsSaveIsRequired();
  }
};

}  // namespace Brindle
