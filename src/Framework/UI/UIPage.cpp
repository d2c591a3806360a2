/*
 * Gives pages their default behaviour: both animations report their end within the call itself,
 * and switching the canvas does nothing when the page's object has none.
 */
#include "Framework/UI/UIPage.h"

#include "Engine/GameObject.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/UIController.h"

namespace Brindle {

UIPage::~UIPage() { UIController::ForgetPage(this); }

void UIPage::PlayShowAnimation() { UIController::OnPageOpened(this); }

void UIPage::PlayHideAnimation() { UIController::OnPageClosed(this); }

Canvas* UIPage::GetCanvas() const { return GetComponent<Canvas>(); }

void UIPage::EnableCanvas() {
  if (Canvas* canvas = GetCanvas()) canvas->SetEnabled(true);
}

void UIPage::DisableCanvas() {
  if (Canvas* canvas = GetCanvas()) canvas->SetEnabled(false);
}

}  // namespace Brindle
