#pragma once
// One-value save objects for a single flag, number or text. Stored as {"value":...}. The field is always
// current, so Flush does nothing. Each alias is its own record type for the controller's type check.

#include <cstdint>
#include <string>

#include "Save/ISaveObject.h"

namespace Velmora {

template <class T>
class SimpleSave final : public ISaveObject {
 public:
  // The stored value.
  const T& Value() const { return value; }
  // Replaces the stored value (the caller marks the save dirty).
  void SetValue(T newValue) { value = std::move(newValue); }
  // Nothing to copy: the field is the state.
  void Flush() override {}

  template <class V>
  static void Fields(V& v, SimpleSave& self) {
    v("value", self.value);
  }

 private:
  T value{};
};

using SimpleBoolSave = SimpleSave<bool>;
using SimpleFloatSave = SimpleSave<float>;
using SimpleIntSave = SimpleSave<int32_t>;
using SimpleLongSave = SimpleSave<int64_t>;
using SimpleStringSave = SimpleSave<std::string>;

}  // namespace Velmora
