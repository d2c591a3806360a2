/*
 * Turns the active power-ups into a row of buttons and passes level, stage and use events on to
 * them. Initialise fills uiBehaviors after Build has made the widgets, and until then the loops
 * over that list have nothing to visit. State reaches the screen by two paths: Update polls the
 * behaviours' dirty flags, while RedrawPanels redraws the whole row at once. OnLevelStarted
 * settles which buttons are active before it calls Layout, since Layout places active buttons
 * only.
 */
#include "UI/Screens/PUUIController.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Game/PowerUps/PUBehavior.h"
#include "Progression/PUController.h"
#include "Progression/PUSettings.h"
#include "UI/Screens/PUUIBehavior.h"
#include "UI/Screens/PUUIPopups.h"
#include "UI/Screens/UIKit.h"
#include "UI/Screens/UILayout.h"

namespace Brindle {

PUUIController* PUUIController::Build(RectTransform& rect, Kiln::Transform& popupParent) {
  auto* bar = rect.GetGameObject().AddComponent<PUUIController>();
  bar->containerTransform = &rect;
  const float side = Velmora::UILayout::Value("game.powerUpButton", 190.0f);
  bar->buttonSize = {side, side};
  Text* message = Velmora::UIKit::MakeLabel(rect.GetTransform(), "Floating Text", "game.powerUpMessage", "", 54.0f,
                                            Velmora::UILayout::Color("gold"));
  message->raycastTarget = false;
  bar->floatingText = message;
  bar->floatingTextRectTransform = &message->Rect();
  message->GetGameObject().SetActive(false);
  bar->powerUpPurchasePanel = PUUIPurchasePanel::Build(popupParent);
  bar->powerUpUnlockPanel = PUUIUnlockPanel::Build(popupParent);
  return bar;
}

void PUUIController::Awake() { Velmora::StageLoader::SetStageStartedListener(this); }

void PUUIController::OnDestroy() {
  // Clears the slot only while it still holds this bar, so a bar that registered later keeps
  // receiving stage starts.
  if (Velmora::StageLoader::StageStartedListener() == this) Velmora::StageLoader::SetStageStartedListener(nullptr);
  floatingTextTweenCase.Kill();
}

void PUUIController::Initialise(PUController& controller) {
  powerUpController = &controller;
  if (floatingTextRectTransform) {
    defaultFloatingTextWidth = floatingTextRectTransform->SizeDelta().x;
    defaultFloatingTextPosition = floatingTextRectTransform->AnchoredPosition();
  }
  // Buttons of an earlier call are destroyed first, so initialising again does not leave a second
  // row.
  for (PUUIBehavior* button : uiBehaviors) Kiln::Destroy(&button->GetGameObject());
  uiBehaviors.clear();
  if (containerTransform) {
    for (PUBehavior* behavior : PUController::ActivePowerUps()) {
      PUUIBehavior* button = PUUIBehavior::Build(containerTransform->GetTransform(), buttonSize);
      button->Initialise(*behavior, *this);
      uiBehaviors.push_back(button);
    }
  }
  if (powerUpPurchasePanel) powerUpPurchasePanel->Init();
}

void PUUIController::Update() {
  for (PUUIBehavior* button : uiBehaviors) {
    PUBehavior* behavior = button->Behavior();
    if (behavior != nullptr && behavior->IsDirty()) button->Redraw();
  }
}

void PUUIController::RedrawPanels() {
  for (PUUIBehavior* button : uiBehaviors) button->Redraw();
}

void PUUIController::OnPowerUpUsed(PUBehavior& behavior) {
  RedrawPanels();
  const std::string message = behavior.GetFloatingMessage();
  if (!message.empty()) SpawnFloatingText(message);
}

void PUUIController::OnLevelStarted(int levelNumber) {
  std::vector<PUSettings*> opened;
  for (PUUIBehavior* button : uiBehaviors) {
    PUBehavior* behavior = button->Behavior();
    if (behavior == nullptr) continue;
    if (!behavior->IsActive()) {
      button->Disable();
      continue;
    }
    // The lock state is set before Activate, so the button is already locked or open when it
    // appears.
    button->SetBlockState(levelNumber);
    button->Activate();
    button->OnLevelStarted(levelNumber);
    const PUSettings& settings = behavior->Settings();
    // The level must match exactly: a power-up with required level 5 is announced at level 5, not
    // at 4 or 6, and not on a replay once it is unlocked.
    if (settings.RequiredLevel() != 0 && settings.RequiredLevel() == levelNumber && !settings.IsUnlocked()) {
      opened.push_back(&behavior->Settings());
    }
  }
  Layout();
  if (!opened.empty() && powerUpUnlockPanel) powerUpUnlockPanel->Show(opened);
}

void PUUIController::Layout() {
  // The buttons of the level side by side, centred, evenly spread over the bar's width.
  std::vector<PUUIBehavior*> shown;
  for (PUUIBehavior* button : uiBehaviors) {
    if (button->IsActive()) shown.push_back(button);
  }
  // An empty row must stop here, because size() - 1 is unsigned and would wrap round to a huge
  // number.
  if (shown.empty() || !containerTransform) return;
  const float width = containerTransform->Size().x;
  // The gap is capped at 0.45 of a button. Three 190-unit buttons in a bar 700 wide leave 130
  // units, so the gap is 65; in a bar 900 wide it would be 165 and is cut to 85.5. A single button
  // takes 0, which avoids dividing by zero.
  const float gap = shown.size() > 1 ? std::min(buttonSize.x * 0.45f,
                                                (width - buttonSize.x * static_cast<float>(shown.size())) /
                                                    static_cast<float>(shown.size() - 1))
                                     : 0.0f;
  // Too narrow a bar gives a negative gap; it becomes 0, so the buttons touch rather than overlap
  // and the row runs past the bar's ends.
  const float step = buttonSize.x + std::max(0.0f, gap);
  // Half the span to the left of centre: three buttons with step 255 land at -255, 0 and 255.
  float x = -step * static_cast<float>(shown.size() - 1) * 0.5f;
  for (PUUIBehavior* button : shown) {
    auto* rect = button->GetGameObject().GetComponent<RectTransform>();
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetAnchoredPosition({x, 0.0f});
    x += step;
  }
}

void PUUIController::OnStageStarted() {
  for (PUUIBehavior* button : uiBehaviors) button->OnStageStarted();
}

void PUUIController::OnLevelFinished() {
  for (PUUIBehavior* button : uiBehaviors) button->OnLevelFinished();
}

void PUUIController::SpawnFloatingText(const std::string& text) {
  if (!floatingText || !floatingTextRectTransform) return;
  // An earlier rise is stopped first, or it would go on moving the label under the new text.
  floatingTextTweenCase.Kill();
  Text& label = *floatingText;
  RectTransform& rect = *floatingTextRectTransform;
  label.GetGameObject().SetActive(true);
  label.text = text;
  rect.SetSizeDelta({defaultFloatingTextWidth, label.PreferredHeight(defaultFloatingTextWidth)});
  rect.SetAnchoredPosition(defaultFloatingTextPosition);
  // The callback checks this handle when it fires, so a label destroyed during the rise is left
  // alone.
  Kiln::ObjectPtr<Text> shown(&label);
  floatingTextTweenCase = Tween::DoAnchoredPosition(rect, defaultFloatingTextPosition + Kiln::Vector2{0.0f, FloatingTextRise},
                                                    floatingTextDelay)
                              .SetEasing(floatingTextEasing)
                              .OnComplete([shown] {
                                if (Text* t = shown.Get()) t->GetGameObject().SetActive(false);
                              });
}

// Only the objects are switched off; the buttons' own active state is not written here, which lets
// ShowPanels bring back just those the level uses.
void PUUIController::HidePanels() {
  for (PUUIBehavior* button : uiBehaviors) button->GetGameObject().SetActive(false);
}

void PUUIController::ShowPanels() {
  for (PUUIBehavior* button : uiBehaviors) {
    if (button->IsActive()) button->GetGameObject().SetActive(true);
  }
}

void PUUIController::HidePanel(PUType type) {
  if (PUUIBehavior* button = GetPanel(type)) button->GetGameObject().SetActive(false);
}

void PUUIController::ShowPanel(PUType type) {
  if (PUUIBehavior* button = GetPanel(type); button != nullptr && button->IsActive()) button->GetGameObject().SetActive(true);
}

PUUIBehavior* PUUIController::GetPanel(PUType type) const {
  for (PUUIBehavior* button : uiBehaviors) {
    if (button->Settings() != nullptr && button->Settings()->Type() == type) return button;
  }
  return nullptr;
}

}  // namespace Brindle
