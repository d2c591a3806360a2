#pragma once
// The engine's registry of objects and the lifecycle machinery behind GameObject and Component: creation,
// activation, build scopes, Start/Update/LateUpdate passes, deferred destruction and application
// notifications. Engine internal; game code uses GameObject, Component, Prefab and SceneManager.
//
// Why a flat registry: the per-frame passes walk one vector of component pointers in creation order
// (no hierarchy walk, no allocation, no std::function per component); components added during a pass are
// appended and picked up from the next frame; freed ones are removed only at the end of the frame.

#include <cstddef>
#include <string>
#include <vector>

namespace Kiln {

class Component;
class GameObject;
class Transform;

class World {
 public:
  // Creates an object (see GameObject::Create).
  static GameObject* CreateObject(std::string name, Transform* parent);
  // Registers a component just attached to its object and brings its lifecycle up to date.
  static void ComponentAttached(Component& component);
  // Brings a component's Awake/OnEnable/OnDisable state in line with its flags (deferred inside builds).
  static void Sync(Component& component);
  // Recomputes active-in-hierarchy for object and its subtree, notifying components that changed.
  static void RefreshActivation(GameObject& object);
  // Build scopes (see BuildScope).
  static void BeginBuild();
  static void EndBuild();
  static bool IsBuilding();

  // The per-frame passes.
  static void RunStarts();
  static void RunUpdates();
  static void RunLateUpdates();
  // Application notifications to every enabled component on an active object.
  static void NotifyFocus(bool hasFocus);
  static void NotifyPause(bool paused);
  static void NotifyQuit();

  // Deferred destruction.
  static void MarkDestroy(GameObject& object);
  static void MarkDestroy(Component& component);
  // Frees everything marked (and whatever their OnDestroy marks in turn).
  static void FlushDestroys();
  // Frees one object (with its subtree) or one component right now, with the usual callbacks; other marked
  // objects keep waiting for the end of the frame. Safe inside the per-frame passes.
  static void DestroyNow(GameObject* object, Component* component);
  // Destroys and frees every object whose root is not persistent (scene load).
  static void DestroyNonPersistent();
  // Destroys and frees every object.
  static void DestroyAll();

  // Root transforms in order.
  static const std::vector<Transform*>& Roots();
  // A transform joins the end of the top level, leaves it, or moves to index within it.
  static void AddRoot(Transform& transform);
  static void RemoveRoot(Transform& transform);
  static void MoveRoot(Transform& transform, size_t index);
  // All objects in creation order (entries may be nullptr while a pass walks the components).
  static const std::vector<GameObject*>& Objects();
  // Registered components in creation order (entries may be nullptr while a pass walks them).
  static const std::vector<Component*>& Components();
  // Frees the marked roots and single components in one round of callbacks.
  static void FreeMarked(std::vector<GameObject*> roots, std::vector<Component*> single);
  // Frees everything without callbacks left to run and resets counters (tests, shutdown).
  static void ResetStatic();

 private:
  // Squeezes the blanks out of the top-level list and tells each transform its slot.
  static void NumberRoots();
  // Squeezes the blanks out of the object and component lists and tells each entry its slot: always, or only
  // when blanks make up most of a list. Never while a pass walks the component list by index.
  static void SqueezeRegistries(bool always);
};

}  // namespace Kiln
