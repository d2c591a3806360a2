#pragma once
// The transition cover shown between screens (replaying a level, leaving it, starting one). Uses the
// overlay panel placed under the page controller, or builds a plain fading black panel when there is none.
// Static service; main thread only.

#include <functional>

namespace Brindle {
class UIController;
}

namespace Velmora {

class OverlayPanel;

class Overlay {
 public:
  // Name of the panel built when the UI has none, and of its image.
  static constexpr const char* FallbackName = "[TEMP OVERLAY]";
  static constexpr const char* FallbackImageName = "Overlay Image";
  // Sorting order of the fallback panel's canvas.
  static constexpr int FallbackSortingOrder = 999;
  // Physics/UI layer of the fallback panel.
  static constexpr int UILayer = 5;

  // Takes the first direct child of the controller's object carrying an overlay panel, or builds the
  // fallback; then initialises it, switched off and without loading animation.
  static void Init(Brindle::UIController* controller);
  // Switches the panel on and covers the screen; onCompleted runs when covered. Optionally starts the
  // loading animation.
  static void Show(float durationSeconds, std::function<void()> onCompleted, bool showLoadingAnimation);
  // Uncovers the screen; when done switches the panel off, stops the loading animation and runs onCompleted.
  static void Hide(float durationSeconds, std::function<void()> onCompleted);
  // Stops the panel and forgets it.
  static void Clear();
  // The panel in use, or nullptr.
  static OverlayPanel* Panel();
  // Forgets the panel (restart, tests).
  static void UnloadStatic();
};

}  // namespace Velmora
