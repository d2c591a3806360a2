#pragma once
// Short self-dismissing messages drawn above everything else; any code may call it without owning a
// screen. At most three are on screen at once, stacked inside the safe area; more wait in a bounded
// priority queue; messages with the same merge key fold into one, and numeric messages add up their
// amounts (see ToastQueue for the rules). Times are unscaled real time, so toasts run while the game is
// frozen.
//
// The first message creates the overlay: a persistent object "[Toast Overlay]" with a screen-space canvas
// at sorting order 32767 and a canvas scaler copied from the main UI canvas. It is emptied on every scene
// change and when the page controller resets; a closing page takes its own toasts with it. The per-frame
// step runs after all ordinary updates. Static facade over one component; main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Engine/Component.h"
#include "UI/Services/Toast/ToastOptions.h"

namespace Brindle {

class Canvas;
class CanvasScaler;
class RectTransform;
class ToastQueue;
class UIPage;

class Toast final : public Kiln::Component {
 public:
  // Name of the overlay object.
  static constexpr const char* OverlayName = "[Toast Overlay]";
  // Sorting order of the overlay canvas: above every other canvas.
  static constexpr int SortingOrder = 32767;
  static constexpr float DefaultFontSize = 62.0f;
  // Most toasts on screen at once, most waiting, seconds between two appearing, and the largest gap between
  // stacked toasts in canvas units (the queue's rules; see ToastQueue).
  static constexpr int MaxVisible = 3;
  static constexpr int MaxPending = 16;
  static constexpr double ShowInterval = 0.12;
  static constexpr float StackGap = 12.0f;

  // Shows a text message; null-like (empty) or blank text is ignored.
  static void Show(const std::string& text, const ToastOptions& options = {});
  // Shows a numeric message whose text is format(amount), recomputed when merges change the amount.
  // Throws Kiln::ArgumentError naming "format" when format is empty.
  static void ShowAmount(int64_t amount, std::function<std::string(int64_t)> format, const ToastOptions& options = {});
  // Empties the queue and removes every shown toast (nothing without an overlay).
  static void HideAll();
  // Removes waiting and shown toasts with that merge key (an empty key does nothing).
  static void ClearByKey(const std::string& key);
  // Removes waiting and shown toasts owned by that page (null: toasts without an owner).
  static void ClearByPage(const UIPage* page);
  // Copies the main UI canvas scaler's settings to the overlay's scaler (scale with screen size at
  // 1080 × 1920 when there is no main scaler) and re-lays the toasts.
  static void SyncCanvasScale();

  // The overlay component, or nullptr before the first message.
  static Toast* Instance();
  // The rules engine of the overlay (tests read its state).
  ToastQueue& Queue() { return *queue; }
  // The overlay's canvas scaler.
  CanvasScaler* Scaler() const;

  Toast();
  ~Toast() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  class Measurer;
  static Toast* EnsureInstance();
  void Prepare();
  void Step();
  void Subscribe();
  void Unsubscribe();

  std::unique_ptr<Measurer> measurer;
  std::unique_ptr<ToastQueue> queue;
  int hookId = 0;
  uint64_t hookedAppId = 0;  // the App hookId belongs to (0: none)
  int sceneListenerId = 0;
  int initialisedListenerId = 0;
  int pageClosedListenerId = 0;
  int pagesResetListenerId = 0;
};

}  // namespace Brindle
