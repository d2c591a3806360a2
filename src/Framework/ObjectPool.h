#pragma once
// A pool of objects made from one template: Get hands out the first inactive pooled object, or a new
// instance when all are in use; deactivating an object returns it. Destroying the pool (or Clear) destroys
// every object it made. Objects destroyed by others simply drop out of the pool. Main thread only.
//
// Get does not scan the objects: every pooled object tells the pool when it turns itself inactive, and the
// pool keeps a bit per slot that may hold an inactive object, read from the lowest slot that may be set. A
// stage takes its pieces in slot order and gives them all back at once, so each Get reads a word or two.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Engine/Prefab.h"

namespace Kiln {
class Transform;
}

namespace Brindle {

class ObjectPool final : private Kiln::DeactivationWatcher {
 public:
  // New objects go under container (not owned; nullptr: at the root).
  ObjectPool(Kiln::Prefab prefab, Kiln::Transform* container = nullptr);
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // The first inactive pooled object, activated; else a new instance (active). nullptr when the template is
  // empty.
  Kiln::GameObject* Get();
  // Get, returning the root's component T (nullptr when missing).
  template <class T>
  T* Get() {
    Kiln::GameObject* object = Get();
    return object != nullptr ? object->GetComponent<T>() : nullptr;
  }
  // Deactivates every pooled object (all return to the pool).
  void ReturnToPoolEverything();
  // Destroys every pooled object.
  void Clear();

  // Objects this pool has made, including destroyed ones.
  size_t CreatedCount() const { return created; }
  // Pooled objects still alive.
  size_t Count() const;
  // Pooled objects now active (in use).
  size_t ActiveCount() const;

 private:
  void ObjectDeactivated(size_t slot) override;
  void MarkFree(size_t slot);
  // Drops the slots of destroyed objects, keeping the others' order.
  void Compact();

  Kiln::Prefab prefab;
  Kiln::Transform* container;
  Kiln::ObjectPtr<Kiln::GameObject> containerObject;
  // In creation order; a destroyed object leaves an empty slot until the next compaction.
  std::vector<Kiln::ObjectPtr<Kiln::GameObject>> objects;
  // Slots whose objects may be inactive, a bit each (slot s is bit s % 64 of word s / 64): every inactive
  // pooled object's bit is set; Get clears those whose objects turned out active or gone. No bit below
  // freeFrom is set.
  std::vector<uint64_t> freeBits;
  size_t freeFrom = 0;
  size_t compactAt = 64;
  size_t created = 0;
};

}  // namespace Brindle
