#pragma once
// The base of every behaviour attached to a GameObject, and its lifecycle.
//
// Lifecycle, in order, each called by the engine on the main thread:
// - Awake: once, the first time the object is active in the hierarchy (even when the component is disabled).
//   For objects made by Instantiate or a scene builder, after the whole build has run.
// - OnEnable: each time the component becomes enabled on an active object (right after Awake the first time).
// - Start: once, before the component's first Update, in the frame it was enabled or the next one.
// - Update: every frame while enabled and active; LateUpdate: every frame after all Updates and routines.
// - OnDisable: each time it stops being enabled and active (disabling, deactivation, destruction).
// - OnDestroy: once when freed at the end of the frame, if Awake was called.
// Application notifications (focus, pause, quit) reach every enabled component on an active object.
// Disabling a component does not stop its routines; deactivating its object or destroying it does.
//
// Ownership: the GameObject owns its components; see GameObject.h.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "Engine/Object.h"
#include "Engine/Routine.h"

namespace Kiln {

class GameObject;
class Transform;
class Collider2D;

class Component : public Object {
 public:
  ~Component() override;

  // The object this component is attached to.
  GameObject& GetGameObject() const { return *gameObject; }
  // The object's transform.
  Transform& GetTransform() const;
  // The component's own enabled flag.
  bool Enabled() const { return enabled; }
  // Enables or disables the component (OnEnable/OnDisable follow when the object is active).
  void SetEnabled(bool value);
  // True when enabled and the object is active in the hierarchy (and not being destroyed).
  bool IsActiveAndEnabled() const;
  // The first component of type T on the same object.
  template <class T>
  T* GetComponent() const;

  // Starts a routine owned by this component: it runs at once up to its first wait, then resumes in the
  // frame's routine phase. Refused (logged, empty handle) when the object is inactive or destroy-pending.
  RoutineHandle StartRoutine(Routine routine);
  // Stops one routine of this component (an empty or finished handle is ignored).
  void StopRoutine(const RoutineHandle& handle);
  // Stops every routine this component owns.
  void StopAllRoutines();

  // Lifecycle hooks; see the header comment. Called by the engine only.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // A component that keeps these two as they are here is not called for them again: a board holds thousands
  // of components and few of them do anything per frame. (An override that calls them explicitly drops out
  // the same way; call nothing here.)
  virtual void Update() { updateIsEmpty = true; }
  virtual void LateUpdate() { lateUpdateIsEmpty = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // The application gained (true) or lost (false) focus.
  virtual void OnApplicationFocus(bool hasFocus) { (void)hasFocus; }
  // The application went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  // The application is quitting; sent before objects are destroyed.
  virtual void OnApplicationQuit() {}
  // A 2D trigger collider attached to this object started or stopped overlapping another collider. Called by
  // the physics layer after its step.
  virtual void OnTriggerEnter2D(Collider2D& other) { (void)other; }
  virtual void OnTriggerExit2D(Collider2D& other) { (void)other; }

 protected:
  Component();

 private:
  friend class World;
  friend class GameObject;
  friend class Routines;
  GameObject* gameObject = nullptr;
  bool enabled = true;
  bool awoken = false;
  bool enableNotified = false;
  bool started = false;
  bool startQueued = false;
  bool freeing = false;
  bool updateIsEmpty = false;
  bool lateUpdateIsEmpty = false;
  // Set once a routine was started with this component as its owner: freeing a board's thousands of
  // components asks each to stop its routines, and the scheduler is searched only for those that had one.
  bool ownsRoutines = false;
  // Place in the world's list of components (see World).
  size_t registrySlot = 0;
};

namespace Detail {

// What dynamic_cast<T*> answered for components of one exact type: the offset from the Component to the T
// inside such an object, or NotA when it has none.
struct ComponentCastEntry {
  static constexpr std::ptrdiff_t NotA = PTRDIFF_MIN;
  const std::type_info* type = nullptr;
  std::ptrdiff_t offset = NotA;
};

}  // namespace Detail

// dynamic_cast<T*>(component), remembered per exact type of component. Asking an object for its components
// is frequent (a board build asks thousands of pooled objects, most of whose components are of another
// type), and a failed dynamic_cast walks the component type's bases comparing type names. The answer depends
// on the component's exact type alone (a component has one Component base), so each thread keeps a small
// table per T, filled on first sight of a type; a type that finds the table full is answered by dynamic_cast.
template <class T>
T* ComponentCast(Component* component) {
  static_assert(std::is_base_of_v<Component, T> || std::is_polymorphic_v<T>, "ComponentCast needs a polymorphic T");
  if constexpr (std::is_base_of_v<T, Component>) {
    return component;
  } else {
    if (component == nullptr) return nullptr;
    constexpr size_t Slots = 64;
    thread_local Detail::ComponentCastEntry table[Slots];
    const std::type_info* type = &typeid(*component);
    const size_t home = (reinterpret_cast<uintptr_t>(type) >> 4) % Slots;
    for (size_t probe = 0; probe < Slots; ++probe) {
      Detail::ComponentCastEntry& entry = table[(home + probe) % Slots];
      if (entry.type == type) {
        if (entry.offset == Detail::ComponentCastEntry::NotA) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(component) + entry.offset);
      }
      if (entry.type == nullptr) {
        T* cast = dynamic_cast<T*>(component);
        entry.type = type;
        entry.offset = cast == nullptr ? Detail::ComponentCastEntry::NotA
                                       : reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(component);
        return cast;
      }
    }
    return dynamic_cast<T*>(component);
  }
}

}  // namespace Kiln

// GameObject.h defines Component::GetComponent once both classes are complete.
#include "Engine/GameObject.h"
