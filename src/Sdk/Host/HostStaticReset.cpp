/*
 * Prepares an in-process restart through two independent steps, one resetting session-scoped
 * static state and the other removing the framework's initializer object, with failures of the
 * second turned into a logged false.
 */
#include "Sdk/Host/HostStaticReset.h"

#include <exception>
#include <string>

#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Object.h"
#include "Engine/StaticReset.h"
#include "Framework/Initializer.h"

namespace Velmora::Sdk {

int HostStaticReset::ResetAll() { return Kiln::StaticReset::Reset(Kiln::ResetScope::Session); }

bool HostStaticReset::ResetInitializer() {
  try {
    Brindle::Initializer* initializer = Brindle::Initializer::ClearStatic();
    if (initializer == nullptr) initializer = Kiln::GameObject::FindObjectOfType<Brindle::Initializer>(true);
    if (initializer == nullptr) return false;
    // Destroys the whole game object that carries the initializer, not just the component.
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
