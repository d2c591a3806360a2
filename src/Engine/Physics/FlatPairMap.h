#pragma once
// A small open-addressing hash map from an unordered pair of 32-bit ids to a 32-bit count, used by the
// physics layer for its ignore set (is this pair of colliders ignored?) and for trigger overlap counts
// (how many piece pairs of two colliders touch). Lookups are O(1) and allocation-free; the table grows by
// doubling and never shrinks. Iteration order is never used for results, so results stay deterministic.
//
// Not thread-safe; the physics layer uses it on the main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kiln {

class FlatPairMap {
 public:
  // The key of the unordered pair (a, b): the same for (b, a).
  static uint64_t Key(uint32_t a, uint32_t b) {
    return a < b ? (static_cast<uint64_t>(a) << 32) | b : (static_cast<uint64_t>(b) << 32) | a;
  }

  // Number of pairs stored.
  size_t Size() const { return count; }
  // True when no pair is stored.
  bool Empty() const { return count == 0; }
  // The stored value of the pair, or nullptr when the pair is absent. The pointer is valid until the next
  // insertion or removal.
  int32_t* Find(uint64_t key);
  // True when the pair is stored.
  bool Contains(uint64_t key) const;
  // The value of the pair, inserting it with 0 when absent.
  int32_t& At(uint64_t key);
  // Removes the pair; returns false when it was absent.
  bool Erase(uint64_t key);
  // Removes every pair.
  void Clear();

 private:
  struct Slot {
    uint64_t key = 0;
    int32_t value = 0;
    bool used = false;
  };
  size_t IndexOf(uint64_t key) const;
  void Grow();

  std::vector<Slot> slots;
  size_t count = 0;
};

}  // namespace Kiln
