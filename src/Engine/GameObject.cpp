#include "Engine/GameObject.h"

#include <cassert>

#include "Engine/World.h"

namespace Kiln {

GameObject::GameObject(std::string objectName) : name(std::move(objectName)), transform(*this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return World::CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view name) {
  for (GameObject* o : World::Objects()) {
    if (o != nullptr && !o->freeing && !o->IsDestroyPending() && o->activeInHierarchy && o->name == name) return o;
  }
  return nullptr;
}

GameObject* GameObject::FindIncludingInactive(std::string_view name) {
  for (GameObject* o : World::Objects()) {
    if (o != nullptr && !o->freeing && !o->IsDestroyPending() && o->name == name) return o;
  }
  return nullptr;
}

void GameObject::SetActive(bool value) {
  if (activeSelf == value) return;
  activeSelf = value;
  World::RefreshActivation(*this);
  // Runs after the refresh and reads the watcher only then. An ancestor's deactivation does not
  // come through here, since this object's own flag is unchanged.
  if (!value && deactivationWatcher != nullptr) deactivationWatcher->ObjectDeactivated(deactivationTag);
}

bool GameObject::IsPersistent() const {
  const Transform* t = &transform;
  while (t->Parent() != nullptr) t = t->Parent();
  // Only the root's flag counts, so reparenting an object can change the answer.
  return t->GetGameObject().persistent;
}

void GameObject::SetLayer(int value) {
  assert(value >= 0 && value < 32 && "layers are 0..31");
  const int clamped = value < 0 ? 0 : (value > 31 ? 31 : value);
  if (clamped != layer) ++layerChanges;
  layer = clamped;
}

void GameObject::Attach(std::unique_ptr<Component> component, bool keepsEmptyUpdate, bool keepsEmptyLateUpdate) {
  Component& c = *component;
  c.gameObject = this;
  c.updateIsEmpty = keepsEmptyUpdate;
  c.lateUpdateIsEmpty = keepsEmptyLateUpdate;
  components.push_back(std::move(component));
  World::ComponentAttached(c);
}

std::vector<GameObject*> GameObject::RootObjects(bool includeHidden) {
  std::vector<GameObject*> found;
  for (Transform* t : World::Roots()) {
    GameObject& o = t->GetGameObject();
    if (o.freeing || (o.hidden && !includeHidden)) continue;
    found.push_back(&o);
  }
  return found;
}

const std::vector<Component*>& GameObject::RegisteredComponents() { return World::Components(); }

}  // namespace Kiln
