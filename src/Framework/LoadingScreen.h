#pragma once
// The loading screen: a full-screen overlay (the game's colours, its name, a status line and a progress bar)
// shown while start-up runs and the game scene loads behind it. It survives scene loads and stays until the
// game says it may hide (MarkAsReadyToHide), then fades out over FadeSeconds of unscaled time and removes
// itself. It catches every tap while shown, so nothing behind it reacts. Static service; main thread only.

#include <functional>
#include <string>
#include <vector>

#include "Engine/Component.h"

namespace Brindle {

class CanvasGroup;
class Image;
class Text;

class LoadingScreen final : public Kiln::Component {
 public:
  // Name of the overlay object.
  static constexpr const char* OverlayName = "[Loading Screen]";
  // Sorting order: above the game's UI, below the host's error panel (32000), which must be seen and answered
  // while the game is held behind this screen, and below toasts (a startup toast shows over it).
  static constexpr int SortingOrder = 31900;
  // Length of the fade-out, seconds.
  static constexpr float FadeSeconds = 0.4f;

  // Shows the loading screen (creates it when missing; a hiding one comes back at full opacity).
  static LoadingScreen* Show();
  // Sets the status line under the title.
  static void SetLoadingText(const std::string& text);
  // Sets the progress bar, 0-1.
  static void SetProgress(float progress);
  // The game is ready: fade out and go. onHidden (optional) runs once it is gone; at once when nothing is
  // shown.
  static void MarkAsReadyToHide(std::function<void()> onHidden = nullptr);
  // True while the overlay exists (fading out included).
  static bool IsShown();
  // True while it fades out.
  static bool IsHiding();
  // The overlay, or nullptr.
  static LoadingScreen* Instance();
  // Removes the overlay at once (in-process restart, tests).
  static void UnloadStatic();

  void Update() override;
  void OnDestroy() override;

 private:
  void Build();

  CanvasGroup* group = nullptr;
  Image* bar = nullptr;
  Text* status = nullptr;
  bool hiding = false;
  float fadeElapsedSeconds = 0.0f;
  std::vector<std::function<void()>> onHiddenCallbacks;
};

}  // namespace Brindle
