#pragma once
// A named node of the scene: one Transform, any number of components, an active flag, and the flags that keep
// it across scene loads (persistent) and out of scene listings (hidden).
//
// Ownership: the engine owns every GameObject and its components; callers hold plain pointers for the frame
// and ObjectPtr across frames. Objects are created with GameObject::Create or Instantiate and freed by Destroy
// (at the end of the frame) or by a scene load (non-persistent objects). Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Transform.h"

namespace Kiln {

// Told when an object it watches turns itself inactive (an object pool learns so that a slot is free without
// scanning its objects). tag is what the watcher gave with SetDeactivationWatcher.
class DeactivationWatcher {
 public:
  virtual void ObjectDeactivated(size_t tag) = 0;

 protected:
  ~DeactivationWatcher() = default;
};

class GameObject final : public Object {
 public:
  // The components of an object in the order they were added.
  using ComponentList = std::vector<std::unique_ptr<Component>, Detail::StoreAllocator<std::unique_ptr<Component>>>;

  ~GameObject() override;

  // Creates an active object under parent (nullptr: at the root). Components added to it get Awake and
  // OnEnable at once, unless the object is being built by Instantiate or a scene builder (then they come
  // when the build ends, after every builder step).
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  // The first active object (in creation order) with this exact name, or nullptr.
  static GameObject* Find(std::string_view name);
  // The first object with this exact name, active or not, or nullptr.
  static GameObject* FindIncludingInactive(std::string_view name);

  // The object's name.
  const std::string& Name() const { return name; }
  // Renames the object.
  void SetName(std::string value) { name = std::move(value); }
  // The object's transform.
  Transform& GetTransform() { return transform; }
  const Transform& GetTransform() const { return transform; }

  // The object's own active flag.
  bool ActiveSelf() const { return activeSelf; }
  // True when this object and all its ancestors are active: only then do its components run.
  bool ActiveInHierarchy() const { return activeInHierarchy; }
  // Activates or deactivates the object; components below get OnEnable/OnDisable, and deactivation stops
  // the routines of every component of the object and its descendants.
  void SetActive(bool value);
  // The one watcher told when this object's own active flag goes from true to false (nullptr: none). The
  // watcher must clear itself before it goes away.
  void SetDeactivationWatcher(DeactivationWatcher* watcher, size_t tag) {
    deactivationWatcher = watcher;
    deactivationTag = tag;
  }

  // True when the object's root was marked with DontDestroyOnLoad.
  bool IsPersistent() const;
  // Hidden objects are left out of scene listings (RootObjects); they run as usual.
  bool IsHidden() const { return hidden; }
  // Sets the hidden flag.
  void SetHidden(bool value) { hidden = value; }
  // Physics layer 0..31 (used by colliders and overlap queries).
  int Layer() const { return layer; }
  // Sets the physics layer (0..31).
  void SetLayer(int value);
  // Counts layer changes of every object: while it stays the same no object's layer changed (the physics
  // step copies layers to its collision filter only after one did).
  static uint64_t LayerChangeCount() { return layerChanges; }

  // Adds a component constructed from args; the object owns it. Returns it (never nullptr).
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Kiln::Component type");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component), KeepsEmptyUpdate<T>(), KeepsEmptyLateUpdate<T>());
    return raw;
  }
  // The first component of type T (or derived) on this object, destroy-pending ones excluded; nullptr if none.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components) {
      if (c->IsDestroyPending()) continue;
      if (auto* typed = ComponentCast<T>(c.get())) return typed;
    }
    return nullptr;
  }
  // All components of type T on this object.
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& c : components) {
      if (c->IsDestroyPending()) continue;
      if (auto* typed = ComponentCast<T>(c.get())) found.push_back(typed);
    }
    return found;
  }
  // The first T on this object or a descendant (depth first, this object first). Inactive objects are
  // skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (Transform* child : transform.Children()) {
      if (T* found = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  // Every T on this object and its descendants, depth first.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    CollectInChildren<T>(found, includeInactive);
    return found;
  }
  // The first T on this object or an ancestor (nearest first). Inactive objects are skipped unless
  // includeInactive.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Transform* t = &transform; t != nullptr; t = t->Parent()) {
      const GameObject& object = t->GetGameObject();
      if (!includeInactive && !object.activeInHierarchy) continue;
      if (T* found = object.GetComponent<T>()) return found;
    }
    return nullptr;
  }
  // The components in the order they were added (destroy-pending ones included until freed).
  const ComponentList& Components() const { return components; }

  // The first component of type T in the scene (creation order) on an active object, or on any object
  // with includeInactive; destroy-pending ones excluded. nullptr when there is none.
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false) {
    for (Component* c : RegisteredComponents()) {
      if (c == nullptr || c->IsDestroyPending()) continue;
      if (!includeInactive && !c->GetGameObject().ActiveInHierarchy()) continue;
      if (auto* typed = ComponentCast<T>(c)) return typed;
    }
    return nullptr;
  }
  // Every component of type T in the scene (creation order); see FindObjectOfType.
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> found;
    for (Component* c : RegisteredComponents()) {
      if (c == nullptr || c->IsDestroyPending()) continue;
      if (!includeInactive && !c->GetGameObject().ActiveInHierarchy()) continue;
      if (auto* typed = ComponentCast<T>(c)) found.push_back(typed);
    }
    return found;
  }
  // The root objects in order; hidden ones only with includeHidden.
  static std::vector<GameObject*> RootObjects(bool includeHidden = false);
  // Every live component in creation order (entries may be nullptr while a frame frees objects).
  static const std::vector<Component*>& RegisteredComponents();

 private:
  friend class World;
  friend class Transform;
  friend void DontDestroyOnLoad(GameObject* object);
  explicit GameObject(std::string objectName);
  // True when T's Update (LateUpdate) is Component's own empty body: no class from Component down to T
  // declares one, so the per-frame pass leaves the component out from the start. (One that declares it, or
  // hides it from here, and still reaches the empty body drops out of the pass after its first call.)
  template <class T>
  static constexpr bool KeepsEmptyUpdate() {
    if constexpr (requires { &T::Update; }) {
      return std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    } else {
      return false;
    }
  }
  template <class T>
  static constexpr bool KeepsEmptyLateUpdate() {
    if constexpr (requires { &T::LateUpdate; }) {
      return std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    } else {
      return false;
    }
  }
  void Attach(std::unique_ptr<Component> component, bool keepsEmptyUpdate, bool keepsEmptyLateUpdate);
  template <class T>
  void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) return;
    for (T* c : GetComponents<T>()) found.push_back(c);
    for (Transform* child : transform.Children()) child->GetGameObject().CollectInChildren<T>(found, includeInactive);
  }

  // What activation, lookups and destruction read of every object of a board comes first, beside the
  // object's header, and the list of components lies in the engine's blocks next to what it lists: a stage
  // switches thousands of objects on and off, and each one read costs a trip to memory once a board no
  // longer fits the caches.
  ComponentList components;
  bool activeSelf = true;
  bool activeInHierarchy = true;
  bool persistent = false;
  bool hidden = false;
  bool freeing = false;
  int layer = 0;
  static inline uint64_t layerChanges = 0;
  DeactivationWatcher* deactivationWatcher = nullptr;
  size_t deactivationTag = 0;
  // Place in the world's list of objects (see World).
  size_t registrySlot = 0;
  std::string name;
  Transform transform;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject->GetComponent<T>();
}

}  // namespace Kiln
