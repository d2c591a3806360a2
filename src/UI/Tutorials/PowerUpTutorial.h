#pragma once
// The lessons of the four power-ups, each played once, the first time its power-up is unlocked. The
// power-up's button is lifted above the dimming layer with the hand pointing down at it and the first
// message above; a first use is free (a count of 0 becomes 1). For the three power-ups that are armed and
// then applied to the board, arming it lowers the layer and shows the second message above the board
// (disarming without a use brings the button back up); a use completes the lesson. The timer freeze is used
// at once, so its lesson ends with that use; it alone keeps the level timer running (the freeze is what it
// shows); the others stop the clock while they teach and start it again when the lesson is complete.
// Power-ups opened together get their lessons one after another in the order they were announced; those
// still waiting when the level is left wait for the next level the player starts. Leaving the level before the end finishes the lesson without completing it: it does not come back.
// Main thread only.

#include <vector>

#include "Engine/Object.h"
#include "Progression/PUType.h"
#include "UI/Tutorials/BaseTutorial.h"

namespace Brindle {

class PUBehavior;
class PUUIBehavior;
class PUUIController;

class PowerUpTutorial : public BaseTutorial {
 public:
  // Steps kept in the record's progress.
  static constexpr int32_t StepButton = 0;
  static constexpr int32_t StepBoard = 1;

  PowerUpTutorial() { autoInitialise = true; }

  void StartTutorial() override;
  // True while any power-up lesson is on.
  static bool AnyRunning();
  // Lessons waiting for the one on now to end.
  static size_t WaitingCount() { return Waiting().size(); }
  // Forgets the waiting lessons (static reset).
  static void UnloadStatic();

  // The power-up it teaches.
  PUType PowerUp() const { return settings.powerUp; }
  // True for the power-ups that are armed and then applied to the board.
  bool IsSelectable() const { return settings.powerUp != PUType::Timer; }
  // True while the lesson is on (started, not yet finished).
  bool IsRunning() const { return running; }
  // The button the lesson is about, or nullptr.
  PUUIBehavior* Button() const;

 protected:
  void OnInit() override;
  void OnUnload() override;

 private:
  void OnUnlocked(PUType type);
  void HighlightButton();
  void OnSelectStateChanged(bool selected);
  void OnUsed(PUType type);
  void OnLevelLeft();
  void ListenToUsed();
  void StopListening();
  static PUUIController* Bar();
  // Starts the first waiting lesson that can start; false when none did.
  static bool StartNextWaiting();
  static std::vector<Kiln::ObjectPtr<PowerUpTutorial>>& Waiting();

  bool running = false;
  bool used = false;
  // The lesson stopped a running level timer (resumed when it completes).
  bool timerPaused = false;
  Kiln::ObjectPtr<PUBehavior> behavior;
  int unlockedListener = 0;
  int usedListener = 0;
  int selectListener = 0;
  int levelLeftListener = 0;
  // Set while lessons wait for the next level.
  static inline int levelLoadedListener = 0;
};

// The four lessons; the class fixes the power-up (see TutorialSettings).
class PURemovePlankTutorial final : public PowerUpTutorial {};
class PUExtraHoleTutorial final : public PowerUpTutorial {};
class PURemoveScrewTutorial final : public PowerUpTutorial {};
class PUTimerTutorial final : public PowerUpTutorial {};

}  // namespace Brindle
