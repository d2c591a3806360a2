#pragma once
// The host's full-screen blocking panel: a message and one Retry button over a dark backdrop, built in code
// on first use and kept across scene loads. It sits above the game's UI and the loading screen and blocks
// every tap below it; toasts stay visible above it. Retry hides the panel (forgetting the action) before it
// runs the action, so an action that fails again may show the panel with a new text. Main thread only.

#include <functional>
#include <string>

namespace Kiln {
class GameObject;
}

namespace Velmora::Sdk {

class SdkHostErrorPanel {
 public:
  static constexpr const char* RootName = "[OrvaneSdk Error Panel]";
  static constexpr int SortingOrder = 32000;

  // Builds the panel on first use, stores onRetry (replacing any earlier action), sets the message ("Unable
  // to start online services. Please restart the game." when empty) and shows it.
  static void Show(const std::string& message, std::function<void()> onRetry);
  // Hides the panel if it exists and forgets the Retry action. Creates nothing.
  static void Hide();
  // The panel exists and is shown.
  static bool IsVisible();
  // The message shown (or last shown); "" before the first Show.
  static std::string Message();
  // What the Retry button does: take the action, hide, run the taken action.
  static void PressRetry();
  // The panel's root object, or nullptr before the first Show (tests, screenshots).
  static Kiln::GameObject* Root();

  // Destroys the panel and forgets the action (engine reset in tests; the panel otherwise lives as long as
  // the process).
  static void UnloadStatic();
};

}  // namespace Velmora::Sdk
