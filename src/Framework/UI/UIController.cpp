/*
 * Keeps track of which pages and popups are open and tells listeners, with all data in one static
 * state object. Awake registers the instance, and Init must follow to collect the pages. A show or
 * hide request flips the page's flag and starts its animation; the page then reports back through
 * OnPageOpened or OnPageClosed, which raise the notifications. The closed report also switches off
 * the canvas and runs waiting callbacks.
 */
#include "Framework/UI/UIController.h"

#include <algorithm>

#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/Screen.h"
#include "Framework/UI/UIPage.h"
#include "Engine/StaticReset.h"

namespace Brindle {

namespace {

struct ControllerState {
  Kiln::ObjectPtr<UIController> instance;
  // Plain pointers that don't own the pages; each page's destructor takes itself out through
  // ForgetPage.
  std::vector<UIPage*> pages;
  // Addresses serve only as identities here and are never dereferenced.
  std::vector<const void*> popups;
  std::vector<std::pair<Kiln::ObjectPtr<UIPage>, std::function<void()>>> closeCallbacks;
  CallbackList<> initialised;
  CallbackList<UIPage*> pageOpened;
  CallbackList<UIPage*> pageClosed;
  CallbackList<> pagesReset;
};

ControllerState& State() {
  static ControllerState state;
  return state;
}

// Moves the page's callbacks out of the list before running them, because a callback may hide
// another page and so add to the list. Entries whose page has been destroyed are dropped without
// running.
void RunCloseCallbacks(UIPage* page) {
  auto& callbacks = State().closeCallbacks;
  std::vector<std::function<void()>> due;
  std::erase_if(callbacks, [&](auto& entry) {
    UIPage* owner = entry.first.Get();
    if (owner != nullptr && owner != page) return false;
    if (owner == page && entry.second) due.push_back(std::move(entry.second));
    return true;
  });
  for (auto& callback : due) callback();
}

}  // namespace

void UIController::Awake() {
  State().instance = this;
  EventSystem::Init();
}

void UIController::OnDestroy() {
  ControllerState& state = State();
  // When a newer controller has taken over, the old one's destruction must not wipe the new one's
  // state.
  if (state.instance.Get() != this && state.instance) return;
  // Raised before anything is cleared, so listeners can still reach the page list.
  state.pagesReset.Raise();
  state.instance = nullptr;
  state.pages.clear();
  state.popups.clear();
  state.closeCallbacks.clear();
}

void UIController::Init() {
  ControllerState& state = State();
  UIController* controller = state.instance.Get();
  if (controller == nullptr) return;
  state.pages = controller->GetGameObject().GetComponentsInChildren<UIPage>(true);
  // Every page is switched off before the first Init runs, so a page that shows itself or another
  // during Init isn't hidden again by this loop.
  for (UIPage* page : state.pages) {
    page->isPageDisplayed = false;
    page->DisableCanvas();
  }
  for (UIPage* page : state.pages) page->Init();
  state.initialised.Raise();
}

UIController* UIController::Instance() { return State().instance.Get(); }

Canvas* UIController::MainCanvas() {
  UIController* controller = Instance();
  return controller != nullptr ? controller->GetComponent<Canvas>() : nullptr;
}

CanvasScaler* UIController::MainScaler() {
  UIController* controller = Instance();
  return controller != nullptr ? controller->GetComponent<CanvasScaler>() : nullptr;
}

bool UIController::IsTablet() {
  // Height 1920 by width 1080 gives 1.78, not a tablet; 2048 by 1536 gives 1.33, a tablet. A
  // landscape screen is below 1 and so counts as one too.
  return static_cast<float>(Screen::Height()) / static_cast<float>(Screen::Width()) < TabletAspectRatio;
}

const std::vector<UIPage*>& UIController::Pages() { return State().pages; }

bool UIController::IsDisplayed(const UIPage* page) { return page != nullptr && page->isPageDisplayed; }

void UIController::ShowPage(UIPage* page) {
  if (page == nullptr || page->isPageDisplayed) return;
  page->isPageDisplayed = true;
  page->EnableCanvas();
  page->PlayShowAnimation();
}

void UIController::HidePage(UIPage* page, std::function<void()> onClosed) {
  if (page == nullptr || !page->isPageDisplayed) return;
  // The flag and the callback must be in place before the animation starts: the default animation
  // reports closed inside the call, and OnPageClosed reads both.
  page->isPageDisplayed = false;
  if (onClosed) State().closeCallbacks.emplace_back(page, std::move(onClosed));
  page->PlayHideAnimation();
}

// Unlike HidePage it doesn't check the flag, so a page that is already hidden is reported closed
// again.
void UIController::DisablePage(UIPage* page) {
  if (page == nullptr) return;
  page->isPageDisplayed = false;
  OnPageClosed(page);
}

void UIController::OnPageOpened(UIPage* page) {
  if (page == nullptr) return;
  State().pageOpened.Raise(page);
}

void UIController::OnPageClosed(UIPage* page) {
  if (page == nullptr) return;
  // A page shown again before its hide animation ended stays visible.
  if (!page->isPageDisplayed) page->DisableCanvas();
  // Runs even if the page was shown again meanwhile, and before the PageClosed listeners hear of
  // it.
  RunCloseCallbacks(page);
  State().pageClosed.Raise(page);
}

void UIController::OnPopupWindowOpened(const void* popup) {
  auto& popups = State().popups;
  if (popup == nullptr || std::find(popups.begin(), popups.end(), popup) != popups.end()) return;
  popups.push_back(popup);
}

void UIController::OnPopupWindowClosed(const void* popup) { std::erase(State().popups, popup); }

bool UIController::IsPopupOpened() { return !State().popups.empty(); }

const std::vector<const void*>& UIController::OpenPopups() { return State().popups; }

void UIController::ForgetPage(const UIPage* page) {
  ControllerState& state = State();
  std::erase(state.pages, page);
  // Finds the page only if it was registered under the same address that its UIPage pointer
  // converts to.
  std::erase(state.popups, static_cast<const void*>(page));
}

void UIController::ResetPages() {
  ControllerState& state = State();
  for (UIPage* page : state.pages) {
    page->isPageDisplayed = false;
    page->DisableCanvas();
  }
  state.popups.clear();
  // Waiting close callbacks are dropped without running, and PageClosed isn't raised for the
  // pages; listeners get the one PagesReset instead.
  state.closeCallbacks.clear();
  state.pagesReset.Raise();
}

CallbackList<>& UIController::Initialised() { return State().initialised; }
CallbackList<UIPage*>& UIController::PageOpened() { return State().pageOpened; }
CallbackList<UIPage*>& UIController::PageClosed() { return State().pageClosed; }
CallbackList<>& UIController::PagesReset() { return State().pagesReset; }

// Also drops the listeners, which OnDestroy keeps.
void UIController::UnloadStatic() { State() = ControllerState{}; }

KILN_STATIC_RESET("UIController", Kiln::ResetScope::Session, &UIController::UnloadStatic,
                  [] { return Kiln::ResetStateText(State().instance.Get() != nullptr, State().pages.size(), State().popups.size(), State().closeCallbacks.size(), State().initialised.Count(), State().pageOpened.Count(), State().pageClosed.Count(), State().pagesReset.Count()); })

}  // namespace Brindle
