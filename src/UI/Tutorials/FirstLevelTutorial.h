#pragma once
// The first level's lesson: how to move a screw. When the level is built it points the hand at the screw's
// hole with "Tap to unscrew!" below it; once the screw is picked up, at the free hole with "Tap to place
// screw!" above it (back to the first step when the screw is put down again); when the screw has left its
// hole the lesson is complete. The game page is in tutorial mode meanwhile (no pause, restart, level number,
// power-ups or timer) and the level timer stands still. Leaving the level before the end stops the lesson
// without finishing it, so the next first launch plays it again. Main thread only.

#include "Engine/Object.h"
#include "UI/Tutorials/BaseTutorial.h"

namespace Velmora {
class BaseHoleBehavior;
class ScrewBehavior;
}  // namespace Velmora

namespace Brindle {

class FirstLevelTutorial final : public BaseTutorial {
 public:
  // Steps kept in the record's progress.
  static constexpr int32_t StepUnscrew = 0;
  static constexpr int32_t StepPlace = 1;

  // Waits for the next level to be built.
  void StartTutorial() override;

  // The screw and holes it teaches with (nullptr before the level is built).
  Velmora::ScrewBehavior* Screw() const { return screw.Get(); }
  Velmora::BaseHoleBehavior* StartHole() const { return startHole.Get(); }
  Velmora::BaseHoleBehavior* TargetHole() const { return targetHole.Get(); }

 protected:
  void OnUnload() override;

 private:
  void OnLevelLoaded();
  void OnLevelLeft();
  void ShowUnscrewStep();
  void ShowPlaceStep();
  void OnStartHoleChanged(bool occupied);
  void StopListening();

  Kiln::ObjectPtr<Velmora::ScrewBehavior> screw;
  Kiln::ObjectPtr<Velmora::BaseHoleBehavior> startHole;
  Kiln::ObjectPtr<Velmora::BaseHoleBehavior> targetHole;
  int levelLoadedListener = 0;
  int levelLeftListener = 0;
  int holeListener = 0;
  int selectedListener = 0;
  int deselectedListener = 0;
};

}  // namespace Brindle
