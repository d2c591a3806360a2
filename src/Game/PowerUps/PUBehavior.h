#pragma once
// The behaviour of one power-up on the board: an engine component made from the power-up's template and driven
// only by PUController. The concrete behaviours (remove a plank, add a hole, remove a screw, the timer) live
// beside it in Game/PowerUps, since they act on the board. Selectable power-ups wait for a board tap
// (ApplyToElement); the others act at once (Activate). A busy power-up may be neither used nor selected. The
// bar redraws a button when its behaviour is dirty and then calls OnRedrawn. Main thread only.

#include <memory>
#include <string>

#include "Engine/Component.h"
#include "Engine/Vector.h"
#include "Framework/CallbackList.h"
#include "Game/IClickableObject.h"

namespace Brindle {

class PUSettings;
class PUTimer;

class PUBehavior : public Kiln::Component {
 public:
  // Raised with the new selection state.
  SimpleBoolCallback SelectStateChanged;

  // Attaches the authored settings (the controller does so before Init).
  void InitialiseSettings(std::shared_ptr<PUSettings> value) { settings = std::move(value); }
  // The attached settings.
  PUSettings& Settings() const { return *settings; }
  const std::shared_ptr<PUSettings>& SettingsPtr() const { return settings; }

  // Busy: running, neither usable nor selectable. Writing marks the behaviour dirty.
  bool IsBusy() const { return isBusy; }
  void SetIsBusy(bool value);
  // Selected: waiting for a board tap. Writing marks dirty and raises SelectStateChanged.
  bool IsSelected() const { return isSelected; }
  void SetIsSelected(bool value);
  // The button needs a redraw.
  bool IsDirty() const { return isDirty; }
  void SetDirty() { isDirty = true; }
  // The bar redrew the button.
  void OnRedrawn() { isDirty = false; }

  // 1. Called once after the settings are attached.
  virtual void Init() = 0;
  // 2. Acts without a target; true when it took effect.
  virtual bool Activate() = 0;
  // 3. Acts on a tapped board object at a world position; true when it took effect.
  virtual bool ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3 clickPosition) = 0;
  // 4. Marks selected and dirty, raises SelectStateChanged(true).
  virtual void OnSelected();
  // 5. Marks unselected and dirty, raises SelectStateChanged(false).
  virtual void OnDeselected();
  // 6. False hides the power-up's button for the whole level.
  virtual bool IsActive() { return true; }
  // 7. True: a press selects and a later board tap applies; false: a press uses it at once.
  virtual bool IsSelectable() { return false; }
  // 8. The message floated after a use (the settings' floatingMessage).
  virtual std::string GetFloatingMessage();
  // 9. The running countdown, or nullptr.
  virtual PUTimer* GetTimer() { return nullptr; }
  // 10. Ends whatever the behaviour runs (stage reload, level unload).
  virtual void ResetBehavior() {}

 private:
  std::shared_ptr<PUSettings> settings;
  bool isBusy = false;
  bool isSelected = false;
  bool isDirty = true;
};

}  // namespace Brindle
