#pragma once
// Drives the real game headless, the way a player does: the whole start-up (start scene, init modules,
// loading screen) on a runtime over one data directory, then taps on what is drawn — a button at the centre
// of its drawn rectangle, a screw or a hole at its screen position — through the scripted input source.
// Screenshots are taken by the same script and read back as pixels. A driver's end is a process end: the
// runtime goes and every session service is reset, so the next driver on the directory starts like a new
// process. Main thread only.

#include <memory>
#include <string>

#include "App/AppRuntime.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"

namespace Brindle {
class Button;
class UIPage;
}  // namespace Brindle

namespace Kiln {
class ScriptedInputSource;
}

namespace Velmora {

class GameDriver {
 public:
  // Whether the player has been through the game's lessons. One who has starts at the menu and plays without
  // a lesson in the way, as every scenario about something else wants; a new player's first launch goes
  // straight into the first level's lesson, and each power-up's lesson comes with its unlock.
  enum class Lessons { Seen, NotYet };

  // Starts the game and runs until the loading screen has gone. sdkProfile: the host SDK stand-in's profile
  // ("" for the shipped one). With Lessons::Seen every lesson's record reads finished whenever the save is
  // loaded (until the driver ends; an in-process reboot starts a new player).
  GameDriver(const std::string& dataDir, int width = 540, int height = 960, const std::string& sdkProfile = "",
             Lessons lessons = Lessons::Seen);
  ~GameDriver();

  void Step(int frames);
  // Runs frames until done() or maxFrames; true when done() held.
  template <class F>
  bool StepUntil(F done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step(1);
    }
    return done();
  }
  // Taps the centre of a button's drawn rectangle (false when it is not drawn and clickable).
  bool Tap(Brindle::Button* button);
  // Runs frames until nothing covers the button's centre (an overlay fading out, a page sliding in), then
  // taps it; false when it is still covered after maxFrames or not clickable.
  bool TapWhenReachable(Brindle::Button* button, int maxFrames = 240);
  void TapScreen(Kiln::Vector2 point);
  // The system back action (the phone's back button, Escape on a desktop).
  void Back();
  // A finger put down at from, moved to to in `frames` even steps (one a frame) and lifted there.
  void Drag(Kiln::Vector2 from, Kiln::Vector2 to, int frames = 12);
  // True when a tap at the centre of the button's drawn rectangle would land on the button (nothing drawn
  // over it, not clipped away by a scroll view).
  static bool Reachable(Brindle::Button* button);
  void TapWorld(Kiln::Vector3 world);
  // Writes a PNG of the next frame and returns its path.
  std::string Screenshot(const std::string& name);
  // Every container of the save file in a data directory, as velmora-tool's save dump prints it.
  static std::string SaveDump(const std::string& dataDir);
  // True when two colours match in every channel within tolerance.
  static bool Near(Kiln::Color a, Kiln::Color b, float tolerance = 0.08f);
  // True when two screen rectangles overlap.
  static bool Intersects(const Kiln::RectF& a, const Kiln::RectF& b);
  // The record JSON of one container of the save file in dataDir, ("" when the file
  // or the container is missing).
  static std::string SaveContainer(const std::string& dataDir, const std::string& name);
  // The colour of a pixel of a PNG (alpha 0 when it cannot be read).
  static Kiln::Color PixelAt(const std::string& png, int x, int y);
  // The screen point inside a button's face a little in from its left edge (clear of its caption).
  static Kiln::Vector2 FacePoint(Brindle::Button* button);
  // Leaves the level as a player does: back opens the pause page, its quit asks, the answer goes to the menu.
  // True once the menu shows.
  bool QuitLevel();
  // Plays the current stage with the solver's plan through taps; true once it has been cleared.
  bool PlayStage();
  // Plays stages until the level has ended (the game is no longer active); false when a stage got stuck.
  bool PlayLevel();

  AppRuntime& Runtime() { return *runtime; }
  const std::string& ShotDir() const { return shotDir; }

 private:
  Kiln::ScriptedInputSource& Script();
  std::unique_ptr<AppRuntime> runtime;
  std::string shotDir;
  int shots = 0;
};

}  // namespace Velmora
