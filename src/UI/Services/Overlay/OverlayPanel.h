#pragma once
// The full-screen transition cover the Overlay service drives. Implementations: SwapOverlayPanel (placed
// in the UI) and FallbackOverlayPanel (made in code when the UI has none). Main thread only.

#include <functional>

#include "Engine/Component.h"

namespace Velmora {

class OverlayPanel : public Kiln::Component {
 public:
  // One-time set-up when the service takes the panel.
  virtual void Init() = 0;
  // Stops any motion; the service forgets the panel afterwards.
  virtual void Clear() = 0;
  // Covers the screen over durationSeconds (unscaled time), then runs onCompleted (may be empty).
  virtual void Show(float durationSeconds, std::function<void()> onCompleted) = 0;
  // Uncovers the screen over durationSeconds (unscaled time), then runs onCompleted (may be empty).
  virtual void Hide(float durationSeconds, std::function<void()> onCompleted) = 0;
  // Switches the panel's drawing (its canvas) on or off.
  virtual void SetState(bool enabled) = 0;
  // Shows or hides the loading animation, where the panel has one.
  virtual void SetLoadingState(bool loading) = 0;
};

}  // namespace Velmora
