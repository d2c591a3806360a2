#pragma once
// Builds a stage from its authored record out of pooled objects: board holes, planks with their holes,
// screws and the board, the collision rule by layer, and physics paused while building (a 10 s step length)
// and resumed 0.2 s later. One loader for the run of the game. Main thread only.

#include <vector>

#include "Engine/Vector.h"
#include "Framework/TweenCase.h"

namespace Velmora {

class BaseBehavior;
class BaseHoleBehavior;
class PlankBehavior;
class ScrewBehavior;
class SkinsManager;
struct StageData;

// What the in-game power-up panel is told when a stage has been built.
class IStageStartedListener {
 public:
  virtual ~IStageStartedListener() = default;
  virtual void OnStageStarted() = 0;
};

class StageLoader {
 public:
  // The step length that keeps physics still while a stage is built, seconds.
  static constexpr float PauseStepLength = 10.0f;
  // Game time after a stage load at which physics resumes, seconds.
  static constexpr float ResumeDelaySeconds = 0.2f;

  explicit StageLoader(SkinsManager& skinsManager) : skinsManager(skinsManager) {}
  ~StageLoader();

  // Builds the stage. The record's plank list is sorted by layer in place.
  void LoadStage(StageData& levelData);
  // Discards everything of the stage (planks with or without confetti). Nothing happens without a stage.
  void UnloadStage(bool withParticle);
  // Drops the stage's lists without touching its objects (they are being destroyed with the scene).
  void Forget();
  // Adds a free board hole at (x, y) for the rest of the stage.
  void PlaceAdditionalBaseHole(Kiln::Vector2 position);

  // The stage's objects (pooled, owned by the skin's pools; valid until the next load or unload).
  // Board holes, extra ones placed during the stage included.
  const std::vector<BaseHoleBehavior*>& BaseHoles() const { return baseHoles; }
  // Planks in layer order, lowest first.
  const std::vector<PlankBehavior*>& Planks() const { return planks; }
  // Screws the stage started with.
  const std::vector<ScrewBehavior*>& Screws() const { return screws; }
  // The board behind the planks (nullptr before a load).
  BaseBehavior* BaseBoard() const { return baseBoard; }
  // Planks the stage started with.
  int AmountOfPlanks() const { return static_cast<int>(planks.size()); }
  // True between a load and the next unload.
  bool StageLoaded() const { return stageLoaded; }
  // True until physics resumes after the last load.
  bool IsPhysicsPaused() const { return pauseActive; }

  // The panel told about each new stage (not owned; nullptr: none).
  static void SetStageStartedListener(IStageStartedListener* listener) { stageStartedListener = listener; }
  static IStageStartedListener* StageStartedListener() { return stageStartedListener; }

 private:
  void ResumePhysics();

  SkinsManager& skinsManager;
  std::vector<BaseHoleBehavior*> baseHoles;
  std::vector<PlankBehavior*> planks;
  std::vector<ScrewBehavior*> screws;
  BaseBehavior* baseBoard = nullptr;
  bool stageLoaded = false;
  bool pauseActive = false;
  float rememberedStepLength = 0.0f;
  Brindle::TweenCase resumeCase;
  static IStageStartedListener* stageStartedListener;
};

}  // namespace Velmora
