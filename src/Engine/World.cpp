#include "Engine/World.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

#include "Engine/Component.h"
#include "Engine/GameObject.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/Routine.h"
#include "Engine/Transform.h"
#include "Engine/StaticReset.h"

namespace Kiln {
namespace {

// Vectors lent to nested calls of one function (callbacks may call it again), each handed back with its room.
template <class T>
struct ScratchLists {
  std::vector<std::vector<T>> lists;
  size_t depth = 0;
};

// One list of pool for the lifetime of this value, empty when lent.
template <class T>
class Scratch {
 public:
  explicit Scratch(ScratchLists<T>& from) : pool(from), slot(from.depth++) {
    if (pool.lists.size() <= slot) pool.lists.resize(slot + 1);
    list.swap(pool.lists[slot]);
    list.clear();
  }
  ~Scratch() {
    list.clear();
    pool.lists[slot].swap(list);
    pool.depth = slot;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::vector<T> list;

 private:
  ScratchLists<T>& pool;
  size_t slot;
};

struct WorldState {
  // Every object and every component in creation order. One that is freed leaves a blank (each knows its
  // slot), squeezed out when the list is read or when blanks make up most of it: a stage's teardown frees
  // thousands at once, and finding them by a pass over every entry reads each survivor's memory again.
  std::vector<GameObject*> objects;
  size_t objectBlanks = 0;
  // The top-level transforms in order. One that leaves the top level leaves a blank (each knows its slot),
  // squeezed out when the list is read or when blanks make up most of it: every pooled object sits at the top
  // level, and a board's pieces go in and out of it by the thousand.
  std::vector<Transform*> roots;
  size_t rootBlanks = 0;
  std::vector<Component*> components;
  size_t componentBlanks = 0;
  // The components whose Update (LateUpdate) may do something, in creation order: the per-frame passes walk
  // these, and one found keeping the empty base body drops out (blanked, squeezed out after the pass). A board
  // holds thousands of components and few of them do anything per frame.
  std::vector<Component*> updaters;
  std::vector<Component*> lateUpdaters;
  std::vector<Component*> startQueue;
  std::vector<GameObject*> destroyObjects;
  std::vector<Component*> destroyComponents;
  std::vector<Component*> deferredSync;
  std::vector<Component*> scratch;
  // Lists of objects whose activity changed, one per nested RefreshActivation, kept for reuse.
  std::vector<std::vector<GameObject*>> activationLists;
  size_t activationDepth = 0;
  // The working lists of FreeMarked, one set per nested call, kept with their room: a stage's teardown frees
  // thousands of objects at once, and lists that size made and freed each time cost the allocator more than
  // the pointers they hold.
  ScratchLists<GameObject*> freeObjectLists;
  ScratchLists<Component*> freeComponentLists;
  // FreeMarked's mark per slot of objects (no callback runs while it is in use).
  std::vector<uint64_t> freeSlotBits;
  int buildDepth = 0;
  int passDepth = 0;  // > 0 while a per-frame pass walks `components`, `updaters` or `lateUpdaters`
  // Components freed during a pass left blanks in updaters and lateUpdaters.
  bool passBlanks = false;
  bool anyFreed = false;
};

// Built on the first call, so code running during static initialisation can use it whatever order
// the source files initialise in.
WorldState& S() {
  static WorldState state;
  return state;
}

// Runs a lifecycle callback; an exception from game code is logged and does not break the frame.
template <class Fn>
void Guarded(Component& component, const char* what, Fn&& fn) {
  try {
    // Callers flip their state flag before getting here, so a one-time callback that throws counts
    // as delivered: a component whose Awake failed stays awoken and still goes on to OnEnable.
    fn();
  } catch (const std::exception& e) {
    Log::Error(std::string("[Kiln] ") + what + " of a component on \"" + component.GetGameObject().Name() +
               "\" failed: " + DescribeError(e));
  } catch (...) {
    Log::Error(std::string("[Kiln] ") + what + " of a component on \"" + component.GetGameObject().Name() +
               "\" failed: unknown error");
  }
}

// Marks a pass over the component list: an immediate destroy inside it blanks entries instead of erasing
// them, so the pass's indices stay valid.
struct PassScope {
  // A count, not a flag, so that the end of a nested pass does not allow erasing while the outer
  // one is still walking.
  explicit PassScope(WorldState& state) : s(state) { ++s.passDepth; }
  ~PassScope() { --s.passDepth; }
  WorldState& s;
};

// Depth first, parents before their children; FreeMarked therefore runs a parent's callbacks ahead
// of those of its children.
void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
  out.push_back(&root);
  for (size_t i = 0; i < root.GetTransform().ChildCount(); ++i) {
    CollectSubtree(root.GetTransform().GetChild(i)->GetGameObject(), out);
  }
}

}  // namespace

GameObject* World::CreateObject(std::string name, Transform* parent) {
  auto* object = new GameObject(std::move(name));
  WorldState& s = S();
  object->registrySlot = s.objects.size();
  s.objects.push_back(object);
  Transform& t = object->GetTransform();
  if (parent != nullptr) {
    t.parent = parent;
    parent->children.push_back(&t);
    object->activeInHierarchy = parent->GetGameObject().ActiveInHierarchy();
    t.Invalidate();
  } else {
    AddRoot(t);
  }
  return object;
}

void World::ComponentAttached(Component& component) {
  WorldState& s = S();
  component.registrySlot = s.components.size();
  s.components.push_back(&component);
  if (!component.updateIsEmpty) s.updaters.push_back(&component);
  if (!component.lateUpdateIsEmpty) s.lateUpdaters.push_back(&component);
  Sync(component);
}

void World::Sync(Component& c) {
  WorldState& s = S();
  // Checked before anything else, so a half-built object gets no callbacks. Flags may change
  // freely during the build, since only their values at replay count.
  if (s.buildDepth > 0) {
    s.deferredSync.push_back(&c);
    return;
  }
  if (c.freeing) return;
  GameObject& object = *c.gameObject;
  // Awake depends on the object being active, not on the component being enabled: a disabled
  // component on an active object gets Awake, but neither OnEnable nor Start.
  if (object.ActiveInHierarchy() && !c.awoken) {
    c.awoken = true;
    Guarded(c, "Awake", [&] { c.Awake(); });
  }
  // Read after Awake, because Awake may disable the component, deactivate its object or destroy
  // it, and OnEnable must then not follow.
  bool wanted = c.enabled && object.ActiveInHierarchy() && !c.freeing;
  if (wanted && !c.enableNotified) {
    // Set before the callback, so an OnEnable that disables its own component re-enters Sync,
    // finds the flag on and gets its OnDisable.
    c.enableNotified = true;
    // Start runs once in a lifetime, so re-enabling a started component queues nothing.
    // startQueued stops a second entry when a component is switched off and on before RunStarts
    // reaches it.
    if (!c.started && !c.startQueued) {
      c.startQueued = true;
      s.startQueue.push_back(&c);
    }
    Guarded(c, "OnEnable", [&] { c.OnEnable(); });
  } else if (!wanted && c.enableNotified) {
    c.enableNotified = false;
    Guarded(c, "OnDisable", [&] { c.OnDisable(); });
  }
}

void World::RefreshActivation(GameObject& object) {
  // First settle the flags of the whole subtree, so every callback sees the final state; then notify.
  // Callbacks may activate other objects: each nesting level has its own list, reused from call to call
  // (a stage build activates thousands of objects).
  WorldState& s = S();
  if (s.activationLists.size() <= s.activationDepth) s.activationLists.resize(s.activationDepth + 1);
  std::vector<GameObject*> changed;
  changed.swap(s.activationLists[s.activationDepth]);
  changed.clear();
  struct Level {
    WorldState& s;
    std::vector<GameObject*>& changed;
    size_t depth;
    ~Level() {
      s.activationDepth = depth;
      if (depth < s.activationLists.size()) s.activationLists[depth].swap(changed);
    }
  } level{s, changed, s.activationDepth};
  ++s.activationDepth;
  struct Walker {
    static void Walk(GameObject& o, bool parentActive, std::vector<GameObject*>& changed) {
      bool now = parentActive && o.activeSelf;
      if (now != o.activeInHierarchy) {
        o.activeInHierarchy = now;
        changed.push_back(&o);
      }
      for (Transform* child : o.GetTransform().Children()) Walk(child->GetGameObject(), now, changed);
    }
  };
  Transform* parent = object.GetTransform().Parent();
  Walker::Walk(object, parent == nullptr || parent->GetGameObject().ActiveInHierarchy(), changed);
  for (GameObject* o : changed) {
    if (!o->activeInHierarchy) {
      // Only a component that ever owned a routine can have one to stop (most of a board never did).
      for (const auto& c : o->components) {
        if (c->ownsRoutines) Routines::StopAll(c.get());
      }
    }
    // Index loop: a callback may add components to this object.
    for (size_t i = 0; i < o->components.size(); ++i) Sync(*o->components[i]);
  }
}

void World::BeginBuild() { ++S().buildDepth; }

void World::EndBuild() {
  WorldState& s = S();
  assert(s.buildDepth > 0 && "EndBuild without BeginBuild");
  if (--s.buildDepth > 0) return;
  std::vector<Component*> pending;
  pending.swap(s.deferredSync);
  for (Component* c : pending) Sync(*c);
  // The list's room is kept for the next build (a board opens one build per piece it places).
  pending.clear();
  if (s.deferredSync.empty()) s.deferredSync.swap(pending);
}

bool World::IsBuilding() { return S().buildDepth > 0; }

void World::RunStarts() {
  WorldState& s = S();
  // Repeats until the queue stays empty, so a component enabled by another's Start gets its own
  // Start in the same call.
  while (!s.startQueue.empty()) {
    s.scratch.clear();
    s.scratch.swap(s.startQueue);
    for (size_t i = 0; i < s.scratch.size(); ++i) {
      Component* c = s.scratch[i];
      if (c == nullptr) continue;
      // Cleared even when the entry is skipped below. A component disabled before its Start can
      // then be queued again by Sync the next time it is enabled.
      c->startQueued = false;
      if (c->started || !c->enableNotified || c->freeing || c->IsDestroyPending()) continue;
      c->started = true;
      Guarded(*c, "Start", [&] { c->Start(); });
    }
  }
}

namespace {

// One per-frame pass over list (updaters or lateUpdaters). A component whose last call reached the empty base
// body (isEmpty) is blanked on its next visit, and the blanks are squeezed out after the outermost pass; a
// component freed during the pass was blanked by FreeMarked. ready: enabled, started and not being destroyed.
template <class IsEmpty, class Ready, class Call>
void RunFramePass(WorldState& s, std::vector<Component*>& list, const char* what, IsEmpty isEmpty, Ready ready,
                  Call call) {
  bool blanked = false;
  {
    PassScope pass(s);
    for (size_t i = 0, n = list.size(); i < n; ++i) {
      Component* c = list[i];
      if (c == nullptr) continue;
      if (isEmpty(*c)) {
        list[i] = nullptr;
        blanked = true;
        continue;
      }
      if (!ready(*c)) continue;
      Guarded(*c, what, [&] { call(*c); });
    }
  }
  if (blanked && s.passDepth == 0) std::erase(list, nullptr);
}

}  // namespace

void World::RunUpdates() {
  WorldState& s = S();
  RunFramePass(
      s, s.updaters, "Update", [](const Component& c) { return c.updateIsEmpty; },
      [](const Component& c) { return c.enableNotified && c.started && !c.IsDestroyPending(); },
      [](Component& c) { c.Update(); });
}

void World::RunLateUpdates() {
  WorldState& s = S();
  RunFramePass(
      s, s.lateUpdaters, "LateUpdate", [](const Component& c) { return c.lateUpdateIsEmpty; },
      [](const Component& c) { return c.enableNotified && c.started && !c.IsDestroyPending(); },
      [](Component& c) { c.LateUpdate(); });
}

void World::NotifyFocus(bool hasFocus) {
  WorldState& s = S();
  PassScope pass(s);
  for (size_t i = 0, n = s.components.size(); i < n; ++i) {
    Component* c = s.components[i];
    if (c == nullptr || !c->enableNotified || c->IsDestroyPending()) continue;
    Guarded(*c, "OnApplicationFocus", [&] { c->OnApplicationFocus(hasFocus); });
  }
}

void World::NotifyPause(bool paused) {
  WorldState& s = S();
  PassScope pass(s);
  for (size_t i = 0, n = s.components.size(); i < n; ++i) {
    Component* c = s.components[i];
    if (c == nullptr || !c->enableNotified || c->IsDestroyPending()) continue;
    Guarded(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
  }
}

void World::NotifyQuit() {
  WorldState& s = S();
  PassScope pass(s);
  for (size_t i = 0, n = s.components.size(); i < n; ++i) {
    Component* c = s.components[i];
    if (c == nullptr || !c->enableNotified || c->IsDestroyPending()) continue;
    Guarded(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  }
}

void World::MarkDestroy(GameObject& object) {
  if (object.destroyPending) return;
  struct Marker {
    static void Mark(GameObject& o) {
      o.destroyPending = true;
      for (const auto& c : o.components) c->destroyPending = true;
      for (Transform* child : o.GetTransform().Children()) Mark(child->GetGameObject());
    }
  };
  Marker::Mark(object);
  S().destroyObjects.push_back(&object);
}

void World::MarkDestroy(Component& component) {
  if (component.destroyPending) return;
  component.destroyPending = true;
  S().destroyComponents.push_back(&component);
}

void World::FreeMarked(std::vector<GameObject*> roots, std::vector<Component*> single) {
  WorldState& s = S();

  // Callbacks first, while everything is still alive: OnDisable, routines stopped, then OnDestroy.
  Scratch<GameObject*> doomedList(s.freeObjectLists);
  std::vector<GameObject*>& doomed = doomedList.list;
  for (GameObject* root : roots) {
    if (!root->freeing) CollectSubtree(*root, doomed);
  }
  Scratch<Component*> doomedComponentList(s.freeComponentLists);
  std::vector<Component*>& doomedComponents = doomedComponentList.list;
  for (GameObject* o : doomed) {
    if (o->freeing) continue;
    o->freeing = true;
    for (const auto& c : o->components) doomedComponents.push_back(c.get());
  }
  for (Component* c : single) {
    if (!c->freeing && !c->gameObject->freeing) doomedComponents.push_back(c);
  }
  for (Component* c : doomedComponents) {
    if (c->ownsRoutines) Routines::StopAll(c);
    if (c->enableNotified) {
      c->enableNotified = false;
      Guarded(*c, "OnDisable", [&] { c->OnDisable(); });
    }
  }
  for (Component* c : doomedComponents) {
    c->freeing = true;
    if (c->ownsRoutines) Routines::StopAll(c);  // OnDisable may have started one
    if (c->awoken) Guarded(*c, "OnDestroy", [&] { c->OnDestroy(); });
  }

  // Whatever the callbacks attached to the doomed trees (children, components) goes with them.
  const std::vector<GameObject*>& doomedTrees = doomed;
  Scratch<GameObject*> finalTreeList(s.freeObjectLists);
  std::vector<GameObject*>& finalTrees = finalTreeList.list;
  for (GameObject* root : roots) {
    if (root->freeing) CollectSubtree(*root, finalTrees);
  }
  for (GameObject* o : finalTrees) {
    o->freeing = true;
    for (const auto& c : o->components) {
      if (!c->freeing && c->ownsRoutines) Routines::StopAll(c.get());
      c->freeing = true;
    }
  }

  // Unregister, then free: every object of the doomed and final trees (one moved out of its tree by a
  // callback goes all the same) with all its components, and the single components.
  Scratch<GameObject*> toDeleteList(s.freeObjectLists);
  std::vector<GameObject*>& toDelete = toDeleteList.list;
  auto unlistComponent = [&s](Component& c) {
    c.freeing = true;
    if (c.registrySlot < s.components.size() && s.components[c.registrySlot] == &c) {
      s.components[c.registrySlot] = nullptr;
      ++s.componentBlanks;
    }
  };
  // Objects are freed in creation order, as they are listed: their slots are marked first, then read in order.
  std::vector<uint64_t>& marked = s.freeSlotBits;
  marked.assign((s.objects.size() + 63) / 64, 0);
  for (const std::vector<GameObject*>* trees : {&doomedTrees, static_cast<const std::vector<GameObject*>*>(&finalTrees)}) {
    for (GameObject* o : *trees) {
      const size_t slot = o->registrySlot;
      if (slot >= s.objects.size() || s.objects[slot] != o) continue;
      uint64_t& word = marked[slot / 64];
      const uint64_t bit = uint64_t{1} << (slot % 64);
      if ((word & bit) != 0) continue;
      word |= bit;
      for (const auto& c : o->components) unlistComponent(*c);
    }
  }
  for (size_t w = 0; w < marked.size(); ++w) {
    for (uint64_t word = marked[w]; word != 0; word &= word - 1) {
      const size_t slot = w * 64 + static_cast<size_t>(std::countr_zero(word));
      toDelete.push_back(s.objects[slot]);
      s.objects[slot] = nullptr;
      ++s.objectBlanks;
    }
  }
  for (Component* c : single) {
    if (!c->gameObject->freeing) unlistComponent(*c);
  }
  auto isFreeing = [](Component* c) { return c != nullptr && c->freeing; };
  for (std::vector<Component*>* list : {&s.updaters, &s.lateUpdaters}) {
    if (s.passDepth > 0) {
      std::replace_if(list->begin(), list->end(), isFreeing, nullptr);
      s.passBlanks = true;
    } else {
      std::erase_if(*list, isFreeing);
    }
  }
  // A start pass may be walking its swapped-out queue.
  std::replace_if(s.scratch.begin(), s.scratch.end(), isFreeing, nullptr);
  std::erase_if(s.startQueue, isFreeing);
  std::erase_if(s.deferredSync, isFreeing);
  for (Component* c : single) {
    if (c->gameObject->freeing) continue;
    auto& list = c->gameObject->components;
    std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
  // The roots may have been moved under surviving parents by a callback; each leaves wherever it is. Those
  // at the top of the scene leave its list in one pass (a pool's teardown frees hundreds at once).
  for (GameObject* root : roots) {
    if (!root->freeing) continue;
    Transform& t = root->GetTransform();
    if (t.parent == nullptr) continue;
    std::erase(t.parent->children, &t);
    t.parent = nullptr;
  }
  // Every freeing object is deleted below, so none may stay listed.
  for (GameObject* o : toDelete) {
    Transform& t = o->GetTransform();
    if (t.parent == nullptr && t.rootSlot < s.roots.size() && s.roots[t.rootSlot] == &t) RemoveRoot(t);
  }
  SqueezeRegistries(false);
  for (GameObject* o : toDelete) {
    // Children in the doomed set are deleted by this loop too; clear links so no destructor walks them.
    o->GetTransform().children.clear();
  }
  for (GameObject* o : toDelete) delete o;
}

void World::FlushDestroys() {
  WorldState& s = S();
  while (!s.destroyObjects.empty() || !s.destroyComponents.empty()) {
    std::vector<GameObject*> roots;
    roots.swap(s.destroyObjects);
    std::vector<Component*> single;
    single.swap(s.destroyComponents);
    FreeMarked(std::move(roots), std::move(single));
  }
  if (s.passDepth == 0 && s.passBlanks) {
    std::erase(s.updaters, nullptr);
    std::erase(s.lateUpdaters, nullptr);
    s.passBlanks = false;
  }
}

void World::DestroyNow(GameObject* object, Component* component) {
  if ((object != nullptr && object->freeing) || (component != nullptr && component->freeing)) return;
  WorldState& s = S();
  // Only this target is freed now; whatever was already marked keeps waiting for the end of the frame, and
  // whatever its callbacks mark joins that wait.
  std::vector<GameObject*> waitingObjects;
  waitingObjects.swap(s.destroyObjects);
  std::vector<Component*> waitingComponents;
  waitingComponents.swap(s.destroyComponents);
  if (object != nullptr) {
    // An object already marked for the end of the frame is freed now all the same.
    std::erase(waitingObjects, object);
    // Without clearing the flag, MarkDestroy would return early and nothing would be queued for
    // freeing.
    object->destroyPending = false;
    MarkDestroy(*object);
  } else if (component != nullptr) {
    std::erase(waitingComponents, component);
    component->destroyPending = false;
    MarkDestroy(*component);
  }
  std::vector<GameObject*> roots;
  roots.swap(s.destroyObjects);
  std::vector<Component*> single;
  single.swap(s.destroyComponents);
  FreeMarked(std::move(roots), std::move(single));
  // Example: A is waiting, B is destroyed now and B's OnDestroy marks C. The queue afterwards
  // holds A, then C.
  waitingObjects.insert(waitingObjects.end(), s.destroyObjects.begin(), s.destroyObjects.end());
  waitingComponents.insert(waitingComponents.end(), s.destroyComponents.begin(), s.destroyComponents.end());
  s.destroyObjects = std::move(waitingObjects);
  s.destroyComponents = std::move(waitingComponents);
}

void World::DestroyNonPersistent() {
  std::vector<Transform*> roots = Roots();
  for (Transform* t : roots) {
    GameObject& o = t->GetGameObject();
    if (!o.persistent) MarkDestroy(o);
  }
  FlushDestroys();
}

void World::DestroyAll() {
  // OnDestroy may create objects; bound the rounds so a misbehaving callback cannot loop forever.
  for (int round = 0; round < 8 && !Roots().empty(); ++round) {
    std::vector<Transform*> roots = Roots();
    for (Transform* t : roots) MarkDestroy(t->GetGameObject());
    FlushDestroys();
  }
}

const std::vector<Transform*>& World::Roots() {
  WorldState& s = S();
  if (s.rootBlanks > 0) NumberRoots();
  return s.roots;
}

void World::NumberRoots() {
  WorldState& s = S();
  std::erase(s.roots, nullptr);
  s.rootBlanks = 0;
  for (size_t i = 0; i < s.roots.size(); ++i) s.roots[i]->rootSlot = i;
}

void World::SqueezeRegistries(bool always) {
  WorldState& s = S();
  if (s.passDepth > 0) return;
  auto due = [always](size_t blanks, size_t size) { return blanks > 0 && (always || (blanks > 64 && blanks * 2 > size)); };
  if (due(s.objectBlanks, s.objects.size())) {
    std::erase(s.objects, nullptr);
    for (size_t i = 0; i < s.objects.size(); ++i) s.objects[i]->registrySlot = i;
    s.objectBlanks = 0;
  }
  if (due(s.componentBlanks, s.components.size())) {
    std::erase(s.components, nullptr);
    for (size_t i = 0; i < s.components.size(); ++i) s.components[i]->registrySlot = i;
    s.componentBlanks = 0;
  }
}

void World::AddRoot(Transform& transform) {
  WorldState& s = S();
  transform.rootSlot = s.roots.size();
  s.roots.push_back(&transform);
}

void World::RemoveRoot(Transform& transform) {
  WorldState& s = S();
  assert(transform.rootSlot < s.roots.size() && s.roots[transform.rootSlot] == &transform);
  s.roots[transform.rootSlot] = nullptr;
  if (++s.rootBlanks > 64 && s.rootBlanks * 2 > s.roots.size()) NumberRoots();
}

void World::MoveRoot(Transform& transform, size_t index) {
  WorldState& s = S();
  NumberRoots();
  s.roots.erase(s.roots.begin() + static_cast<std::ptrdiff_t>(transform.rootSlot));
  index = std::min(index, s.roots.size());
  s.roots.insert(s.roots.begin() + static_cast<std::ptrdiff_t>(index), &transform);
  NumberRoots();
}
const std::vector<GameObject*>& World::Objects() {
  WorldState& s = S();
  SqueezeRegistries(true);
  return s.objects;
}
const std::vector<Component*>& World::Components() {
  WorldState& s = S();
  SqueezeRegistries(true);
  return s.components;
}

void World::ResetStatic() {
  WorldState& s = S();
  s.buildDepth = 0;
  s.deferredSync.clear();
  DestroyAll();
  // Anything left (objects made by OnDestroy in the last round) is freed without callbacks.
  std::erase(s.objects, nullptr);
  for (GameObject* o : s.objects) {
    o->freeing = true;
    o->GetTransform().children.clear();
    for (const auto& c : o->components) c->freeing = true;
  }
  for (GameObject* o : s.objects) delete o;
  s = WorldState{};
}

KILN_STATIC_RESET("World", ResetScope::Engine, &World::ResetStatic,
                  [] { return ResetStateText(S().objects.size() - S().objectBlanks, S().roots.size() - S().rootBlanks, S().components.size() - S().componentBlanks, S().startQueue.size()); }, 0)

}  // namespace Kiln
