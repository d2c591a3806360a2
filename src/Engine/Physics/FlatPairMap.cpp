#include "Engine/Physics/FlatPairMap.h"

namespace Kiln {
namespace {

// Mixes the 64-bit key so that ids which differ only in a few low bits spread over the table.
uint64_t Mix(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

}  // namespace

size_t FlatPairMap::IndexOf(uint64_t key) const {
  size_t mask = slots.size() - 1;
  size_t i = static_cast<size_t>(Mix(key)) & mask;
  while (slots[i].used && slots[i].key != key) i = (i + 1) & mask;
  return i;
}

int32_t* FlatPairMap::Find(uint64_t key) {
  if (count == 0) return nullptr;
  Slot& s = slots[IndexOf(key)];
  return s.used ? &s.value : nullptr;
}

bool FlatPairMap::Contains(uint64_t key) const {
  if (count == 0) return false;
  return slots[IndexOf(key)].used;
}

int32_t& FlatPairMap::At(uint64_t key) {
  if ((count + 1) * 2 > slots.size()) Grow();
  Slot& s = slots[IndexOf(key)];
  if (!s.used) {
    s.used = true;
    s.key = key;
    s.value = 0;
    ++count;
  }
  return s.value;
}

bool FlatPairMap::Erase(uint64_t key) {
  if (count == 0) return false;
  size_t mask = slots.size() - 1;
  size_t i = IndexOf(key);
  if (!slots[i].used) return false;
  // Backward-shift deletion: move later entries of the probe run into the hole so lookups never need
  // tombstones.
  size_t hole = i;
  for (size_t j = (i + 1) & mask; slots[j].used; j = (j + 1) & mask) {
    size_t home = static_cast<size_t>(Mix(slots[j].key)) & mask;
    bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (between) continue;
    slots[hole] = slots[j];
    hole = j;
  }
  slots[hole] = Slot{};
  --count;
  return true;
}

void FlatPairMap::Clear() {
  for (Slot& s : slots) s = Slot{};
  count = 0;
}

void FlatPairMap::Grow() {
  std::vector<Slot> old;
  old.swap(slots);
  slots.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  count = 0;
  for (const Slot& s : old) {
    if (s.used) At(s.key) = s.value;
  }
}

}  // namespace Kiln
