#pragma once
// Keeps a rectangle inside the screen's safe area (clear of notches and rounded corners): put it on a child
// stretched over a full-screen page; every frame it sets its offsets from the safe area in canvas units.
// Main thread only.

#include "Engine/Component.h"

namespace Velmora {

class SafeAreaRect final : public Kiln::Component {
 public:
  void Awake() override { Apply(); }
  void Update() override { Apply(); }
  void Apply();
};

}  // namespace Velmora
