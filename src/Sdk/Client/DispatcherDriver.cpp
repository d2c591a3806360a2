#include "Sdk/Client/DispatcherDriver.h"

#include "Engine/GameObject.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"

namespace OrvaneSDK {

DispatcherDriver* DispatcherDriver::FindOrCreate() {
  // Any live driver will do, whatever object carries it; an inactive one would never drain, and one whose
  // object is being destroyed would be gone at the end of the frame.
  if (auto* existing = Kiln::GameObject::FindObjectOfType<DispatcherDriver>()) return existing;
  Kiln::GameObject* object = Kiln::GameObject::Create(ObjectName);
  Kiln::DontDestroyOnLoad(object);
  return object->AddComponent<DispatcherDriver>();
}

void DispatcherDriver::Update() { KilnMainThreadDispatcher::Drain(); }

void DispatcherDriver::OnDestroy() { KilnMainThreadDispatcher::DriverDestroyed(this); }

}  // namespace OrvaneSDK
