#include "Framework/ObjectPool.h"

#include <algorithm>
#include <bit>

#include "Engine/GameObject.h"

namespace Brindle {
namespace {

// The pool drops the slots of destroyed objects whenever it has doubled since it last did.
constexpr size_t FirstCompaction = 64;

bool Usable(const Kiln::GameObject* object) { return object != nullptr && !object->IsDestroyPending(); }

}  // namespace

ObjectPool::ObjectPool(Kiln::Prefab prefab, Kiln::Transform* container)
    : prefab(std::move(prefab)),
      container(container),
      containerObject(container != nullptr ? &container->GetGameObject() : nullptr) {}

ObjectPool::~ObjectPool() { Clear(); }

void ObjectPool::ObjectDeactivated(size_t slot) { MarkFree(slot); }

void ObjectPool::MarkFree(size_t slot) {
  if (slot >= objects.size()) return;
  freeBits[slot / 64] |= uint64_t{1} << (slot % 64);
  freeFrom = std::min(freeFrom, slot);
}

Kiln::GameObject* ObjectPool::Get() {
  for (size_t word = freeFrom / 64; word < freeBits.size(); ++word) {
    while (freeBits[word] != 0) {
      const size_t slot = word * 64 + static_cast<size_t>(std::countr_zero(freeBits[word]));
      freeBits[word] &= freeBits[word] - 1;
      freeFrom = slot + 1;
      Kiln::GameObject* object = objects[slot].Get();
      // Gone, or activated by someone else since it was listed (it is listed again when it is deactivated).
      if (!Usable(object) || object->ActiveSelf()) continue;
      object->SetActive(true);
      return object;
    }
  }
  freeFrom = objects.size();
  // A container that was destroyed no longer takes new objects.
  Kiln::Transform* parent = containerObject ? container : nullptr;
  Kiln::GameObject* object = prefab.Instantiate(parent);
  if (object == nullptr) return nullptr;
  ++created;
  if (objects.size() >= compactAt) Compact();
  object->SetDeactivationWatcher(this, objects.size());
  objects.emplace_back(object);
  if (freeBits.size() * 64 < objects.size()) freeBits.push_back(0);
  // A template that makes inactive objects: this one is handed out again by the next Get, as any other
  // inactive pooled object would be.
  if (!object->ActiveSelf()) MarkFree(objects.size() - 1);
  return object;
}

void ObjectPool::Compact() {
  std::vector<Kiln::ObjectPtr<Kiln::GameObject>> kept;
  kept.reserve(objects.size());
  for (const auto& pooled : objects) {
    Kiln::GameObject* object = pooled.Get();
    if (object == nullptr) continue;
    if (object->IsDestroyPending()) {
      object->SetDeactivationWatcher(nullptr, 0);
      continue;
    }
    object->SetDeactivationWatcher(this, kept.size());
    kept.push_back(object);
  }
  objects.swap(kept);
  freeBits.assign((objects.size() + 63) / 64, 0);
  freeFrom = objects.size();
  for (size_t slot = 0; slot < objects.size(); ++slot) {
    if (!objects[slot].Get()->ActiveSelf()) MarkFree(slot);
  }
  compactAt = std::max(FirstCompaction, objects.size() * 2);
}

void ObjectPool::ReturnToPoolEverything() {
  for (const auto& pooled : objects) {
    if (Kiln::GameObject* object = pooled.Get()) object->SetActive(false);
  }
}

void ObjectPool::Clear() {
  for (const auto& pooled : objects) {
    if (Kiln::GameObject* object = pooled.Get()) {
      object->SetDeactivationWatcher(nullptr, 0);
      Kiln::Destroy(object);
    }
  }
  objects.clear();
  freeBits.clear();
  freeFrom = 0;
  compactAt = FirstCompaction;
}

size_t ObjectPool::Count() const {
  size_t count = 0;
  for (const auto& pooled : objects) count += Usable(pooled.Get()) ? 1 : 0;
  return count;
}

size_t ObjectPool::ActiveCount() const {
  size_t count = 0;
  for (const auto& pooled : objects) {
    const Kiln::GameObject* object = pooled.Get();
    count += (Usable(object) && object->ActiveSelf()) ? 1 : 0;
  }
  return count;
}

}  // namespace Brindle
