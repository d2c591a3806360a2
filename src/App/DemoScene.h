#pragma once
// The demo: a small scene that shows the engine and framework layers working together until the game's own
// scenes exist (and afterwards behind `velmora --demo`). Scene 0 runs an initializer with two init modules
// (the audio controller, and an async "Demo Assets" module) behind the loading screen; scene 1 is a board
// with two planks held by screws on hinges. One screw of each plank comes out after a second, so the planks
// swing; the other a second and a half later, so they fall into the catch zone, which fires confetti, a
// floating "+1" and the plank sound. The DROP button pulls every screw at once and flies coins to the coin
// counter. A queued pair of toasts greets the player. Then the planks come back and it starts over.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "App/AppRuntime.h"

namespace Velmora {

class DemoScene {
 public:
  // Scene indices the demo registers.
  static constexpr int StartSceneIndex = 0;
  static constexpr int BoardSceneIndex = 1;
  // Name of the plank objects ("Demo Plank 0", "Demo Plank 1").
  static constexpr const char* PlankNamePrefix = "Demo Plank ";
  // Names of the label objects that count caught planks and collected coins.
  static constexpr const char* CaughtLabelName = "Caught Label";
  static constexpr const char* CoinLabelName = "Coin Label";
  // Camera half-height, world units.

  // Registers both scenes with the scene manager.
  static void Register();
  // Builds the board scene's objects into the current scene.
  static void BuildBoard();
  // Builds the start scene's objects (the initializer).
  static void BuildStart();
  // Loads scene 0 on the runtime's app (the caller has registered the scenes with Register).
  static void Start(AppRuntime& runtime);
  // Runs the demo on a new runtime: scene 0, then the board; headless or windowed per options. Stops after
  // maxFrames (< 0: until quit). Returns the frames run.
  static int64_t Run(const RuntimeOptions& options, int64_t maxFrames);
};

}  // namespace Velmora
