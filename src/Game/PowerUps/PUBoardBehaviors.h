#pragma once
// The four power-ups on the board. Three wait for a tap after the player arms them — destroy the tapped
// plank, drill a hole at the tapped spot of the board, take out the tapped screw — and refuse any other
// kind of target; the fourth freezes the level timer at once. Each plays its own particle burst. Their
// templates are registered by name with the power-up database (RegisterPowerUpBehaviors), so the authored
// "behaviorPrefab" names find them. Made and driven only by PUController. Main thread only.

#include <memory>
#include <string>

#include "Framework/ParticleEffect.h"
#include "Game/PowerUps/PUBehavior.h"
#include "Progression/PUTimer.h"

namespace Brindle {

class PUTimerSettings;

// Shared by the three armed power-ups: the particle registered at Init, an armed power-up takes the
// board's selected screw out of its selection, and a press arms rather than uses.
class PUBoardTargetBehavior : public PUBehavior {
 public:
  // The burst played where the power-up acts (registered with the particle controller at Init).
  ParticleEffect particle;

  void Init() override;
  // Has no effect without a target.
  bool Activate() override { return true; }
  void OnSelected() override;
  bool IsSelectable() override { return true; }

 protected:
  // Plays particle at a world position; nullptr when there is no particle controller.
  class ParticleBurst* PlayParticle(Kiln::Vector3 position);
};

// Destroys a tapped plank: it counts for the stage like a fallen one and goes without its confetti; the
// burst takes the plank's outline and colour.
class PUDestroyPlankBehavior final : public PUBoardTargetBehavior {
 public:
  static constexpr const char* TemplateName = "PUDestroyPlankBehavior";
  static constexpr const char* ParticleName = "PU Destroy Plank";
  // The burst is emitted over the plank's shape / in the plank's colour.
  bool usePlankShape = true;
  bool usePlankColor = true;

  PUDestroyPlankBehavior();
  bool ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3 clickPosition) override;
};

// Drills a new empty board hole at a tapped spot of open board; refused when a hole, screw or plank lies
// within ClearanceRadius of the tap.
class PUExtraHoleBehavior final : public PUBoardTargetBehavior {
 public:
  static constexpr const char* TemplateName = "PUExtraHoleBehavior";
  static constexpr const char* ParticleName = "PU Extra Hole";
  // World units around the tap that must hold nothing but the board.
  static constexpr float ClearanceRadius = 0.4f;
  // Depth of the burst, in front of the board.
  static constexpr float ParticleDepth = 0.9f;

  PUExtraHoleBehavior();
  bool ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3 clickPosition) override;
};

// Takes a tapped screw out of the board with its removal animation; while armed every screw of the stage
// is highlighted so the player sees what it can take.
class PURemoveScrewBehavior final : public PUBoardTargetBehavior {
 public:
  static constexpr const char* TemplateName = "PURemoveScrewBehavior";
  static constexpr const char* ParticleName = "PU Remove Screw";

  PURemoveScrewBehavior();
  bool ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3 clickPosition) override;
  void OnSelected() override;
  void OnDeselected() override;
};

// Freezes the level timer for the settings' timeFreezeDuration seconds of game time; busy meanwhile. Its
// button exists only in games with a level timer. A stage reload or level end stops the freeze without
// starting the timer again (the level flow restarts or drops the timer itself).
class PUTimerBehavior final : public PUBehavior {
 public:
  static constexpr const char* TemplateName = "PUTimerBehavior";

  void Init() override;
  bool Activate() override;
  // A target means nothing to the freeze.
  bool ApplyToElement(Velmora::IClickableObject*, Kiln::Vector3) override { return false; }
  bool IsActive() override;
  PUTimer* GetTimer() override { return timer.get(); }
  void ResetBehavior() override;
  void OnDestroy() override;

 private:
  void OnFreezeCompleted();
  std::unique_ptr<PUTimer> timer;
  PUTimerSettings* timerSettings = nullptr;
};

// Registers the four templates with the power-up database under their TemplateName (idempotent).
void RegisterPowerUpBehaviors();

}  // namespace Brindle
