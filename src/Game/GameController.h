#pragma once
// The two static views of the game scene's root that every gameplay rule reads: the settings asset and the
// game-active flag. The root component's start-up and level flow build on these. Main thread only.

#include <memory>

#include "Game/GameData.h"

namespace Velmora {

class GameController {
 public:
  // The settings of the running game (defaults until SetData).
  static const GameData& Data();
  // Installs the settings (the scene root at creation; tests and the stage runner).
  static void SetData(std::shared_ptr<const GameData> data);
  // True while a level is being played.
  static bool IsGameActive() { return isGameActive; }
  // Sets the game-active flag (the level flow).
  static void SetGameActive(bool value) { isGameActive = value; }
  // Back to default settings and an inactive game.
  static void UnloadStatic();

 private:
  static bool isGameActive;
};

}  // namespace Velmora
