#pragma once
// The page controller: one component on the main UI canvas, reached through static calls. It owns the
// pages below it (screens and popups), shows and hides them with their animations, forwards their opened
// and closed reports as notifications, and keeps the stack of open popup windows (anything that reports
// itself as one: pages, panels, dialogs), so that board input can ignore taps while a popup is open.
// Main thread only.

#include <functional>
#include <vector>

#include "Engine/Component.h"
#include "Engine/GameObject.h"
#include "Framework/CallbackList.h"

namespace Brindle {

class Canvas;
class CanvasScaler;
class UIPage;

class UIController final : public Kiln::Component {
 public:
  // Below this height-to-width ratio the screen counts as a tablet.
  static constexpr float TabletAspectRatio = 1.5f;

  void Awake() override;
  void OnDestroy() override;

  // Finds every page below the controller (inactive ones included), calls their Init, hides their
  // canvases and raises Initialised.
  static void Init();
  // The controller, or nullptr.
  static UIController* Instance();
  // The main canvas (on the controller's object), or nullptr.
  static Canvas* MainCanvas();
  // The main canvas scaler, or nullptr.
  static CanvasScaler* MainScaler();
  // True on wide screens (height / width below 1.5).
  static bool IsTablet();

  // The page of type T, or nullptr.
  template <class T>
  static T* GetPage() {
    for (UIPage* page : Pages()) {
      if (auto* typed = dynamic_cast<T*>(page)) return typed;
    }
    return nullptr;
  }
  // Shows a page: enables its canvas and plays its show animation (nothing when already displayed).
  static void ShowPage(UIPage* page);
  // Hides a page with its animation; onClosed runs once the page reports closed. Nothing (and no callback)
  // when it is not displayed.
  static void HidePage(UIPage* page, std::function<void()> onClosed = nullptr);
  // Switches a page off at once, without animation (reported closed).
  static void DisablePage(UIPage* page);
  template <class T>
  static void ShowPage() { ShowPage(GetPage<T>()); }
  template <class T>
  static void HidePage(std::function<void()> onClosed = nullptr) { HidePage(GetPage<T>(), std::move(onClosed)); }
  template <class T>
  static void DisablePage() { DisablePage(GetPage<T>()); }
  // True when the page of type T is displayed.
  template <class T>
  static bool IsDisplayed() {
    const T* page = GetPage<T>();
    return page != nullptr && IsDisplayed(page);
  }
  static bool IsDisplayed(const UIPage* page);
  // Every page found by Init.
  static const std::vector<UIPage*>& Pages();

  // A page reports the end of its show animation.
  static void OnPageOpened(UIPage* page);
  // A page reports the end of its hide animation: its canvas goes off and pending close callbacks run.
  static void OnPageClosed(UIPage* page);
  // Something reports itself as an open popup window (opening the same one twice counts once).
  static void OnPopupWindowOpened(const void* popup);
  // A popup window reports itself closed.
  static void OnPopupWindowClosed(const void* popup);
  // True while any popup window is open.
  static bool IsPopupOpened();
  // Open popup windows, oldest first.
  static const std::vector<const void*>& OpenPopups();

  // Drops a page that is being freed from the page list and the open popups (UIPage's destructor calls it).
  static void ForgetPage(const UIPage* page);

  // Switches every page off without animation, forgets open popups and raises PagesReset.
  static void ResetPages();

  // Raised after Init.
  static CallbackList<>& Initialised();
  // Raised when a page reports opened.
  static CallbackList<UIPage*>& PageOpened();
  // Raised when a page reports closed (or is switched off).
  static CallbackList<UIPage*>& PageClosed();
  // Raised by ResetPages and when the controller is destroyed.
  static CallbackList<>& PagesReset();

  // Forgets the controller, pages, popups and listeners (tests, restart).
  static void UnloadStatic();
};

}  // namespace Brindle
