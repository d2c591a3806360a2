#include "UI/Tutorials/PowerUpTutorial.h"

#include "Engine/GameObject.h"
#include "Engine/StaticReset.h"
#include "Engine/Render/RenderSystem.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/TutorialOverlay.h"
#include "Framework/UI/UIController.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/PlanksSkinData.h"
#include "Game/PowerUps/PUBehavior.h"
#include "Progression/PUController.h"
#include "Progression/PUSettings.h"
#include "UI/Screens/MessageBox.h"
#include "UI/Screens/PUUIBehavior.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/UIGame.h"

namespace Brindle {

namespace {

// Without a render system the result is the world origin, so callers still get a usable position.
Kiln::Vector3 ToWorld(Kiln::Vector2 screen) {
  Kiln::RenderSystem* render = Kiln::RenderSystem::Current();
  return render != nullptr ? render->Camera().ScreenToWorld(screen) : Kiln::Vector3{};
}

// The board on screen (pixels): the second message stays off it, so every target stays in sight. It also stays
// off the level number above the board, which it would otherwise cover on a short screen.
std::vector<Kiln::RectF> BoardOnScreen(Velmora::UIGame* page) {
  Kiln::RenderSystem* render = Kiln::RenderSystem::Current();
  const auto& board = Velmora::GameController::Data().boardData;
  if (render == nullptr || board == nullptr) return {};
  const Kiln::Vector2 half{board->boardSize.x * 0.5f, board->boardSize.y * 0.5f};
  const Kiln::Vector2 a = render->Camera().WorldToScreen({-half.x, half.y, 0.0f});
  const Kiln::Vector2 b = render->Camera().WorldToScreen({half.x, -half.y, 0.0f});
  std::vector<Kiln::RectF> keepClear{Kiln::RectF{a.x, a.y, b.x - a.x, b.y - a.y}};
  if (page != nullptr && page->levelNumberText && page->levelNumberText->GetGameObject().ActiveInHierarchy()) {
    keepClear.push_back(page->levelNumberText->Rect().ScreenRect());
  }
  return keepClear;
}

}  // namespace

// The cast gives nullptr both when no controller is set and when it is of another class, so Button
// needs just one check.
PUUIController* PowerUpTutorial::Bar() { return dynamic_cast<PUUIController*>(PUController::PowerUpsUIController()); }

PUUIBehavior* PowerUpTutorial::Button() const {
  PUUIController* bar = Bar();
  return bar != nullptr ? bar->GetPanel(settings.powerUp) : nullptr;
}

// A finished lesson never subscribes, and the id check keeps a repeated init from adding a second
// listener that would handle each unlock twice.
void PowerUpTutorial::OnInit() {
  if (IsFinished() || unlockedListener != 0) return;
  unlockedListener = PUController::Unlocked().Add([this](PUType type) { OnUnlocked(type); });
}

// Two power-ups unlocked together arrive as two calls: the first lesson starts and sets running,
// and the second then finds AnyRunning true and joins the end of the queue.
void PowerUpTutorial::OnUnlocked(PUType type) {
  if (type != settings.powerUp || IsFinished() || running) return;
  if (AnyRunning()) {
    Waiting().push_back(this);
    return;
  }
  StartTutorial();
}

bool PowerUpTutorial::AnyRunning() {
  for (ITutorial* tutorial : TutorialController::Tutorials()) {
    if (auto* lesson = dynamic_cast<PowerUpTutorial*>(tutorial); lesson != nullptr && lesson->running) return true;
  }
  return false;
}

// The entries are object pointers that can turn null when a lesson is destroyed, so readers must
// check Get() before using one.
std::vector<Kiln::ObjectPtr<PowerUpTutorial>>& PowerUpTutorial::Waiting() {
  static std::vector<Kiln::ObjectPtr<PowerUpTutorial>> waiting;
  return waiting;
}

bool PowerUpTutorial::StartNextWaiting() {
  std::vector<Kiln::ObjectPtr<PowerUpTutorial>>& waiting = Waiting();
  while (!waiting.empty() && !AnyRunning()) {
    PowerUpTutorial* next = waiting.front().Get();
    // The entry leaves the queue before it is started, so a lesson that is finished, destroyed or
    // unable to start is dropped and the loop always moves on.
    waiting.erase(waiting.begin());
    if (next == nullptr || next->IsFinished()) continue;
    next->StartTutorial();
    if (next->running) return true;
  }
  return false;
}

void PowerUpTutorial::StartTutorial() {
  if (!isInitialised) Init();
  PUUIBehavior* button = Button();
  PUBehavior* target = PUController::GetPowerUpBehavior(settings.powerUp);
  // These checks come before any state changes: without a button or a power-up behavior the lesson
  // is not marked as started and no listener or clock is touched.
  if (IsFinished() || running || button == nullptr || target == nullptr) return;
  MarkStarted();
  running = true;
  used = false;
  levelLeftListener = Velmora::LevelController::LevelLeft().Add([this] { OnLevelLeft(); });
  // The clock's state is read before Pause, so a timer that was already standing still is not
  // resumed by the lesson later.
  timerPaused = IsSelectable() && Velmora::LevelController::Timer().IsActive();
  if (IsSelectable()) {
    Velmora::LevelController::Timer().Pause();
    if (Velmora::UIGame* page = GamePage(); page != nullptr && page->GameplayTimer() != nullptr) page->GameplayTimer()->Hide();
  }
  // The first use is on the house.
  if (target->Settings().Amount() <= 0) PUController::SetPowerUpAmount(settings.powerUp, 1);
  // Kept so that StopListening can remove the selection listener from the same object it was added
  // to.
  behavior = target;
  if (IsSelectable()) {
    selectListener = target->SelectStateChanged.Add([this](bool selected) { OnSelectStateChanged(selected); });
  } else {
    // The timer freeze has no arming step, so its use must be listened for from the start.
    ListenToUsed();
  }
  HighlightButton();
}

// Also called when the player disarms, so it sets up the whole button step again: progress, lifted
// button, hand and message.
void PowerUpTutorial::HighlightButton() {
  PUUIBehavior* button = Button();
  TutorialOverlay* overlay = Overlay();
  if (button == nullptr) return;
  SetProgress(StepButton);
  RectTransform* rect = button->GetGameObject().GetComponent<RectTransform>();
  // Screen y grows downwards, so the top edge is at y itself. A rectangle at (100, 800) sized 200
  // by 160 has its centre at (200, 880) and its top middle at (200, 800).
  const Kiln::RectF onScreen = rect->ScreenRect();
  const Kiln::Vector3 centre = ToWorld({onScreen.x + onScreen.w * 0.5f, onScreen.y + onScreen.h * 0.5f});
  const Kiln::Vector3 top = ToWorld({onScreen.x + onScreen.w * 0.5f, onScreen.y});
  if (overlay != nullptr) {
    overlay->LiftElement(*rect);
    // The freeze is about the clock: it stays in sight above the dimming.
    Velmora::UIGame* page = GamePage();
    if (!IsSelectable() && page != nullptr && page->GameplayTimer() != nullptr && page->GameplayTimer()->GetGameObject().ActiveInHierarchy()) {
      overlay->LiftElement(*page->GameplayTimer()->GetGameObject().GetComponent<RectTransform>());
    }
    overlay->ShowHand({top.x, top.y + settings.handAboveButton, top.z}, TutorialOverlay::HandStyle::PowerUp);
  }
  if (Velmora::MessageBox* box = Box()) {
    // The message must cover neither the hand nor the button, so both areas are passed along. The
    // hand is placed earlier in this method, before its area is asked for.
    std::vector<Kiln::RectF> keepClear = HandArea();
    keepClear.push_back(onScreen);
    box->Activate(Message(settings.firstMessage), {centre.x, centre.y + settings.messageAboveButton, centre.z},
                  settings.fontSize, keepClear);
    box->ActivateTutorial();
  }
}

void PowerUpTutorial::OnSelectStateChanged(bool selected) {
  if (used || !running) return;
  if (selected) {
    if (TutorialOverlay* overlay = Overlay()) {
      overlay->ResetLayer();
      overlay->ResetHand();
    }
    SetProgress(StepBoard);
    if (Velmora::MessageBox* box = Box()) {
      box->Activate(Message(settings.secondMessage), {0.0f, settings.secondMessageHeight, 0.0f}, settings.fontSize,
                    BoardOnScreen(GamePage()));
    }
    ListenToUsed();
  } else {
    // Disarmed without a use (a second press, or a tap that was not a target): the button again.
    PUController::Used().Remove(usedListener);
    usedListener = 0;
    HighlightButton();
  }
}

// The id check makes repeated calls harmless: arming twice in a row still leaves one listener, so
// one use is handled once.
void PowerUpTutorial::ListenToUsed() {
  if (usedListener == 0) usedListener = PUController::Used().Add([this](PUType type) { OnUsed(type); });
}

void PowerUpTutorial::OnUsed(PUType type) {
  if (type != settings.powerUp || !running) return;
  // Both flags change before anything else is called, so a selection change or a second use raised
  // during the steps below is ignored.
  used = true;
  running = false;
  StopListening();
  if (TutorialOverlay* overlay = Overlay()) overlay->ResetLayer();
  // The level goes on against its clock once the lesson is over.
  if (timerPaused) {
    timerPaused = false;
    Velmora::LevelController::Timer().Resume();
    if (Velmora::UIGame* page = GamePage(); page != nullptr && page->GameplayTimer() != nullptr) {
      page->GameplayTimer()->Show(Velmora::LevelController::Timer());
    }
  }
  // The completion position is the button's centre, or the world origin when the button no longer
  // exists.
  Kiln::Vector3 where{0.0f, 0.0f, 0.0f};
  if (PUUIBehavior* button = Button()) {
    const Kiln::RectF r = button->GetGameObject().GetComponent<RectTransform>()->ScreenRect();
    where = ToWorld({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
  }
  Complete(where);
  // running is already false here, which is what lets StartNextWaiting get past its AnyRunning
  // check.
  if (Velmora::GameController::IsGameActive()) StartNextWaiting();
}

void PowerUpTutorial::OnLevelLeft() {
  if (!running) return;
  running = false;
  // The pause is forgotten without a Resume, because the clock belonged to the level being left.
  timerPaused = false;
  // Shown once: a lesson left half-way counts as seen.
  FinishTutorial();
  StopListening();
  if (TutorialOverlay* overlay = Overlay()) {
    overlay->ResetLayer();
    overlay->ResetHand();
  }
  if (Velmora::MessageBox* box = Box()) box->Disable();
  if (Velmora::UIGame* page = GamePage(); page != nullptr && page->GameplayTimer() != nullptr) page->GameplayTimer()->Hide();
  // Lessons still waiting come with the next level, unless its announcement comes first (a lesson then
  // starts when the announcement closes, and the waiting ones follow it).
  if (!Waiting().empty() && levelLoadedListener == 0) {
    // One shared listener serves the whole queue. The lambda captures nothing, so it does not
    // depend on this lesson still existing, and it removes itself first so that it runs for one
    // level load only.
    levelLoadedListener = Velmora::LevelController::LevelLoaded().Add([] {
      Velmora::LevelController::LevelLoaded().Remove(levelLoadedListener);
      levelLoadedListener = 0;
      if (!UIController::IsPopupOpened()) StartNextWaiting();
    });
  }
}

void PowerUpTutorial::StopListening() {
  // The power-up behavior may be gone by now, in which case only the id is cleared. Ids go back to
  // 0 because OnInit and ListenToUsed read 0 as not listening.
  if (PUBehavior* target = behavior.Get()) target->SelectStateChanged.Remove(selectListener);
  selectListener = 0;
  PUController::Used().Remove(usedListener);
  usedListener = 0;
  Velmora::LevelController::LevelLeft().Remove(levelLeftListener);
  levelLeftListener = 0;
  PUController::Unlocked().Remove(unlockedListener);
  unlockedListener = 0;
  behavior = nullptr;
}

void PowerUpTutorial::OnUnload() {
  running = false;
  StopListening();
  // Takes this lesson out of the queue along with entries whose object is already destroyed. When
  // that empties the queue, the shared level-loaded listener has nothing left to start and is
  // removed too.
  std::erase_if(Waiting(), [this](const Kiln::ObjectPtr<PowerUpTutorial>& w) { return w.Get() == this || w.Get() == nullptr; });
  if (Waiting().empty() && levelLoadedListener != 0) {
    Velmora::LevelController::LevelLoaded().Remove(levelLoadedListener);
    levelLoadedListener = 0;
  }
}

void PowerUpTutorial::UnloadStatic() {
  Waiting().clear();
  levelLoadedListener = 0;
}

KILN_STATIC_RESET("PowerUpTutorial", Kiln::ResetScope::Session, &PowerUpTutorial::UnloadStatic,
                  [] { return Kiln::ResetStateText(PowerUpTutorial::WaitingCount()); })

}  // namespace Brindle
