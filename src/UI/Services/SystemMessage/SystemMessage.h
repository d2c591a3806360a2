#pragma once
// An older single-message banner with a loading panel. It stays in the UI, though nothing in the game shows
// it. The first instance to start becomes the service. Times are unscaled. Main thread only.

#include <string>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Framework/TweenCase.h"

namespace Kiln {
class GameObject;
}

namespace Brindle {
class CanvasGroup;
class RectTransform;
class Text;
}

namespace Velmora {

class SystemMessage final : public Kiln::Component {
 public:
  // Turn of the loading icon, degrees per second around the screen axis.
  static constexpr float LoadingIconDegreesPerSecond = -50.0f;
  // Fade-out of a message after its time, and after a tap, seconds.
  static constexpr float FadeOutSeconds = 0.5f;
  static constexpr float TapFadeOutSeconds = 0.3f;

  // Authored parts (not owned).
  Kiln::ObjectPtr<Kiln::GameObject> messagePanel;
  Kiln::ObjectPtr<Brindle::Text> messageText;
  Kiln::ObjectPtr<Kiln::GameObject> loadingPanel;
  Kiln::ObjectPtr<Kiln::GameObject> loadingIcon;
  Kiln::ObjectPtr<Brindle::Text> loadingStatusText;

  // Shows message for durationSeconds, then fades it out. Ignored while loading; without an instance the
  // message and an error are logged.
  static void ShowMessage(const std::string& message, float durationSeconds);
  // Hides the message and shows the loading panel (once).
  static void ShowLoadingPanel();
  // Sets the loading status text.
  static void ChangeLoadingMessage(const std::string& text);
  // Hides the loading panel.
  static void HideLoadingPanel();
  // The instance, or nullptr.
  static SystemMessage* Instance();
  // True while the loading panel is up.
  bool IsLoading() const { return isLoading; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void FadeOut(float durationSeconds);
  void StopAnimation();

  Kiln::ObjectPtr<Brindle::CanvasGroup> group;
  Brindle::TweenCase animation;
  bool isLoading = false;
};

}  // namespace Velmora
