#include "Sdk/Host/HostStaticReset.h"

#include <exception>
#include <string>

#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Object.h"
#include "Framework/AudioController.h"
#include "Framework/Initializer.h"
#include "Framework/Tween.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesSystem.h"
#include "Progression/PUController.h"
#include "Save/SaveController.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Velmora::Sdk {

namespace {

using Reset = void (*)();

// The game's services with process-wide state, each put back to its start values by its own reset.
const Reset SessionResets[] = {
    &SaveController::UnloadStatic, &CurrencyController::UnloadStatic, &LivesSystem::UnloadStatic,
    &Brindle::PUController::UnloadStatic, &Brindle::AudioController::UnloadStatic, &Brindle::Haptic::UnloadStatic,
    &Brindle::Tween::UnloadStatic,
};

}  // namespace

int HostStaticReset::ResetAll() {
  int completed = 0;
  for (Reset reset : SessionResets) {
    try {
      reset();
      ++completed;
    } catch (...) {
      // A failing reset is skipped; the others still run.
    }
  }
  return completed;
}

bool HostStaticReset::ResetInitializer() {
  try {
    Brindle::Initializer* initializer = Brindle::Initializer::ClearStatic();
    if (initializer == nullptr) initializer = Kiln::GameObject::FindObjectOfType<Brindle::Initializer>(true);
    if (initializer == nullptr) return false;
    Kiln::Destroy(&initializer->GetGameObject());
    return true;
  } catch (const std::exception& failure) {
    Kiln::Log::Error(std::string("[Velmora][SDK] initializer reset failed: ") + Kiln::ErrorTypeName(failure));
    return false;
  } catch (...) {
    Kiln::Log::Error("[Velmora][SDK] initializer reset failed: Exception");
    return false;
  }
}

}  // namespace Velmora::Sdk
