#pragma once
// The screen the UI lays itself out on: size in pixels and the safe area (the part not covered by notches
// or rounded corners). Until a size is set it is the running App's output size (else 1080 × 1920), read
// live, so it follows the window when it is resized; a size set with SetSize stays until ResetStatic. The
// safe area is the whole screen unless a phone build or a test sets a smaller one. Main thread only.

#include "Engine/Render/RenderTypes.h"

namespace Brindle {

class Screen {
 public:
  // Screen size in pixels.
  static int Width();
  static int Height();
  // Sets the screen size (pixels, at least 1). A safe area that was never set follows the new size.
  static void SetSize(int width, int height);
  // The safe area in pixels, origin at the top-left corner (the whole screen unless set).
  static Kiln::RectF SafeArea();
  // Sets the safe area (pixels, origin top-left); it is kept as set until ResetSafeArea.
  static void SetSafeArea(const Kiln::RectF& area);
  // The safe area becomes the whole screen again.
  static void ResetSafeArea();
  // Back to the App's size with a full-screen safe area (tests, restart).
  static void ResetStatic();
};

}  // namespace Brindle
