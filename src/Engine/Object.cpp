#include "Engine/Object.h"

#include "Engine/Component.h"
#include "Engine/GameObject.h"
#include "Engine/World.h"

namespace Kiln {
namespace {
uint64_t nextInstanceId = 1;

// The store behind Object's new and delete and StoreAllocator. Sizes up to LargestKept bytes are rounded up
// to Granule and served from the free list of their size, else cut from the current block; freed memory goes
// on the front of its size's list. Blocks are kept for the life of the thread (a later board reuses them).
// Each thread has its own store (objects belong to the main thread; a test or tool may make some elsewhere).
// Under the address sanitizer every request gets its own allocation, so use after free stays visible.
#if defined(__SANITIZE_ADDRESS__)
#define KILN_OBJECT_STORE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KILN_OBJECT_STORE 0
#endif
#endif
#ifndef KILN_OBJECT_STORE
#define KILN_OBJECT_STORE 1
#endif

constexpr std::size_t Granule = 16;
constexpr std::size_t LargestKept = 1024;
constexpr std::size_t BlockBytes = 64 * 1024;

struct FreeObject {
  FreeObject* next;
};

struct ObjectStore {
  FreeObject* freeLists[LargestKept / Granule + 1] = {};
  char* cursor = nullptr;
  char* end = nullptr;
};

thread_local ObjectStore objectStore;

bool Kept(std::size_t size) { return KILN_OBJECT_STORE != 0 && size > 0 && size <= LargestKept; }

}  // namespace

void* Detail::StoreAllocate(std::size_t size) {
  if (!Kept(size)) return ::operator new(size);
  const std::size_t kind = (size + Granule - 1) / Granule;
  ObjectStore& store = objectStore;
  if (FreeObject* reused = store.freeLists[kind]) {
    store.freeLists[kind] = reused->next;
    return reused;
  }
  const std::size_t bytes = kind * Granule;
  if (static_cast<std::size_t>(store.end - store.cursor) < bytes) {
    // What is left of the old block (less than the largest object) stays unused.
    store.cursor = static_cast<char*>(::operator new(BlockBytes));
    store.end = store.cursor + BlockBytes;
  }
  void* memory = store.cursor;
  store.cursor += bytes;
  return memory;
}

void Detail::StoreFree(void* memory, std::size_t size) noexcept {
  if (memory == nullptr) return;
  if (!Kept(size)) {
    ::operator delete(memory, size);
    return;
  }
  auto* freed = static_cast<FreeObject*>(memory);
  FreeObject*& list = objectStore.freeLists[(size + Granule - 1) / Granule];
  freed->next = list;
  list = freed;
}

void* Object::operator new(std::size_t size) { return Detail::StoreAllocate(size); }

void Object::operator delete(void* memory, std::size_t size) noexcept { Detail::StoreFree(memory, size); }

Object::Object() : instanceId(nextInstanceId++) {}

Object::~Object() {
  if (life) life->alive = false;
}

void Destroy(GameObject* object) {
  if (object != nullptr) World::MarkDestroy(*object);
}

void Destroy(Component* component) {
  if (component != nullptr) World::MarkDestroy(*component);
}

void DestroyImmediate(GameObject* object) {
  if (object != nullptr) World::DestroyNow(object, nullptr);
}

void DestroyImmediate(Component* component) {
  if (component != nullptr) World::DestroyNow(nullptr, component);
}

void DontDestroyOnLoad(GameObject* object) {
  if (object == nullptr) return;
  Transform& root = object->GetTransform().Root();
  GameObject& rootObject = root.GetGameObject();
  // Only the root carries the flag; IsPersistent looks it up, so reparenting behaves as expected.
  rootObject.persistent = true;
}

}  // namespace Kiln
