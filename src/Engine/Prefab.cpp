#include "Engine/Prefab.h"

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/World.h"

namespace Kiln {

Prefab::Prefab(std::string prefabName, Builder prefabBuilder)
    : name(std::move(prefabName)),
      builder(prefabBuilder ? std::make_shared<const Builder>(std::move(prefabBuilder)) : nullptr) {}

GameObject* Prefab::Instantiate(Transform* parent) const {
  if (!builder) {
    Log::Error("[Kiln] cannot instantiate an empty template \"" + name + "\"");
    return nullptr;
  }
  BuildScope scope;
  GameObject* root = GameObject::Create(name, parent);
  try {
    (*builder)(*root);
  } catch (const std::exception& e) {
    // A half-built object must not enter the scene: it is destroyed at the end of the frame.
    Log::Error("[Kiln] template \"" + name + "\" failed to build: " + DescribeError(e));
    Destroy(root);
    root->SetActive(false);
    return nullptr;
  }
  return root;
}

GameObject* Instantiate(const Prefab& prefab, Transform* parent) { return prefab.Instantiate(parent); }

GameObject* Instantiate(const Prefab& prefab, Vector3 position, const Quaternion& rotation, Transform* parent) {
  BuildScope scope;  // keeps Awake after the placement, so it sees the final position
  GameObject* root = prefab.Instantiate(parent);
  if (root != nullptr) {
    root->GetTransform().SetPosition(position);
    root->GetTransform().SetRotation(rotation);
  }
  return root;
}

BuildScope::BuildScope() { World::BeginBuild(); }

BuildScope::~BuildScope() { World::EndBuild(); }

}  // namespace Kiln
