#pragma once
// Shared by the fuzz targets that feed host SDK events: a headless engine over an emptied data directory, a
// loaded save with a wallet of StartCoins, and the recording native SDK of the client tests behind the SDK
// bridge, so events travel the game's own path from the platform's thread to the main thread.

#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "Engine/Application.h"
#include "Engine/StaticReset.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyDatabase.h"
#include "Save/SaveController.h"
#include "Save/Serializer.h"
#include "Sdk/Client/FakeNativeHostSdk.h"
#include "Sdk/Client/OrvaneSdkKiln.h"

namespace Velmora::Fuzz {

class HostRig {
 public:
  static constexpr int StartCoins = 100;

  HostRig() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(DataDirectory(), ec)) {
      std::filesystem::remove_all(entry.path(), ec);
    }
    engine = std::make_unique<Engine>();
    Kiln::Application::SetAssetsPath(VELMORA_SOURCE_ASSETS);
    Serializer::SetPersistentDataPath(DataDirectory());
    SaveController::Init(0, false, -1);
    auto database = std::make_shared<CurrencyDatabase>();
    auto coins = std::make_shared<Currency>();
    coins->currencyType = CurrencyType::Coins;
    coins->defaultAmount = StartCoins;
    database->currencies.push_back(coins);
    CurrencyController::Init(*database);
    native = std::make_shared<OrvaneSDK::Testing::FakeNativeHostSdk>();
    native->userId = "fuzz-player";
    Native() = native;
    OrvaneSDK::SetNativeHostSdkFactory([]() -> std::shared_ptr<OrvaneSDK::INativeHostSdk> { return Native(); });
  }
  ~HostRig() {
    // Services and the SDK's native side go before the engine, so the SDK's threads stop while it runs.
    Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
    Kiln::StaticReset::Reset(Kiln::ResetScope::Process);
    OrvaneSDK::SetNativeHostSdkFactory(nullptr);
    Native().reset();
    native.reset();
    Serializer::SetPersistentDataPath("");
    engine.reset();
  }
  HostRig(const HostRig&) = delete;
  HostRig& operator=(const HostRig&) = delete;

  OrvaneSDK::Testing::FakeNativeHostSdk& NativeSdk() { return *native; }
  void StepFrames(int n) { engine->App().StepFrames(n); }
  static int Coins() { return CurrencyController::Get(CurrencyType::Coins); }

 private:
  static std::shared_ptr<OrvaneSDK::Testing::FakeNativeHostSdk>& Native() {
    static std::shared_ptr<OrvaneSDK::Testing::FakeNativeHostSdk> shared;
    return shared;
  }
  std::unique_ptr<Engine> engine;
  std::shared_ptr<OrvaneSDK::Testing::FakeNativeHostSdk> native;
};

}  // namespace Velmora::Fuzz
