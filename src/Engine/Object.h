#pragma once
// The base of everything the engine owns and destroys: game objects and components. Pointers to objects are
// plain pointers owned by the engine; code that keeps a pointer across frames (routines, tweens, callbacks)
// keeps an ObjectPtr, which turns empty once the object is gone.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace Kiln {

class GameObject;
class Component;

namespace Detail {

// The engine's store of blocks behind Object's new and delete (see Object.cpp), also for the small lists an
// object keeps of its parts. StoreFree takes the size given to StoreAllocate.
void* StoreAllocate(std::size_t size);
void StoreFree(void* memory, std::size_t size) noexcept;

template <class T>
struct StoreAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t), "the store hands out memory aligned for any plain type");
  using value_type = T;
  StoreAllocator() = default;
  template <class U>
  StoreAllocator(const StoreAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(StoreAllocate(n * sizeof(T))); }
  void deallocate(T* memory, std::size_t n) noexcept { StoreFree(memory, n * sizeof(T)); }
  template <class U>
  bool operator==(const StoreAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace Detail

// Shared between an object and its ObjectPtrs; `alive` turns false when the object is freed.
struct ObjectLife {
  bool alive = true;
};

class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Objects and components live in the engine's own blocks, a free list per size (see Object.cpp): a board
  // makes and frees its pieces by the thousand, and the pieces of one template lie side by side in the order
  // they were made.
  static void* operator new(std::size_t size);
  static void operator delete(void* memory, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
  static void operator delete(void* memory, std::size_t size, std::align_val_t alignment) noexcept {
    ::operator delete(memory, size, alignment);
  }

  // A process-unique id, never reused.
  uint64_t InstanceId() const { return instanceId; }
  // True from the moment Destroy is called (the object still exists until the end of the frame).
  bool IsDestroyPending() const { return destroyPending; }
  // The token ObjectPtr watches, made the first time one is asked for: most objects and components of a
  // board are never watched, and a token each would be one more allocation to make and free per piece.
  const std::shared_ptr<ObjectLife>& Life() const {
    if (!life) life = std::make_shared<ObjectLife>();
    return life;
  }

 protected:
  Object();

 private:
  friend class World;
  uint64_t instanceId;
  mutable std::shared_ptr<ObjectLife> life;
  bool destroyPending = false;
};

// A non-owning pointer to an engine object that reads as empty once the object has been freed (at the end of
// the frame in which it was destroyed).
template <class T>
class ObjectPtr {
 public:
  ObjectPtr() = default;
  ObjectPtr(std::nullptr_t) {}
  ObjectPtr(T* object) : ptr(object) {
    if (object != nullptr) life = object->Life();
  }

  // The object, or nullptr when it is gone or was never set.
  T* Get() const {
    auto token = life.lock();
    return token && token->alive ? ptr : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const ObjectPtr& o) const { return Get() == o.Get(); }

 private:
  T* ptr = nullptr;
  std::weak_ptr<ObjectLife> life;
};

// Destroys a game object (with its children and components) at the end of the current frame. Calling it
// again, or with nullptr, does nothing.
void Destroy(GameObject* object);
// Destroys one component at the end of the current frame.
void Destroy(Component* component);
// Destroys a game object (with its children and components) right now: OnDisable and OnDestroy run and the
// memory is freed before the call returns, so every pointer to it is dangling afterwards (ObjectPtrs read
// empty). For tools and tests; game code uses Destroy. Does nothing with nullptr or an object being freed.
void DestroyImmediate(GameObject* object);
// Destroys one component right now (see the GameObject overload).
void DestroyImmediate(Component* component);
// Keeps the object's root (and so the whole tree) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

}  // namespace Kiln
