#pragma once
// The game settings asset: switches and tuning values every gameplay rule reads through GameController::Data.
// Defaults are what a new settings asset starts with; the shipped file may hold other values.

#include <memory>

#include "Engine/Render/RenderTypes.h"
#include "Game/Toggle.h"

namespace Velmora {

class PlanksSkinData;

struct GameData {
  bool showTutorial = true;
  bool infiniteLevels = false;
  // The board skin used for every stage (shared, read-only).
  std::shared_ptr<const PlanksSkinData> boardData;
  Toggle<float> gameplayTimer;
  int coinsRewardPerLevel = 50;
  Toggle<int> replayingLevelRewardPercent{true, 20};
  int replayStageCost = 0;
  Kiln::Color screwShadowColor{0, 0, 0, 1};
  Kiln::Color screwHighlightColor{0, 1, 0, 1};
  float highlightSizeMultiplier = 1.4f;
  bool highlightBreathingEffect = false;
  // Seconds a screw's picture takes to glide to its new hole.
  float screwMovementDuration = 0.2f;
  float unscrewAnimationSpeedMultiplier = 1.0f;
  float screwInAnimationSpeedMultiplier = 1.0f;
  float unscrewPUAnimationSpeedMultiplier = 1.0f;
  // Fraction of a board hole's radius that must be clear of unaligned planks for a screw to go in.
  float holeVisibleAmountToEnableScrew = 0.9f;

  bool GameplayTimerEnabled() const { return gameplayTimer.enabled; }
  float GameplayTimerValue() const { return gameplayTimer.value; }
};

}  // namespace Velmora
