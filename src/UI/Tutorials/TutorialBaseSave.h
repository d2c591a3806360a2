#pragma once
// The save record of one tutorial, stored under "TUTORIAL:" + the tutorial's id name. Its fields are the
// state, so the flush does nothing. Main thread only.

#include <cstdint>

#include "Save/ISaveObject.h"

namespace Brindle {

class TutorialBaseSave final : public Velmora::ISaveObject {
 public:
  // Running now.
  bool isActive = false;
  // Completed or abandoned; a finished tutorial is never shown again.
  bool isFinished = false;
  // The step reached.
  int32_t progress = 0;

  void Flush() override {}

  template <class V>
  static void Fields(V& v, TutorialBaseSave& self) {
    v("isActive", self.isActive);
    v("isFinished", self.isFinished);
    v("progress", self.progress);
  }
};

}  // namespace Brindle
