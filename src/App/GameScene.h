#pragma once
// The game's two scenes. Scene 0 is the start scene: the initializer runs the game's init modules behind
// the loading screen, then loads scene 1. Scene 1 is the game scene: the root object with GameController
// and the controllers it initialises (particles, floating text, music, power-ups, level flow, tutorials),
// the board's catch zone and camera fit, and the UI root with every page (main menu over the level map,
// in-game, pause, completion, game over, settings, add lives, the store placeholder).
// Main thread only.

#include <cstdint>

#include "App/AppRuntime.h"

namespace Velmora {

class GameScene {
 public:
  static constexpr int StartSceneIndex = 0;
  static constexpr int GameSceneIndex = 1;
  // Names of the scene objects.
  static constexpr const char* RootName = "Game";
  static constexpr const char* UIRootName = "UI";
  static constexpr const char* CatcherName = "Planks Catcher";

  // Registers both scenes with the scene manager.
  static void Register();
  // Builds the start scene's objects (the initializer with the game's module list).
  static void BuildStart();
  // Builds the game scene's objects into the current scene.
  static void BuildGame();
  // Loads the start scene on the runtime's app (after Register).
  static void Start(AppRuntime& runtime);
  // Runs the game on a new runtime for maxFrames frames (< 0: until quit). Returns the frames run.
  static int64_t Run(const RuntimeOptions& options, int64_t maxFrames);
  // Resets every static service the game used (after its App is gone, between tests, in-process restart).
  static void UnloadServices();
};

}  // namespace Velmora
