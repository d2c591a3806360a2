#include "Engine/Object.h"

#include "Engine/Component.h"
#include "Engine/GameObject.h"
#include "Engine/World.h"

namespace Kiln {
namespace {
uint64_t nextInstanceId = 1;
}

Object::Object() : instanceId(nextInstanceId++) {}

Object::~Object() {
  if (life) life->alive = false;
}

void Destroy(GameObject* object) {
  if (object != nullptr) World::MarkDestroy(*object);
}

void Destroy(Component* component) {
  if (component != nullptr) World::MarkDestroy(*component);
}

void DestroyImmediate(GameObject* object) {
  if (object != nullptr) World::DestroyNow(object, nullptr);
}

void DestroyImmediate(Component* component) {
  if (component != nullptr) World::DestroyNow(nullptr, component);
}

void DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr) return;
  Transform& root = object->GetTransform().Root();
  GameObject& rootObject = root.GetGameObject();
  // Only the root carries the flag; IsPersistent looks it up, so reparenting behaves as expected.
  rootObject.persistent = true;
}

}  // namespace Kiln
