#pragma once
// The system back action (the phone's back button, Escape on a desktop): it closes the top-most popup — the
// quit confirmation, settings, add lives, the store, the stage-restart popup, the pause page — and during
// a level with nothing open it opens the pause page. On the menu it does nothing. One component on the UI
// root. Main thread only.

#include "Engine/Component.h"

namespace Velmora {

class BackButtonHandler final : public Kiln::Component {
 public:
  void Update() override;
  // Carries out one back action now; false when there was nothing to close or open.
  static bool HandleBack();
};

}  // namespace Velmora
