#pragma once
// A multicast list whose whole value is replaced on every change with a compare-and-swap loop, so handlers
// may be added and removed from any thread without a lock held by the caller, and a reader iterates an
// immutable copy while others change the list. Handlers must be equality-comparable (same target and method).

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace OrvaneSDK {

template <class Handler>
class HandlerList {
 public:
  using Items = std::vector<Handler>;

  // Appends handler; the same handler may be added more than once.
  void Add(const Handler& handler) {
    Replace([&](Items& items) {
      items.push_back(handler);
      return true;
    });
  }

  // Removes the first handler equal to handler; false when there was none.
  bool Remove(const Handler& handler) {
    return Replace([&](Items& items) {
      auto found = std::find(items.begin(), items.end(), handler);
      if (found == items.end()) return false;
      items.erase(found);
      return true;
    });
  }

  // Removes every handler.
  void Clear() {
    Replace([](Items& items) {
      items.clear();
      return true;
    });
  }

  // The current handlers, in order of registration; the copy never changes.
  std::shared_ptr<const Items> Snapshot() const {
    std::shared_ptr<const Items> current = std::atomic_load(&items);
    return current ? current : std::make_shared<const Items>();
  }

  // True when no handler is registered.
  bool Empty() const {
    std::shared_ptr<const Items> current = std::atomic_load(&items);
    return !current || current->empty();
  }

 private:
  // Applies change to a copy of the current list and publishes it unless another thread published first, in
  // which case the change is applied again to the newer list. A change that returns false publishes nothing.
  template <class Change>
  bool Replace(Change change) {
    std::shared_ptr<const Items> current = std::atomic_load(&items);
    for (;;) {
      auto next = current ? std::make_shared<Items>(*current) : std::make_shared<Items>();
      if (!change(*next)) return false;
      std::shared_ptr<const Items> published = std::move(next);
      if (std::atomic_compare_exchange_weak(&items, &current, published)) return true;
    }
  }

  std::shared_ptr<const Items> items;
};

}  // namespace OrvaneSDK
