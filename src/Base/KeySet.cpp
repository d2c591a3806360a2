/*
 * Stores keys as offset and length entries over one shared text and finds them by linear probing
 * in a hash table of entry numbers. Lookups, inserts and the line loader all go through Probe,
 * which relies on Rehash having kept at least half the slots free. Entries are only ever appended;
 * erase builds a new set instead of leaving holes.
 */
#include "Base/KeySet.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace Velmora::Sdk {

KeySet::KeySet(std::initializer_list<std::string_view> keys) {
  size_t bytes = 0;
  for (std::string_view key : keys) bytes += key.size();
  reserve(keys.size(), bytes);
  for (std::string_view key : keys) insert(key);
}

size_t KeySet::HashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

bool KeySet::Probe(std::string_view key, size_t& slot) const {
  const size_t mask = slots.size() - 1;
  // The mask replaces a modulo because the size is a power of two: with 16 slots, hash 35 starts
  // at slot 3, and slot 15 wraps to 0. A free slot ends the loop.
  for (slot = HashOf(key) & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
    const Entry& entry = entries[slots[slot] - 1];
    if (entry.length == key.size() && std::memcmp(text.data() + entry.offset, key.data(), key.size()) == 0) {
      return true;
    }
  }
  return false;
}

uint32_t KeySet::Find(std::string_view key) const {
  size_t slot = 0;
  // An unbuilt table has no slots, so Probe's mask would wrap around and index out of range.
  if (slots.empty() || !Probe(key, slot)) return NoEntry;
  return slots[slot] - 1;
}

// Compares no keys, since entries are already distinct.
void KeySet::Index(uint32_t index) {
  const size_t mask = slots.size() - 1;
  size_t slot = HashOf(KeyAt(index)) & mask;
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = index + 1;
}

bool KeySet::Add(uint32_t offset, uint32_t length) {
  if ((entries.size() + 1) * 2 > slots.size()) Rehash(std::max<size_t>(8, entries.size() * 2));
  size_t slot = 0;
  if (Probe(std::string_view(text.data() + offset, length), slot)) return false;
  entries.push_back({offset, length});
  slots[slot] = static_cast<uint32_t>(entries.size());
  return true;
}

void KeySet::Rehash(size_t capacity) {
  size_t size = 16;
  while (size < capacity * 2) size *= 2;
  // Never shrinks the table. A capacity of 9 asks for 18 slots and gets 32.
  if (size <= slots.size()) return;
  slots.assign(size, 0);
  for (uint32_t i = 0; i < entries.size(); ++i) Index(i);
}

void KeySet::reserve(size_t keys, size_t bytes) {
  entries.reserve(keys);
  text.reserve(bytes);
  Rehash(keys);
}

bool KeySet::insert(std::string_view key) {
  // Must run before Probe, because a rebuild would make the found slot stale. With 8 entries in 16
  // slots, the ninth key grows the table to 32.
  if ((entries.size() + 1) * 2 > slots.size()) Rehash(std::max<size_t>(8, entries.size() * 2));
  size_t slot = 0;
  if (Probe(key, slot)) return false;
  // Offsets and entry number + 1 must fit in 32 bits.
  if (text.size() + key.size() > UINT32_MAX || entries.size() >= UINT32_MAX / 2) {
    throw std::length_error("key set is larger than 4 GiB");
  }
  entries.push_back({static_cast<uint32_t>(text.size()), static_cast<uint32_t>(key.size())});
  text.append(key);
  slots[slot] = static_cast<uint32_t>(entries.size());
  return true;
}

size_t KeySet::erase(std::string_view key) {
  const uint32_t found = Find(key);
  if (found == NoEntry) return 0;
  KeySet rest;
  rest.reserve(entries.size() - 1, text.size());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (i != found) rest.insert(KeyAt(i));
  }
  *this = std::move(rest);
  return 1;
}

bool KeySet::operator==(const KeySet& other) const {
  // Keys are distinct, so equal sizes and one-way containment prove equality.
  if (size() != other.size()) return false;
  for (std::string_view key : *this) {
    if (!other.contains(key)) return false;
  }
  return true;
}

KeySet KeySet::FromLines(std::string lines) {
  if (lines.size() > UINT32_MAX) throw std::length_error("key set is larger than 4 GiB");
  KeySet set;
  const char* const begin = lines.data();
  const char* const end = begin + lines.size();
  size_t count = 0;
  for (const char* p = begin; p < end; ++count) {
    const void* stop = std::memchr(p, '\n', static_cast<size_t>(end - p));
    p = stop != nullptr ? static_cast<const char*>(stop) + 1 : end;
  }
  set.text = std::move(lines);
  set.entries.reserve(count);
  set.Rehash(count);
  // Taken after the move, which may relocate a short string's bytes.
  const char* const base = set.text.data();
  for (const char* start = base; start < base + set.text.size();) {
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(base + set.text.size() - start)));
    if (stop == nullptr) stop = base + set.text.size();
    // "a\n\nb\na" yields entries (0,1) and (3,1); the repeated "a" stays in the text,
    // unreferenced.
    if (stop > start) set.Add(static_cast<uint32_t>(start - base), static_cast<uint32_t>(stop - start));
    start = stop + 1;
  }
  return set;
}

}  // namespace Velmora::Sdk
