#pragma once
// One button of the power-up bar: the power-up's icon on its colour, the count (or a "+" buy marker at 0),
// the busy overlay, the selection outline while armed, the countdown of a running freeze, and the lock
// ("LEVEL n") before the power-up opens. A press buys, arms or uses it (see OnButtonClicked). Made and
// driven by PUUIController. Main thread only.

#include <string>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/TweenCase.h"

namespace Kiln {
class Transform;
}

namespace Brindle {

class Button;
class Image;
class PUBehavior;
class PUSettings;
class PUUIController;
class Text;

// A pattern with "{0}" filled in with a number ("x{0}" → "x3"); an empty pattern writes the plain number.
std::string FormatPowerUpAmount(const std::string& pattern, int amount);

class PUUIBehavior final : public Kiln::Component {
 public:
  // Text of the lock group; "{0}" is the required level.
  static constexpr const char* LockFormat = "LEVEL {0}";
  // Scale-in when the button is shown at a level start.
  static constexpr float ShowSeconds = 0.3f;
  // Alpha of the icon while a freeze counts down.
  static constexpr float TimerIconAlpha = 0.3f;
  // Bounce after a successful press: scale reached and seconds each way.
  static constexpr float BounceScale = 1.15f;
  static constexpr float BounceSeconds = 0.1f;

  // Display parts (set by Build).
  Kiln::ObjectPtr<Image> background;
  Kiln::ObjectPtr<Text> icon;
  Kiln::ObjectPtr<Kiln::GameObject> normalGroup;
  Kiln::ObjectPtr<Kiln::GameObject> amountGroup;
  Kiln::ObjectPtr<Text> amountText;
  Kiln::ObjectPtr<Kiln::GameObject> buyMarker;
  Kiln::ObjectPtr<Kiln::GameObject> busyOverlay;
  Kiln::ObjectPtr<Kiln::GameObject> selectionOutline;
  Kiln::ObjectPtr<Kiln::GameObject> timerGroup;
  Kiln::ObjectPtr<Text> timerText;
  Kiln::ObjectPtr<Image> timerBackground;
  Kiln::ObjectPtr<Kiln::GameObject> lockGroup;
  Kiln::ObjectPtr<Text> lockText;
  Kiln::ObjectPtr<Button> button;

  // Builds a hidden button of size under parent.
  static PUUIBehavior* Build(Kiln::Transform& parent, Kiln::Vector2 size);

  // Keeps the behaviour and its settings, draws the icon and colour, redraws; the button starts hidden.
  void Initialise(PUBehavior& behavior, PUUIController& owner);
  // Count or buy marker, busy overlay, selection outline, freeze countdown; clears the behaviour's dirty flag.
  void Redraw();
  // Locked below the required level: the lock group shows "LEVEL n" instead of the normal elements.
  void SetBlockState(int levelNumber);
  // Shows the button with its scale-in, then redraws.
  void Activate();
  // Hides the button for the level.
  void Disable();
  void OnLevelStarted(int levelNumber) { (void)levelNumber; }
  // A new stage: the countdown display stops and the level timer's freeze fill empties.
  void OnStageStarted();
  // The level ended: the behaviour is reset, the countdown display ends, the button is redrawn.
  void OnLevelFinished();
  // A press: locked → nothing; count 0 → the purchase pop-up; busy → nothing; otherwise arm or use.
  void OnButtonClicked();

  PUBehavior* Behavior() const { return behavior.Get(); }
  PUSettings* Settings() const { return settings; }
  bool IsActive() const { return isActive; }
  bool IsLocked() const { return isLocked; }
  // True while the freeze countdown is shown.
  bool IsTimerActive() const { return isTimerActive; }

  void Update() override;

 private:
  void StartTimerDisplay();
  void StepTimerDisplay();
  void EndTimerDisplay();
  void Bounce();

  Kiln::ObjectPtr<PUBehavior> behavior;
  PUSettings* settings = nullptr;
  PUUIController* owner = nullptr;
  bool isTimerActive = false;
  bool isActive = false;
  bool isLocked = false;
  TweenCase showCase;
  TweenCase bounceCase;
};

}  // namespace Brindle
