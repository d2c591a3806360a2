#include "UI/Screens/UIGame.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/Ease.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/Image.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Framework/UI/UIController.h"
#include "Game/GameController.h"
#include "Game/GameplayTimer.h"
#include "Game/LevelController.h"
#include "Progression/CurrencyController.h"
#include "UI/Screens/CurrencyUIPanelSimple.h"
#include "UI/Screens/MessageBox.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Screens/SafeAreaRect.h"
#include "UI/Screens/ScreenWidgets.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"
#include "UI/Screens/UIPause.h"

namespace Velmora {

namespace {

void PlayButtonSound() { Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().buttonSound); }

// Read afresh at each call; it guards the uses of LevelController::Timer() in this code, so with
// the timer switched off the level timer is not touched.
bool TimerEnabled() { return GameController::Data().GameplayTimerEnabled(); }

}  // namespace

// ---- StagePanel -------------------------------------------------------------------------------------------

void StagePanel::Spawn(int count) {
  // Returning the old row to the pools first lets the loop below take the same objects back, so
  // respawning 3 stages after 3 creates nothing. It also means a missing container, or a count of
  // zero, leaves an empty row.
  Clear();
  if (!container) return;
  for (int i = 0; i < count; ++i) {
    Brindle::Image* marker = nullptr;
    // A pooled marker keeps its sprite and raycast settings from creation, which is why those are
    // set in the other branch alone.
    if (!markerPool.empty()) {
      marker = markerPool.back();
      markerPool.pop_back();
    } else {
      Kiln::GameObject* object = Kiln::GameObject::Create("Stage Marker", &container->GetTransform());
      Brindle::RectTransform::Ensure(*object);
      marker = object->AddComponent<Brindle::Image>();
      marker->sprite = Brindle::Image::SpriteKind::Rounded;
      marker->raycastTarget = false;
    }
    // Applies to new and reused markers alike: Clear switched a reused one off, and it may still
    // carry the active colour from the previous level.
    marker->GetGameObject().SetActive(true);
    marker->SetColor(defaultColor);
    markers.push_back(marker);
    // Spacers go between markers and not after the last, so 4 stages give 4 markers and 3 spacers.
    if (i + 1 < count) {
      Brindle::RectTransform* spacer = nullptr;
      if (!spacerPool.empty()) {
        spacer = spacerPool.back();
        spacerPool.pop_back();
      } else {
        spacer = Brindle::RectTransform::Ensure(*Kiln::GameObject::Create("Spacer", &container->GetTransform()));
      }
      spacer->GetGameObject().SetActive(true);
      spacersInUse.push_back(spacer);
    }
  }
  // One stage needs no progress bar.
  if (count == 1) markers.front()->GetGameObject().SetActive(false);
  // Positions are worked out from the finished counts, so this has to follow the loop.
  Layout();
}

// Centres the row on the container by walking x from the left edge. With 3 markers of 120 and 2
// spacers of 16 the total is 392, so x starts at -196; the markers land at -136, 0 and 136 and the
// spacers at -68 and 68.
void StagePanel::Layout() {
  const float total = static_cast<float>(markers.size()) * markerSize.x + static_cast<float>(spacersInUse.size()) * spacerWidth;
  float x = -total * 0.5f;
  for (size_t i = 0; i < markers.size(); ++i) {
    Brindle::RectTransform& rect = markers[i]->Rect();
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.SetSizeDelta(markerSize);
    rect.SetAnchoredPosition({x + markerSize.x * 0.5f, 0.0f});
    x += markerSize.x;
    if (i < spacersInUse.size()) {
      spacersInUse[i]->SetSizeDelta({spacerWidth, markerSize.y});
      spacersInUse[i]->SetAnchoredPosition({x + spacerWidth * 0.5f, 0.0f});
      x += spacerWidth;
    }
  }
}

// Colours this one marker and leaves the others alone, so earlier stages stay filled because
// nothing resets them before the next Spawn. An index outside the row is ignored.
void StagePanel::Activate(int index) {
  if (index < 0 || index >= static_cast<int>(markers.size())) return;
  markers[static_cast<size_t>(index)]->SetColor(activeColor);
}

// Objects are switched off and kept, not destroyed. Both in-use lists must end up empty, or a
// later Spawn would hold the same object as in use and as free.
void StagePanel::Clear() {
  for (Brindle::Image* marker : markers) {
    marker->GetGameObject().SetActive(false);
    markerPool.push_back(marker);
  }
  markers.clear();
  for (Brindle::RectTransform* spacer : spacersInUse) {
    spacer->GetGameObject().SetActive(false);
    spacerPool.push_back(spacer);
  }
  spacersInUse.clear();
}

// Compares the colours exactly and leaves alpha out. It reads the marker against the current
// activeColor, so changing that field after Activate changes the answer for markers already
// filled.
bool StagePanel::IsMarkerActive(int index) const {
  if (index < 0 || index >= static_cast<int>(markers.size())) return false;
  const Kiln::Color c = markers[static_cast<size_t>(index)]->GetColor();
  return c.r == activeColor.r && c.g == activeColor.g && c.b == activeColor.b;
}

// Separate from the colour test: with a single stage the marker exists and counts in MarkerCount,
// yet this returns false for it.
bool StagePanel::IsMarkerVisible(int index) const {
  if (index < 0 || index >= static_cast<int>(markers.size())) return false;
  return markers[static_cast<size_t>(index)]->GetGameObject().ActiveSelf();
}

void StagePanel::OnDestroy() {
  // The pooled objects are children of the container and go with the page.
  markers.clear();
  markerPool.clear();
  spacersInUse.clear();
  spacerPool.clear();
}

// ---- StageCompletePopup -----------------------------------------------------------------------------------

void StageCompletePopup::Show(std::function<void()> onMaxFade) {
  // Stored before anything else, because without a group OnMaxFade runs inside this very call and
  // needs it.
  maxFadeCallback = std::move(onMaxFade);
  GetGameObject().SetActive(true);
  tween.Kill();
  // With nothing to fade, the swap still has to happen, so both moments run at once and the popup
  // switches itself straight off again.
  if (!group) {
    OnMaxFade();
    OnFadeDone();
    return;
  }
  group->SetAlpha(0.0f);
  // The callback fires when the wash is fully opaque, 0.3 s in. The fade-out is chained from
  // there: it waits 0.15 s and takes 0.35 s, so the whole transition lasts about 0.8 s.
  tween = Brindle::Tween::DoAlpha(*group, 1.0f, FadeInSeconds).SetEasing(Brindle::Ease::Type::SineOut).OnComplete([this] {
    OnMaxFade();
    tween = Brindle::Tween::DoAlpha(*group, 0.0f, FadeOutSeconds)
                .SetDelay(HoldSeconds)
                .SetEasing(Brindle::Ease::Type::SineIn)
                .OnComplete([this] { OnFadeDone(); });
  });
}

bool StageCompletePopup::IsShowing() const { return GetGameObject().ActiveSelf(); }

// Moves the callback into a local and empties the member before calling it, so it runs once per
// Show and a callback that stores a new one does not have it wiped afterwards.
void StageCompletePopup::OnMaxFade() {
  std::function<void()> callback = std::move(maxFadeCallback);
  maxFadeCallback = nullptr;
  if (callback) callback();
}

void StageCompletePopup::OnFadeDone() { GetGameObject().SetActive(false); }

// ---- TimerVisualiser --------------------------------------------------------------------------------------

void TimerVisualiser::Show(GameplayTimer& timer) {
  // Dropping the previous subscription first keeps a second Show from leaving two listeners
  // behind. Hide also switches the object off, so SetActive must come after it.
  Hide();
  GetGameObject().SetActive(true);
  shown = &timer;
  listener = timer.OnTimeSpanChanged.Add([this](double span) {
    if (timerText) timerText->text = GameplayTimer::Format(span);
  });
  // Writes the time at once; otherwise the old text would stay up until the timer next reports a
  // change.
  if (timerText) timerText->text = GameplayTimer::Format(timer.CurrentTimeSpan());
}

// Can be called repeatedly: shown is cleared after the first unsubscribe, so later calls just
// switch the object off. The timer is held by raw pointer, so it must still exist when this runs,
// including from OnDestroy.
void TimerVisualiser::Hide() {
  if (shown != nullptr) shown->OnTimeSpanChanged.Remove(listener);
  shown = nullptr;
  listener = 0;
  GetGameObject().SetActive(false);
}

void TimerVisualiser::SetFreezeFillAmount(float amount) {
  if (freezeFill) freezeFill->SetFillAmount(std::clamp(amount, 0.0f, 1.0f));
}

// ---- ReplayPopupBehavior ----------------------------------------------------------------------------------

void ReplayPopupBehavior::Init() {
  // Both the page's Init and Show call this. A second pass would add the button listeners again
  // and could read the panel's position while it is off screen, losing the place it should slide
  // to.
  if (initialised) return;
  initialised = true;
  if (panel) shownPosition = panel->AnchoredPosition();
  if (coinsButton) coinsButton->AddListener([this] { PayAndRestart(); });
  if (exitButton) exitButton->AddListener([this] {
    PlayButtonSound();
    Hide();
  });
  if (canvas) canvas->SetEnabled(false);
}

void ReplayPopupBehavior::Show() {
  Init();
  isOpened = true;
  if (canvas) canvas->SetEnabled(true);
  // A popup reopened while it is still sliding out must not have the closing tweens fighting the
  // new ones.
  fadeCase.Kill();
  slideCase.Kill();
  if (fadeImage) {
    Kiln::Color c = fadeImage->GetColor();
    fadeImage->SetColor(c.WithAlpha(0.0f));
    fadeCase = Brindle::Tween::DoColor(*fadeImage, c.WithAlpha(BackdropAlpha), AnimationSeconds);
  }
  if (panel) {
    // The panel starts 2000 units below its resting place: with a resting y of 0 it slides from
    // -2000 up to 0.
    panel->SetAnchoredPosition({shownPosition.x, shownPosition.y - HiddenOffset});
    slideCase = Brindle::Tween::DoAnchoredPosition(*panel, shownPosition, AnimationSeconds).SetEasing(Brindle::Ease::Type::SineOut);
  }
  if (coinsText) coinsText->text = std::to_string(GameController::Data().replayStageCost);
  // The clock stands still while the player decides; the matching Resume is in Hide.
  if (TimerEnabled()) LevelController::Timer().Pause();
  Brindle::UIController::OnPopupWindowOpened(this);
}

void ReplayPopupBehavior::Hide() {
  // Makes a second press during the slide-out harmless, and keeps the timer from being resumed for
  // a popup that was not open.
  if (!isOpened) return;
  isOpened = false;
  fadeCase.Kill();
  slideCase.Kill();
  if (fadeImage) fadeCase = Brindle::Tween::DoColor(*fadeImage, fadeImage->GetColor().WithAlpha(0.0f), AnimationSeconds);
  // Runs once the panel has left the screen. Disabling the canvas earlier would cut the animation
  // off, and the timer stays paused until the popup is gone.
  auto arrived = [this] {
    if (canvas) canvas->SetEnabled(false);
    if (TimerEnabled()) LevelController::Timer().Resume();
  };
  if (panel) {
    slideCase = Brindle::Tween::DoAnchoredPosition(*panel, {shownPosition.x, shownPosition.y - HiddenOffset}, AnimationSeconds)
                    .SetEasing(Brindle::Ease::Type::SineIn)
                    .OnComplete(arrived);
  } else {
    arrived();
  }
  // Reported as soon as closing starts, without waiting for the slide to finish.
  Brindle::UIController::OnPopupWindowClosed(this);
}

void ReplayPopupBehavior::PayAndRestart() {
  PlayButtonSound();
  // A plank that was still falling may have completed the level under the popup: no stage is left to play
  // again, so nothing is charged.
  if (!LevelController::HasStageToReload()) {
    Hide();
    return;
  }
  const int cost = GameController::Data().replayStageCost;
  if (!CurrencyController::HasAmount(CurrencyType::Coins, cost)) return;
  CurrencyController::Substract(CurrencyType::Coins, cost);
  Hide();
  GameController::ReplayStage();
}

// ---- UIGame -----------------------------------------------------------------------------------------------

void UIGame::Init() {
  // Run this once per page, since each call adds the two button listeners again. The fade groups
  // start at alpha 0 so that PlayShowAnimation has something to fade in from.
  if (coinsPanel) coinsPanel->Init();
  if (pauseButton) pauseButton->AddListener([this] { ShowPausePopUp(); });
  if (replayButton) replayButton->AddListener([this] { ShowReplayPopup(); });
  if (pauseButtonFade) pauseButtonFade->SetAlpha(0.0f);
  if (replayButtonFade) replayButtonFade->SetAlpha(0.0f);
  if (messageBox) messageBox->Init();
  if (replayPopup) replayPopup->Init();
  if (stagePanel) stagePanel->Clear();
  if (noMoreMovesIndicator) {
    noMoreMovesIndicator->SetAlpha(0.0f);
    noMoreMovesIndicator->GetGameObject().SetActive(false);
  }
  if (stageCompletePopup) stageCompletePopup->GetGameObject().SetActive(false);
  if (timerDisplay) timerDisplay->GetGameObject().SetActive(false);
}

void UIGame::PlayShowAnimation() {
  // The buttons and the level number are switched on here, not just faded in, because
  // ActivateTutorial and the hide animation turn objects off.
  if (pauseButton) pauseButton->GetGameObject().SetActive(true);
  if (replayButton) replayButton->GetGameObject().SetActive(true);
  if (powerUpsUIController) powerUpsUIController->ShowPanels();
  if (coinsPanel) coinsPanel->Activate();
  pauseFadeCase.Kill();
  replayFadeCase.Kill();
  if (pauseButtonFade) pauseFadeCase = Brindle::Tween::DoAlpha(*pauseButtonFade, 1.0f, ButtonFadeSeconds);
  if (replayButtonFade) replayFadeCase = Brindle::Tween::DoAlpha(*replayButtonFade, 1.0f, ButtonFadeSeconds);
  if (messageBox) messageBox->Disable();
  if (levelNumberText) levelNumberText->GetGameObject().SetActive(true);
  if (TimerEnabled() && timerDisplay) timerDisplay->Show(LevelController::Timer());
  // The page counts as open right away, while the buttons are still fading; closing, by contrast,
  // is reported after the fade.
  Brindle::UIController::OnPageOpened(this);
}

void UIGame::PlayHideAnimation() {
  if (coinsPanel) coinsPanel->Disable();
  pauseFadeCase.Kill();
  replayFadeCase.Kill();
  if (pauseButtonFade) pauseFadeCase = Brindle::Tween::DoAlpha(*pauseButtonFade, 0.0f, ButtonFadeSeconds);
  // Must be reported once per hide. The replay button's fade carries it when that group exists;
  // otherwise the last line of this method calls it directly. The pause fade has the same 0.4 s
  // length and carries no callback.
  auto closed = [this] { Brindle::UIController::OnPageClosed(this); };
  if (replayButtonFade) {
    replayFadeCase = Brindle::Tween::DoAlpha(*replayButtonFade, 0.0f, ButtonFadeSeconds).OnComplete(closed);
  }
  if (messageBox) messageBox->Disable();
  if (levelNumberText) levelNumberText->GetGameObject().SetActive(false);
  if (TimerEnabled() && timerDisplay) timerDisplay->Hide();
  // Hidden without a fade, because the page itself is leaving.
  if (IsNoMoreMovesIndicatorShown()) HideNoMoreMovesIndicator(true);
  if (!replayButtonFade) closed();
}

void UIGame::UpdateLevelNumber(int levelNumber) {
  if (levelNumberText) levelNumberText->text = "LEVEL " + std::to_string(levelNumber);
}

void UIGame::SpawnLevelStages(int stages) {
  if (stagePanel) stagePanel->Spawn(stages);
}

void UIGame::SetActiveStage(int stageIndex) {
  if (stagePanel) stagePanel->Activate(stageIndex);
}

void UIGame::GideLevelStages() {
  if (stagePanel) stagePanel->Clear();
}

void UIGame::ShowStageComplete(std::function<void()> onMaxFade) {
  if (stageCompletePopup) {
    // The callback swaps the stage under the wash, so without a popup it is called directly and
    // the level still moves on.
    stageCompletePopup->Show(std::move(onMaxFade));
  } else if (onMaxFade) {
    onMaxFade();
  }
}

bool UIGame::IsNoMoreMovesIndicatorShown() const {
  return noMoreMovesIndicator && noMoreMovesIndicator->GetGameObject().ActiveSelf();
}

void UIGame::ShowNoMoreMovesIndicator() {
  if (!noMoreMovesIndicator) return;
  // Returns early if the indicator is already up and opaque. One that is partly faded goes on: its
  // running tween is killed and it rises from its current alpha, which also rescues it from a
  // fade-out.
  if (IsNoMoreMovesIndicatorShown() && noMoreMovesIndicator->Alpha() >= 1.0f) return;
  indicatorCase.Kill();
  noMoreMovesIndicator->GetGameObject().SetActive(true);
  indicatorCase = Brindle::Tween::DoAlpha(*noMoreMovesIndicator, 1.0f, IndicatorFadeSeconds);
}

void UIGame::HideNoMoreMovesIndicator(bool instantly) {
  if (!IsNoMoreMovesIndicatorShown()) return;
  indicatorCase.Kill();
  if (instantly) {
    noMoreMovesIndicator->SetAlpha(0.0f);
    noMoreMovesIndicator->GetGameObject().SetActive(false);
    return;
  }
  // The completion lambda holds its own checked pointer to the group instead of the page, so it
  // does nothing if the group is destroyed during the fade.
  Kiln::ObjectPtr<Brindle::CanvasGroup> group = noMoreMovesIndicator;
  indicatorCase = Brindle::Tween::DoAlpha(*noMoreMovesIndicator, 0.0f, IndicatorFadeSeconds).OnComplete([group] {
    if (group) group->GetGameObject().SetActive(false);
  });
}

void UIGame::ShowPausePopUp() {
  Brindle::UIController::ShowPage<UIPause>();
  PlayButtonSound();
}

void UIGame::ShowReplayPopup() {
  PlayButtonSound();
  if (replayPopup) replayPopup->Show();
}

// Switches objects off instead of fading them; PlayShowAnimation is what brings them back. Hiding
// the timer display drops its subscription but does not pause the timer.
void UIGame::ActivateTutorial() {
  if (pauseButton) pauseButton->GetGameObject().SetActive(false);
  if (levelNumberText) levelNumberText->GetGameObject().SetActive(false);
  if (replayButton) replayButton->GetGameObject().SetActive(false);
  if (powerUpsUIController) powerUpsUIController->HidePanels();
  if (TimerEnabled() && timerDisplay) timerDisplay->Hide();
}

// ---- building ---------------------------------------------------------------------------------------------

UIGame* UIGame::Build(Kiln::Transform& root) {
  // Creates and wires the objects but adds no listeners; the page does not respond until Init has
  // run. The canvas sorts at 10 by default, below the restart popup's 40.
  Brindle::RectTransform* pageRect = UIKit::MakeStretched(root, "UIGame");
  Kiln::GameObject& pageObject = pageRect->GetGameObject();
  auto* canvas = pageObject.AddComponent<Brindle::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingOrder = static_cast<int>(UILayout::Value("order.game", 10));
  auto* page = pageObject.AddComponent<UIGame>();

  Brindle::RectTransform* safe = UIKit::MakeStretched(pageObject.GetTransform(), "Safe Area");
  safe->GetGameObject().AddComponent<SafeAreaRect>();
  Kiln::Transform& t = safe->GetTransform();

  page->pauseButton = UIKit::MakeIconButton(t, "Pause Button", "game.pause", "pause", "blue");
  page->pauseButtonFade = UIKit::AddGroup(page->pauseButton->GetGameObject());
  page->replayButton = UIKit::MakeIconButton(t, "Replay Button", "game.replay", "restart", "orange");
  page->replayButtonFade = UIKit::AddGroup(page->replayButton->GetGameObject());
  page->coinsPanel = ScreenWidgets::BuildCoinsPanel(t, "game.coins", false);
  page->levelNumberText = UIKit::MakeLabel(t, "Level Number", "game.level", "LEVEL 1", 76.0f, UILayout::Color("title"));

  Brindle::RectTransform* stages = UIKit::MakeRect(t, "Stage Panel", "game.stages");
  auto* stagePanel = stages->GetGameObject().AddComponent<StagePanel>();
  stagePanel->container = stages;
  stagePanel->defaultColor = UILayout::Color("markerDefault");
  stagePanel->activeColor = UILayout::Color("markerActive");
  stagePanel->markerSize = UILayout::Size("game.stageMarker", {120.0f, 26.0f});
  stagePanel->spacerWidth = UILayout::Value("game.stageSpacer", 16.0f);
  page->stagePanel = stagePanel;

  Brindle::Image* timerPill = UIKit::MakePanel(t, "Timer", "game.timer", UILayout::Color("pill"), true);
  auto* timer = timerPill->GetGameObject().AddComponent<TimerVisualiser>();
  Brindle::Image* freeze = UIKit::MakePanel(timerPill->GetTransform(), "Freeze Fill", "", UILayout::Color("freeze"), true);
  freeze->Rect().Stretch();
  freeze->type = Brindle::Image::Type::Filled;
  freeze->SetFillAmount(0.0f);
  timer->freezeFill = freeze;
  Brindle::Text* clock = UIKit::MakeLabel(timerPill->GetTransform(), "Clock", "game.timerIcon", UIKit::Icon("clock"), 54.0f,
                                          UILayout::Color("text"));
  (void)clock;
  timer->timerText = UIKit::MakeLabel(timerPill->GetTransform(), "Time", "game.timerText", "00:00", 56.0f, UILayout::Color("text"));
  page->timerDisplay = timer;

  page->powerUpsUIController = Brindle::PUUIController::Build(*UIKit::MakeRect(t, "Power Ups Bar", "game.powerUps"), pageObject.GetTransform());

  Brindle::Image* noMoves = UIKit::MakePanel(t, "No More Moves", "game.noMoves", UILayout::Color("warning"), true);
  page->noMoreMovesIndicator = UIKit::AddGroup(noMoves->GetGameObject());
  // Lets taps through to what lies beneath, so the message does not block the restart button it
  // points to.
  page->noMoreMovesIndicator->blocksRaycasts = false;
  UIKit::MakeLabel(noMoves->GetTransform(), "Title", "game.noMovesTitle", "No more moves!", 60.0f, UILayout::Color("buttonText"));
  UIKit::MakeLabel(noMoves->GetTransform(), "Hint", "game.noMovesHint", "Tap " + UIKit::Icon("restart") + " to restart the stage",
                   40.0f, UILayout::Color("buttonText"));

  Brindle::Image* messagePanel = UIKit::MakePanel(t, "Message Box", "game.message", UILayout::Color("messagePanel"), true);
  auto* messageBox = messagePanel->GetGameObject().AddComponent<MessageBox>();
  messageBox->rect = &messagePanel->Rect();
  messageBox->messageText = UIKit::MakeLabel(messagePanel->GetTransform(), "Text", "", "", 52.0f, UILayout::Color("messageText"));
  messageBox->messageText->Rect().Stretch();
  messageBox->messageText->wordWrap = true;
  page->messageBox = messageBox;

  // The stage transition covers the whole page, outside the safe area too.
  Brindle::Image* wash = UIKit::MakeBackdrop(pageObject.GetTransform(), "Stage Complete", UILayout::Color("stageWash"));
  wash->raycastTarget = true;
  auto* transition = wash->GetGameObject().AddComponent<StageCompletePopup>();
  transition->group = UIKit::AddGroup(wash->GetGameObject());
  UIKit::MakeLabel(wash->GetTransform(), "Label", "game.stageClear", "STAGE CLEAR!", 110.0f, UILayout::Color("buttonText"));
  page->stageCompletePopup = transition;

  // The stage-restart popup draws through its own canvas, above the page.
  Brindle::RectTransform* popupRect = UIKit::MakeStretched(pageObject.GetTransform(), "Replay Popup");
  auto* popupCanvas = popupRect->GetGameObject().AddComponent<Brindle::Canvas>();
  popupCanvas->overrideSorting = true;
  popupCanvas->sortingOrder = static_cast<int>(UILayout::Value("order.replayPopup", 40));
  auto* popup = popupRect->GetGameObject().AddComponent<ReplayPopupBehavior>();
  popup->canvas = popupCanvas;
  popup->fadeImage = UIKit::MakeBackdrop(popupRect->GetTransform(), "Fade", {0, 0, 0, ReplayPopupBehavior::BackdropAlpha});
  Brindle::Image* box = UIKit::MakePanel(popupRect->GetTransform(), "Panel", "replay.panel", UILayout::Color("panel"), true);
  box->raycastTarget = true;
  popup->panel = &box->Rect();
  UIKit::MakeLabel(box->GetTransform(), "Title", "replay.title", "RESTART STAGE?", 70.0f, UILayout::Color("title"));
  Brindle::Text* text = UIKit::MakeLabel(box->GetTransform(), "Text", "replay.text",
                                         "Start this stage again from the beginning.", 44.0f, UILayout::Color("text"));
  text->wordWrap = true;
  Brindle::Text* cost = nullptr;
  // The "0" is a placeholder that ReplayPopupBehavior::Show overwrites with the current cost. The
  // caption comes back through cost so it can be rearranged below.
  popup->coinsButton = UIKit::MakeButton(box->GetTransform(), "Coins Button", "replay.coins", "0", "green", &cost);
  // The restart mark on the left half, "coin cost" on the right: the popup writes the number.
  UIKit::MakeLabel(popup->coinsButton->GetTransform(), "Icons", "replay.coinsIcons", UIKit::Icon("restart"), 64.0f,
                   UILayout::Color("buttonText"));
  // MakeButton stretched the caption across the whole face; this moves it to make room for the
  // restart mark.
  UILayout::Place(cost->Rect(), "replay.coinsPrice");
  cost->fontSize = UILayout::Font("replay.coinsPrice", cost->fontSize);
  Brindle::Text* coin = UIKit::MakeLabel(cost->GetTransform(), "Coin", "", UIKit::Icon("coin"), cost->fontSize, {1, 1, 1, 1});
  // The coin hangs on the left edge of the price and scales with its font. At size 50 it is 50
  // wide and centred at 30, so with a centred pivot it ends at 55, exactly the left margin of 1.1
  // times 50 given to the number.
  coin->Rect().SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  coin->Rect().SetSizeDelta({cost->fontSize, cost->fontSize});
  coin->Rect().SetAnchoredPosition({cost->fontSize * 0.6f, 0.0f});
  cost->marginLeft = cost->fontSize * 1.1f;
  popup->coinsText = cost;
  popup->exitButton = UIKit::MakeIconButton(box->GetTransform(), "Exit Button", "popup.close", "close", "red");
  page->replayPopup = popup;
  return page;
}

}  // namespace Velmora
