#pragma once
// A headless app with a loaded (initially empty) save, for the wallet, lives and power-up rules. Every
// static service of progression is unloaded after each test so tests never see each other's state.

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "Framework/AudioClip.h"
#include "Framework/AudioController.h"
#include "Framework/AudioDevice.h"
#include "Framework/AudioSettings.h"
#include "Framework/CurrencyCloud.h"
#include "Framework/Tween.h"
#include "Framework/UI/UIController.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyDatabase.h"
#include "Progression/LivesSystem.h"
#include "Progression/PUController.h"
#include "Progression/PUDatabase.h"
#include "Save/SaveController.h"
#include "Support/TestApp.h"
#include "Engine/StaticReset.h"

namespace Velmora::Testing {

// An audio device that hears everything and remembers the names of the sounds it played.
class RecordingAudioDevice final : public Brindle::IAudioDevice {
 public:
  explicit RecordingAudioDevice(std::vector<std::string>& played) : played(played) {}
  bool IsSilent() const override { return false; }
  bool PlaySound(const Brindle::AudioClip& clip, float) override {
    played.push_back(clip.Name());
    return true;
  }
  bool PlayMusic(const Brindle::AudioClip&, float) override { return true; }
  void SetMusicVolume(float) override {}
  void StopMusic() override {}
  bool IsMusicPlaying() const override { return false; }

 private:
  std::vector<std::string>& played;
};

class ProgressionTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    SaveController::Init(0, false, -1);
  }
  // Routes the audio controller to a device that records the names of the sounds played into sounds.
  void RecordSounds() {
    Brindle::AudioController::Init(std::make_shared<Brindle::MemoryAudioStorage>(),
                                   std::make_unique<RecordingAudioDevice>(sounds));
  }
  // A wallet with coins only, starting at defaultCoins.
  static std::shared_ptr<CurrencyDatabase> CoinsDatabase(int32_t defaultCoins) {
    auto database = std::make_shared<CurrencyDatabase>();
    auto coins = std::make_shared<Currency>();
    coins->currencyType = CurrencyType::Coins;
    coins->defaultAmount = defaultCoins;
    database->currencies.push_back(coins);
    return database;
  }
  // Simulates the process being killed and started again on the same data directory: nothing is saved on
  // the way out, every static is reset, and the save is loaded from its file.
  void KillAndRestart() {
    Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
    RestartApp();
    SaveController::Init(0, false, -1);
  }

  // Names of the sounds played since RecordSounds.
  std::vector<std::string> sounds;
};

}  // namespace Velmora::Testing
