#pragma once
// The save record "haptic": whether vibrations are switched on. Nothing to copy at flush time; Haptic writes
// the field whenever the switch changes.

#include "Save/ISaveObject.h"

namespace Brindle {

class HapticSave final : public Velmora::ISaveObject {
 public:
  // Name of the record in the save.
  static constexpr const char* SaveName = "haptic";

  // True: vibrations play. A new record starts switched on.
  bool IsActive = true;

  void Flush() override {}

  template <class V>
  static void Fields(V& v, HapticSave& self) {
    v("IsActive", self.IsActive);
  }
};

}  // namespace Brindle
