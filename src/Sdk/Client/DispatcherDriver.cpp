#include "Sdk/Client/DispatcherDriver.h"

#include "Engine/GameObject.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"

namespace OrvaneSDK {

DispatcherDriver* DispatcherDriver::FindOrCreate() {
  if (Kiln::GameObject* existing = Kiln::GameObject::FindIncludingInactive(ObjectName)) {
    if (auto* driver = existing->GetComponent<DispatcherDriver>()) return driver;
  }
  Kiln::GameObject* object = Kiln::GameObject::Create(ObjectName);
  Kiln::DontDestroyOnLoad(object);
  return object->AddComponent<DispatcherDriver>();
}

void DispatcherDriver::Update() { KilnMainThreadDispatcher::Drain(); }

void DispatcherDriver::OnDestroy() { KilnMainThreadDispatcher::DriverDestroyed(this); }

}  // namespace OrvaneSDK
