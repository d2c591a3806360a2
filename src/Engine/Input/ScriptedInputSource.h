#pragma once
// A platform source that plays a small text script: taps, waits, screenshots and application events. Used
// by tests and by `velmora --script FILE`.
//
// Format: one command per line; blank lines and lines starting with '#' are ignored; words are separated by
// spaces; numbers are decimal (floats allowed where a position or seconds is expected).
//
//   tap X Y              press at screen pixel (X, Y) this frame, release next frame
//   tapworld X Y [Z]     same, at the screen position of world point (X, Y, Z) through the renderer's camera
//                        (Input::SetWorldToScreen), resolved when the tap is played
//   press X Y            pointer down only            release X Y     pointer up only
//   move X Y             pointer moves (no press)
//   wheel N              the mouse wheel turns N notches (positive: away from the player, as to scroll up)
//   wait N               let N frames pass (N >= 0)
//   waitsec T            let T seconds pass, counted in frames of the fixed frame delta (rounded up)
//   screenshot FILE      write a PNG of this frame after it renders (needs the renderer's capture hook)
//   focus on|off         the application gains or loses focus
//   pause | resume       the application goes to the background or comes back
//   quit                 the application quits
//   back                 the system back action (the phone's back button, Escape on a desktop)
//   type TEXT            types TEXT (the rest of the line, inner spaces kept) into the focused text field
//
// Timing: commands run in order, all in one frame, until a command that takes frames: `tap` takes one frame
// (press in it, release at the start of the next, when the script goes on), `wait N` takes N frames and
// `waitsec T` ceil(T / delta) frames. Everything else takes none. A script that fails to parse is refused as
// a whole, with the line number and reason.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Input/PlatformEvent.h"

namespace Kiln {

class ScriptedInputSource final : public IPlatformSource {
 public:
  // One parsed command.
  struct Command {
    enum class Kind { Tap, TapWorld, Press, Release, Move, Wheel, Wait, WaitSeconds, Screenshot, Focus, Pause, Resume, Quit, Back, Type };
    Kind kind = Kind::Wait;
    Vector3 position;
    double amount = 0;
    std::string path;
    bool flag = false;
    int line = 0;
  };

  // Parses script text; false with "line N: reason" in error when it is malformed.
  static bool TryParse(const std::string& text, std::vector<Command>& commands, std::string& error);
  // Loads and parses a script file; false with an error text on failure.
  static bool TryLoadFile(const std::string& path, std::vector<Command>& commands, std::string& error);

  // A source playing commands with the given frame delta (used by waitsec).
  explicit ScriptedInputSource(std::vector<Command> commands, float frameDeltaSeconds = 1.0f / 60.0f);
  // Adds commands at the end (tests build scripts step by step).
  void Append(const std::vector<Command>& more);

  void Poll(std::vector<PlatformEvent>& out) override;
  bool IsFinished() const override;

 private:
  std::vector<Command> commands;
  size_t next = 0;
  long long framesToWait = 0;
  std::optional<Vector2> pendingRelease;
  float frameDelta;
};

}  // namespace Kiln
