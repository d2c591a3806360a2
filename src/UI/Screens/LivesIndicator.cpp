/*
 * Keeps the lives display in step with LivesSystem: between OnEnable and OnDisable it holds a
 * status listener, and each reported change goes to Draw, which sets the count, the time text, the
 * button and the layout. Start settles whether the add button can be used, and Draw reads that
 * flag. Show and Hide share one fade tween and do nothing without a fade group.
 */
#include "UI/Screens/LivesIndicator.h"

#include "Engine/GameObject.h"
#include "Framework/Tween.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/CanvasGroup.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "Progression/LivesStatus.h"
#include "Progression/LivesSystem.h"
#include "UI/Screens/UIAddLivesPanel.h"

namespace Velmora {

void LivesIndicator::Start() {
  if (addButton && UIAddLivesPanel::Exists()) {
    addButton->GetGameObject().SetActive(true);
    addButton->AddListener([] { UIAddLivesPanel::Show(); });
    addButonEnabled = true;
  } else {
    if (addButton) addButton->GetGameObject().SetActive(false);
    addButonEnabled = false;
  }
  // Drawn after the flag is settled, since the button's visibility and the text's layout depend on
  // it.
  if (LivesSystem::Status()) Draw(*LivesSystem::Status());
}

void LivesIndicator::OnEnable() {
  // A zero handle means not subscribed, so a repeated enable cannot add a second listener.
  if (statusListener == 0) statusListener = LivesSystem::AddStatusChanged([this](LivesStatus& status) { Draw(status); });
}

void LivesIndicator::OnDisable() {
  LivesSystem::RemoveStatusChanged(statusListener);
  statusListener = 0;
}

void LivesIndicator::Show() {
  if (!fadeGroup) return;
  fadeCase.Kill();
  fadeGroup->SetAlpha(0.0f);
  fadeCase = Brindle::Tween::DoAlpha(*fadeGroup, 1.0f, FadeSeconds);
}

void LivesIndicator::Hide() {
  if (!fadeGroup) return;
  // The fade starts from the current alpha, so hiding during a fade-in does not jump to full
  // opacity first.
  fadeCase.Kill();
  fadeCase = Brindle::Tween::DoAlpha(*fadeGroup, 0.0f, FadeSeconds);
}

void LivesIndicator::Draw(const LivesStatus& status) {
  bool infinite = status.InfiniteMode();
  if (infinityImage) infinityImage->SetActive(infinite);
  if (livesCountText) {
    livesCountText->GetGameObject().SetActive(!infinite);
    livesCountText->text = std::to_string(status.LivesCount());
  }
  if (durationText) {
    if (infinite) durationText->text = LivesSystem::GetFormatedTime(status.InfiniteModeTime());
    else if (status.NewLifeTimerEnabled()) durationText->text = LivesSystem::GetFormatedTime(status.NewLifeTime());
    else durationText->text = LivesSystem::TEXT_FULL;
  }
  // An infinite period hides the add button even when it is usable, and the duration text then
  // takes the placement without the button.
  bool addVisible = !infinite && addButonEnabled;
  if (addButton) addButton->GetGameObject().SetActive(addVisible);
  if (durationText) {
    const Layout& layout = addVisible ? withAddButton : withoutAddButton;
    Brindle::RectTransform& rect = durationText->Rect();
    rect.SetAnchoredPosition(layout.anchoredPosition);
    rect.SetSizeDelta(layout.sizeDelta);
  }
}

}  // namespace Velmora
