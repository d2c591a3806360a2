/*
 * Guards a component's enabled flag and its routines with checks on the owning object, then hands
 * the work to World and Routines.
 */
#include "Engine/Component.h"

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/World.h"

namespace Kiln {

Component::Component() = default;

Component::~Component() = default;

Transform& Component::GetTransform() const { return gameObject->GetTransform(); }

void Component::SetEnabled(bool value) {
  if (enabled == value) return;
  enabled = value;
  // Before GameObject::Attach sets the owner, only the flag is recorded.
  if (gameObject != nullptr) World::Sync(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled && gameObject != nullptr && gameObject->ActiveInHierarchy() && !IsDestroyPending();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // The null test must come first because the next one dereferences gameObject. The enabled flag
  // is not tested, so a disabled component can still start routines.
  if (gameObject == nullptr || !gameObject->ActiveInHierarchy() || IsDestroyPending() || freeing) {
    Log::Warning("[Kiln] a routine could not be started because the object \"" +
                 (gameObject != nullptr ? gameObject->Name() : std::string()) + "\" is inactive or destroyed");
    return {};
  }
  return Routines::Start(std::move(routine), this);
}

void Component::StopRoutine(const RoutineHandle& handle) { Routines::Stop(handle); }

void Component::StopAllRoutines() { Routines::StopAll(this); }

}  // namespace Kiln
