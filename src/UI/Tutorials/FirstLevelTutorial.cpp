/*
 * Teaches moving one screw to a free hole, in two steps driven by game events. StartTutorial waits
 * for the next level load, which picks the screw, its hole and a target and subscribes to their
 * events. Selecting the screw shows the place step, deselecting it returns to the unscrew step,
 * and the starting hole becoming empty completes the lesson. Each way out passes through
 * StopListening, which drops the level's listeners and object handles together.
 */
#include "UI/Tutorials/FirstLevelTutorial.h"

#include "Engine/GameObject.h"
#include "Framework/UI/TutorialOverlay.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/LevelController.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "UI/Screens/MessageBox.h"
#include "UI/Screens/UIGame.h"

namespace Brindle {

namespace {

// Returns the first connected hole that is a board hole, skipping other kinds, or null when there
// is none.
Velmora::BaseHoleBehavior* BoardHoleOf(const Velmora::ScrewBehavior& screw) {
  for (Velmora::HoleBehavior* hole : screw.ConnectedHoles()) {
    if (auto* board = dynamic_cast<Velmora::BaseHoleBehavior*>(hole)) return board;
  }
  return nullptr;
}

}  // namespace

void FirstLevelTutorial::StartTutorial() {
  // MarkStarted writes to the save record, which can be reached only after Init. A repeated start
  // resets the step to 0 but adds no second load listener.
  if (!isInitialised) Init();
  MarkStarted();
  // A level load first unloads the previous level: only the level built next is the lesson's.
  if (levelLoadedListener == 0) levelLoadedListener = Velmora::LevelController::LevelLoaded().Add([this] { OnLevelLoaded(); });
}

void FirstLevelTutorial::OnLevelLoaded() {
  Velmora::LevelController::LevelLoaded().Remove(levelLoadedListener);
  levelLoadedListener = 0;
  const Velmora::StageLoader* loader = Velmora::LevelController::GetStageLoader();
  if (loader == nullptr || loader->Screws().empty()) return;
  // The stage's first screw, the board hole it sits in, and the first free board hole to move it to.
  Velmora::ScrewBehavior* first = loader->Screws().front();
  Velmora::BaseHoleBehavior* from = BoardHoleOf(*first);
  Velmora::BaseHoleBehavior* to = nullptr;
  for (Velmora::BaseHoleBehavior* hole : loader->BaseHoles()) {
    // The starting hole is excluded by pointer, so it can't become the target whatever its state.
    if (hole != from && !hole->IsActive()) {
      to = hole;
      break;
    }
  }
  // Nothing has been paused, shown or subscribed yet, so a level without a usable pair plays on as
  // usual.
  if (from == nullptr || to == nullptr) return;
  screw = first;
  startHole = from;
  targetHole = to;

  Velmora::LevelController::Timer().Pause();
  if (Velmora::UIGame* page = GamePage()) page->ActivateTutorial();
  ShowUnscrewStep();
  holeListener = from->StateChanged().Add([this](bool occupied) { OnStartHoleChanged(occupied); });
  selectedListener = first->Selected().Add([this] { ShowPlaceStep(); });
  deselectedListener = first->Deselected().Add([this] {
    // A deselection arriving after completion must not bring the hand and message back.
    if (!IsFinished()) ShowUnscrewStep();
  });
  levelLeftListener = Velmora::LevelController::LevelLeft().Add([this] { OnLevelLeft(); });
}

void FirstLevelTutorial::ShowUnscrewStep() {
  Velmora::BaseHoleBehavior* hole = startHole.Get();
  if (hole == nullptr) return;
  SetProgress(StepUnscrew);
  const Kiln::Vector3 at = hole->Position();
  // The hand is placed before the message because HandArea reads its current rectangle, which the
  // message has to keep clear of.
  if (TutorialOverlay* overlay = Overlay()) overlay->ShowHand(at, TutorialOverlay::HandStyle::Default);
  if (Velmora::MessageBox* box = Box()) {
    box->Activate(Message(settings.firstMessage), {at.x, at.y - settings.firstMessageBelow, at.z}, settings.fontSize,
                  HandArea());
  }
}

void FirstLevelTutorial::ShowPlaceStep() {
  Velmora::BaseHoleBehavior* hole = targetHole.Get();
  if (hole == nullptr || IsFinished()) return;
  SetProgress(StepPlace);
  const Kiln::Vector3 at = hole->Position();
  if (TutorialOverlay* overlay = Overlay()) overlay->ShowHand(at, TutorialOverlay::HandStyle::Default);
  if (Velmora::MessageBox* box = Box()) {
    // The message goes above the target here: a hole at y 2 with secondMessageAbove 1.5 puts it at
    // 3.5.
    box->Activate(Message(settings.secondMessage), {at.x, at.y + settings.secondMessageAbove, at.z}, settings.fontSize,
                  HandArea());
  }
}

void FirstLevelTutorial::OnStartHoleChanged(bool occupied) {
  Velmora::BaseHoleBehavior* hole = startHole.Get();
  if (occupied || hole == nullptr) return;
  // A hole handed back to its pool is the level ending, not the screw moving.
  if (!hole->GetGameObject().ActiveInHierarchy()) {
    OnLevelLeft();
    return;
  }
  // Taken before StopListening, which clears both hole handles; the starting hole stands in if the
  // target is gone.
  const Kiln::Vector3 where = targetHole ? targetHole->Position() : hole->Position();
  // Dropped before Complete, so nothing its feedback sets off can re-enter this lesson.
  StopListening();
  Complete(where);
}

// Clears the screen without touching the record, so a lesson left midway stays unfinished.
void FirstLevelTutorial::OnLevelLeft() {
  StopListening();
  if (Velmora::MessageBox* box = Box()) box->Disable();
  if (TutorialOverlay* overlay = Overlay()) overlay->ResetHand();
}

void FirstLevelTutorial::StopListening() {
  // Destroyed objects give null and are skipped. Zeroed ids and cleared handles let this run
  // again, or before any level was loaded.
  if (Velmora::BaseHoleBehavior* hole = startHole.Get()) hole->StateChanged().Remove(holeListener);
  if (Velmora::ScrewBehavior* s = screw.Get()) {
    s->Selected().Remove(selectedListener);
    s->Deselected().Remove(deselectedListener);
  }
  holeListener = selectedListener = deselectedListener = 0;
  Velmora::LevelController::LevelLeft().Remove(levelLeftListener);
  levelLeftListener = 0;
  screw = nullptr;
  startHole = nullptr;
  targetHole = nullptr;
}

void FirstLevelTutorial::OnUnload() {
  // An unload can come while the tutorial still waits for a level; this listener captures this and
  // must not outlive the component.
  Velmora::LevelController::LevelLoaded().Remove(levelLoadedListener);
  levelLoadedListener = 0;
  StopListening();
}

}  // namespace Brindle
