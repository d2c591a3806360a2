#pragma once
// The platform source of windowed runs: translates SDL window, mouse and touch events into PlatformEvents.
// SDL must be initialised with video by the caller (the renderer's window does that). Touch positions are
// scaled to the window size given here, and to the new size after every window resize (which is passed on
// as a Resize event). The pointer follows the left mouse button and the first finger
// down; further fingers and touches SDL synthesises from the mouse are ignored.

#include "Engine/Input/PlatformEvent.h"

namespace Kiln {

class SdlPlatformSource final : public IPlatformSource {
 public:
  // windowWidth/windowHeight in pixels convert normalised touch coordinates.
  SdlPlatformSource(int windowWidth, int windowHeight);
  void Poll(std::vector<PlatformEvent>& out) override;

 private:
  int width;
  int height;
  bool fingerDown = false;
  long long fingerId = 0;  // SDL_FingerID of the finger driving the pointer
};

}  // namespace Kiln
