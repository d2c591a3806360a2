#pragma once
// A list of callbacks raised together, each removable by the id it got when added. Raising works on a copy,
// so a callback may add or remove callbacks (changes apply from the next raise). Main thread only.

#include <functional>
#include <utility>
#include <vector>

namespace Brindle {

template <class... Args>
class CallbackList {
 public:
  // Adds a callback; returns its id.
  int Add(std::function<void(Args...)> callback) {
    entries.emplace_back(nextId, std::move(callback));
    return nextId++;
  }
  // Removes the callback with that id (unknown ids are ignored).
  void Remove(int id) {
    std::erase_if(entries, [id](const auto& e) { return e.first == id; });
  }
  // Calls every callback in the order added.
  void Raise(Args... args) const {
    const auto current = entries;
    for (const auto& [id, callback] : current) callback(args...);
  }
  // Removes every callback.
  void Clear() { entries.clear(); }
  // Number of callbacks.
  size_t Count() const { return entries.size(); }

 private:
  int nextId = 1;
  std::vector<std::pair<int, std::function<void(Args...)>>> entries;
};

// The game's multicast callbacks with one argument: a bool (a hole's occupied state, a power-up's selection)
// and an int (a level picked on the map).
using SimpleBoolCallback = CallbackList<bool>;
using SimpleIntCallback = CallbackList<int>;

}  // namespace Brindle
