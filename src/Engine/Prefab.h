#pragma once
// Object templates. A Prefab is a name and a C++ builder that adds components and children to a fresh root
// object; Instantiate runs it. Builders set up fields directly (or pass them to AddComponent's constructor
// arguments), and the components' Awake/OnEnable run only after the whole builder has finished, so Awake sees
// a fully built object, as with a template loaded from data.
//
// Prefabs are cheap to copy (the builder is shared) and to instantiate (one builder call). Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "Engine/GameObject.h"
#include "Engine/Quaternion.h"
#include "Engine/Vector.h"

namespace Kiln {

class Prefab {
 public:
  // Builds the contents of root (named after the prefab, already under its parent).
  using Builder = std::function<void(GameObject& root)>;

  Prefab() = default;
  Prefab(std::string name, Builder builder);

  // The prefab's name, given to every instance's root.
  const std::string& Name() const { return name; }
  // True when a builder is set.
  bool Valid() const { return builder != nullptr; }
  // Runs the builder on a new root object under parent (local position, rotation and scale as the builder
  // leaves them). Returns the root; nullptr when the prefab is empty (logged).
  GameObject* Instantiate(Transform* parent = nullptr) const;

 private:
  std::string name;
  std::shared_ptr<const Builder> builder;
};

// Instantiates prefab under parent; see Prefab::Instantiate.
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
// Instantiates prefab under parent at a world position and rotation.
GameObject* Instantiate(const Prefab& prefab, Vector3 position, const Quaternion& rotation,
                        Transform* parent = nullptr);
// Instantiates prefab and returns the root's component T (nullptr when the root has none).
template <class T>
T* Instantiate(const Prefab& prefab, Transform* parent = nullptr) {
  GameObject* root = Instantiate(prefab, parent);
  return root != nullptr ? root->GetComponent<T>() : nullptr;
}

// Defers Awake/OnEnable of everything created while it lives until it ends (nesting allowed). Instantiate and
// scene loading use it; game code rarely needs it directly.
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

}  // namespace Kiln
