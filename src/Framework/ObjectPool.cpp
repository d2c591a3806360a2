#include "Framework/ObjectPool.h"

#include "Engine/GameObject.h"

namespace Brindle {

ObjectPool::ObjectPool(Kiln::Prefab prefab, Kiln::Transform* container)
    : prefab(std::move(prefab)),
      container(container),
      containerObject(container != nullptr ? &container->GetGameObject() : nullptr) {}

ObjectPool::~ObjectPool() { Clear(); }

Kiln::GameObject* ObjectPool::Get() {
  std::erase_if(objects, [](const auto& object) { return !object || object->IsDestroyPending(); });
  for (const auto& pooled : objects) {
    Kiln::GameObject* object = pooled.Get();
    if (!object->ActiveSelf()) {
      object->SetActive(true);
      return object;
    }
  }
  // A container that was destroyed no longer takes new objects.
  Kiln::Transform* parent = containerObject ? container : nullptr;
  Kiln::GameObject* object = prefab.Instantiate(parent);
  if (object == nullptr) return nullptr;
  ++created;
  objects.emplace_back(object);
  return object;
}

void ObjectPool::ReturnToPoolEverything() {
  for (const auto& pooled : objects) {
    if (Kiln::GameObject* object = pooled.Get()) object->SetActive(false);
  }
}

void ObjectPool::Clear() {
  for (const auto& pooled : objects) {
    if (Kiln::GameObject* object = pooled.Get()) Kiln::Destroy(object);
  }
  objects.clear();
}

size_t ObjectPool::Count() const {
  size_t count = 0;
  for (const auto& pooled : objects) count += (pooled && !pooled->IsDestroyPending()) ? 1 : 0;
  return count;
}

size_t ObjectPool::ActiveCount() const {
  size_t count = 0;
  for (const auto& pooled : objects) {
    const Kiln::GameObject* object = pooled.Get();
    count += (object != nullptr && !object->IsDestroyPending() && object->ActiveSelf()) ? 1 : 0;
  }
  return count;
}

}  // namespace Brindle
