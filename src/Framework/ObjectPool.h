#pragma once
// A pool of objects made from one template: Get hands out the first inactive pooled object, or a new
// instance when all are in use; deactivating an object returns it. Destroying the pool (or Clear) destroys
// every object it made. Objects destroyed by others simply drop out of the pool. Main thread only.

#include <cstddef>
#include <string>
#include <vector>

#include "Engine/Object.h"
#include "Engine/Prefab.h"

namespace Kiln {
class GameObject;
class Transform;
}

namespace Brindle {

class ObjectPool {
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
  Kiln::Prefab prefab;
  Kiln::Transform* container;
  Kiln::ObjectPtr<Kiln::GameObject> containerObject;
  std::vector<Kiln::ObjectPtr<Kiln::GameObject>> objects;
  size_t created = 0;
};

}  // namespace Brindle
