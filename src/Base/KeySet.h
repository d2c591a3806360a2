#pragma once
// A set of transaction keys, compared exactly (byte-wise on UTF-8, which is ordinal on code units), kept in
// the order keys were first added.
//
// Layout: the keys' bytes sit one after another in a single text and an open-addressed table of positions
// finds them. A processed-key set holds thousands of short keys and is rebuilt from its blob on every save
// load and snapshot apply; one text and one table cost two allocations where a node-based set pays two per
// key, and copying the set (each registration copies it) is three block copies.
//
// Value type; not thread-safe (like the standard containers). Iteration yields std::string_view of the stored
// keys, valid until the set next changes.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Sdk {

class KeySet {
  struct Entry {
    uint32_t offset;
    uint32_t length;
  };

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const { return std::string_view(text + entry->offset, entry->length); }
    const_iterator& operator++() {
      ++entry;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++entry;
      return before;
    }
    bool operator==(const const_iterator& other) const { return entry == other.entry; }

   private:
    friend class KeySet;
    const_iterator(const char* text, const Entry* entry) : text(text), entry(entry) {}
    const char* text = nullptr;
    const Entry* entry = nullptr;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = size_t;

  KeySet() = default;
  KeySet(std::initializer_list<std::string_view> keys);

  size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  // 1 when the key is in the set, else 0.
  size_t count(std::string_view key) const { return Find(key) != NoEntry ? 1 : 0; }
  bool contains(std::string_view key) const { return Find(key) != NoEntry; }
  // Adds the key; false when it was there already.
  bool insert(std::string_view key);
  // Removes the key; the count removed (0 or 1). Linear in the set's size.
  size_t erase(std::string_view key);
  // Room for this many keys and key bytes without regrowing.
  void reserve(size_t keys, size_t bytes);

  const_iterator begin() const { return const_iterator(text.data(), entries.data()); }
  const_iterator end() const { return const_iterator(text.data(), entries.data() + entries.size()); }

  // Same keys, in any order.
  bool operator==(const KeySet& other) const;

  // The set of the non-empty lines of text ('\n' ends a line; the last line needs none). The text becomes
  // the set's own storage, so building the set copies no key.
  static KeySet FromLines(std::string text);

 private:
  static constexpr uint32_t NoEntry = UINT32_MAX;

  // True when the key is in the table, with slot its place; otherwise slot is the free place it would take.
  // The table must not be empty.
  bool Probe(std::string_view key, size_t& slot) const;
  uint32_t Find(std::string_view key) const;
  // Puts the entry at index into the table (which has room).
  void Index(uint32_t index);
  // Records the key stored at text[offset, offset + length) unless an equal key is there; false then.
  bool Add(uint32_t offset, uint32_t length);
  // Rebuilds the table for at least this many entries.
  void Rehash(size_t capacity);
  static size_t HashOf(std::string_view key);
  std::string_view KeyAt(uint32_t index) const {
    return std::string_view(text.data() + entries[index].offset, entries[index].length);
  }

  std::string text;
  std::vector<Entry> entries;
  // Slots hold an entry index + 1; 0 is empty. The size is a power of two, at least twice the entries.
  std::vector<uint32_t> slots;
};

}  // namespace Velmora::Sdk
