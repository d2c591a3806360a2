#pragma once
// One floating text in the world: a text renderer on the same object that rises and fades, then
// deactivates its object (back to the controller's pool). Made by FloatingTextController. Main thread only.

#include <functional>
#include <string>

#include "Engine/Component.h"
#include "Engine/Vector.h"
#include "Framework/FloatingTextStyle.h"

namespace Kiln {
class TextRenderer;
}

namespace Brindle {

class FloatingTextBehavior final : public Kiln::Component {
 public:
  // Starts showing text at world position with style.
  void Activate(const std::string& text, Kiln::Vector3 position, const FloatingTextStyle& style);
  // True while rising.
  bool IsPlaying() const { return playing; }
  // Seconds since Activate (game time).
  float ElapsedSeconds() const { return elapsedSeconds; }
  // Runs once when the text has faded out (before the object returns to the pool).
  std::function<void()> onFinished;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Apply();

  Kiln::TextRenderer* label = nullptr;
  FloatingTextStyle style;
  Kiln::Vector3 start;
  float elapsedSeconds = 0.0f;
  bool playing = false;
};

}  // namespace Brindle
