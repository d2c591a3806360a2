#pragma once
// The game's start-up list: the init modules the start scene's initializer runs, in order. The save comes
// first (every later module reads its records), then audio (its volumes live in the save), the wallet, the
// lives, haptics, tweening and the monetization settings. The host session's module goes into its own slot
// at the end: it switches the initializer to manual activation, so the game scene waits until the host
// releases it. Without one the game scene loads as soon as the list is done. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Framework/InitializerSettings.h"
#include "Save/SaveInitModule.h"

namespace Velmora {

class GameInitModules {
 public:
  // Names of the modules, in start-up order.
  static constexpr const char* SaveModuleName = SaveInitModule::Name;
  static constexpr const char* HapticModuleName = "Haptic";
  static constexpr const char* TweenModuleName = "Tween";
  static constexpr const char* MonetizationModuleName = "Monetization";
  // The host session's slot (its module is named so).
  static constexpr const char* HostModuleName = "OrvaneSDK";
  // Seconds between autosaves of a dirty save.
  static constexpr float AutoSaveSeconds = 30.0f;

  // The list for a game whose game scene is gameSceneIndex. hostModule fills the host slot (empty: none).
  static Brindle::InitializerSettings Build(int gameSceneIndex,
                                            Brindle::InitializerSettings::ModuleFactory hostModule = nullptr);
  // The module factory the host slot holds by default (empty until the host session registers one).
  static void SetHostModule(Brindle::InitializerSettings::ModuleFactory factory);
  static const Brindle::InitializerSettings::ModuleFactory& HostModule();
  // Forgets the registered host module.
  static void UnloadStatic();
};

}  // namespace Velmora
