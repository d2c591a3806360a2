#include "App/GameInitModules.h"
#include "Engine/StaticReset.h"

#include <utility>

#include "Engine/Log.h"
#include "Framework/AudioInitModule.h"
#include "Framework/AudioSaveStorage.h"
#include "Framework/InitModule.h"
#include "Framework/Tween.h"
#include "Progression/CurrencyInitModule.h"
#include "Progression/LivesSystemInitModule.h"
#include "Save/ISaveObject.h"
#include "Save/SaveController.h"
#include "Save/SaveInitModule.h"
#include "UI/Services/Haptic/Haptic.h"
#include "UI/Screens/MonetizationSettings.h"

namespace Velmora {

namespace {

using AudioStorage = Brindle::AudioSaveStorage<SaveController, ISaveObject>;

// A start-up step that runs one function and is done.
class StepModule final : public Brindle::InitModule {
 public:
  StepModule(std::string name, std::function<void()> step) : name(std::move(name)), step(std::move(step)) {}
  std::string ModuleName() const override { return name; }
  void CreateComponent(Brindle::Initializer&) override { step(); }

 private:
  std::string name;
  std::function<void()> step;
};

// The factory keeps the name as a bare pointer until it is called, so pass a string that outlives
// the list, such as the constants in the header. The step is copied into each module, so the
// factory can be called more than once.
Brindle::InitializerSettings::ModuleFactory Step(const char* name, std::function<void()> step) {
  return [name, step] { return std::make_unique<StepModule>(name, step); };
}

// The static is created on first use, so the slot can be reached even while other files' statics
// are still being set up.
Brindle::InitializerSettings::ModuleFactory& HostSlot() {
  static Brindle::InitializerSettings::ModuleFactory factory;
  return factory;
}

}  // namespace

Brindle::InitializerSettings GameInitModules::Build(int gameSceneIndex,
                                                    Brindle::InitializerSettings::ModuleFactory hostModule) {
  Brindle::InitializerSettings settings;
  settings.gameSceneIndex = gameSceneIndex;
  settings.modules.push_back([] {
    auto module = std::make_unique<SaveInitModule>();
    module->autoSaveDelay = AutoSaveSeconds;
    module->cleanSaveStart = false;
    return module;
  });
  settings.modules.push_back([] {
    return std::make_unique<Brindle::AudioInitModule>([] { return std::make_shared<AudioStorage>(); });
  });
  settings.modules.push_back([] { return CurrencyInitModule::FromShippedAssets(); });
  settings.modules.push_back([] { return LivesSystemInitModule::FromShippedAssets(); });
  settings.modules.push_back(Step(HapticModuleName, [] { Brindle::Haptic::Init(); }));
  settings.modules.push_back(Step(TweenModuleName, [] { Brindle::Tween::Init(); }));
  settings.modules.push_back(Step(MonetizationModuleName, [] { MonetizationSettings::LoadShipped(); }));
  // The host session's slot: its module switches on manual activation and releases the game when ready.
  if (!hostModule) hostModule = HostSlot();
  if (hostModule) settings.modules.push_back(std::move(hostModule));
  return settings;
}

void GameInitModules::SetHostModule(Brindle::InitializerSettings::ModuleFactory factory) {
  HostSlot() = std::move(factory);
}

const Brindle::InitializerSettings::ModuleFactory& GameInitModules::HostModule() { return HostSlot(); }

// Leaves the slot empty, as it was before any registration. The reset entry below runs this under
// the Process scope and reports whether the slot is filled.
void GameInitModules::UnloadStatic() { HostSlot() = nullptr; }

KILN_STATIC_RESET("GameInitModules", Kiln::ResetScope::Process, &GameInitModules::UnloadStatic,
                  [] { return Kiln::ResetStateText(static_cast<bool>(HostSlot())); })

}  // namespace Velmora
