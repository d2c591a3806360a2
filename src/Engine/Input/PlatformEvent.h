#pragma once
// Events a platform source delivers to the App at the start of a frame, and the source interface.
// Pointer positions are screen pixels, origin top-left.

#include <string>
#include <vector>

#include "Engine/Vector.h"

namespace Kiln {

// One platform event.
struct PlatformEvent {
  // Back: the system back action (the phone's back button, Escape on a desktop).
  // Wheel: the mouse wheel turned by `amount` notches (positive: away from the player, as to scroll up).
  // Text: `text` typed on the keyboard, for the text field that has focus (scripts; a window's typing reaches
  // the fields through the framework's own SDL watch).
  enum class Kind { Focus, Pause, Quit, PointerDown, PointerUp, PointerMove, Screenshot, Resize, Back, Wheel, Text };
  Kind kind = Kind::Quit;
  // Focus: has focus; Pause: went to background.
  bool flag = false;
  // Pointer events: screen position in pixels.
  Vector2 position;
  // Screenshot: the PNG file to write after this frame renders.
  std::string path;
  // Text: the UTF-8 text typed.
  std::string text;
  // Wheel: notches turned (fractions from smooth wheels and touch pads).
  float amount = 0.0f;
  // Resize: the window's new size in pixels.
  int width = 0;
  int height = 0;
};

// Where the App's events come from: SDL in windowed runs, a script in headless runs.
class IPlatformSource {
 public:
  virtual ~IPlatformSource() = default;
  // Appends the events of this frame to out. Called once per frame, first thing, on the main thread.
  virtual void Poll(std::vector<PlatformEvent>& out) = 0;
  // True when the source has nothing more to deliver (a script that ended); SDL never finishes.
  virtual bool IsFinished() const { return false; }
};

}  // namespace Kiln
