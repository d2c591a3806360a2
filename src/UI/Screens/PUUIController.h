#pragma once
// The power-up bar on the in-game page: one button per live power-up in database order, redrawn when its
// behaviour turns dirty; at a level start it shows the buttons the level has (hidden when a behaviour is
// not active there, locked below its required level) and announces power-ups that open at this level
// through the unlock pop-up; after a use it floats the power-up's message above the bar. Owns the purchase
// and unlock pop-ups. Tutorials find a button by type (GetPanel) and hide or show buttons.
// One component on the in-game page; PUController finds it at Init. Main thread only.

#include <vector>

#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/Ease.h"
#include "Framework/TweenCase.h"
#include "Game/StageLoader.h"
#include "Progression/PUType.h"
#include "Progression/PUUIClient.h"

namespace Kiln {
class Transform;
}

namespace Brindle {

class PUUIBehavior;
class PUUIPurchasePanel;
class PUUIUnlockPanel;
class RectTransform;
class Text;

class PUUIController final : public PUUIClient, public Velmora::IStageStartedListener {
 public:
  // How far the floating message rises, canvas units.
  static constexpr float FloatingTextRise = 50.0f;

  // Parent of the buttons (authored) and the button size.
  Kiln::ObjectPtr<RectTransform> containerTransform;
  Kiln::Vector2 buttonSize{190.0f, 190.0f};
  // The floating message above the bar and its animation.
  Kiln::ObjectPtr<RectTransform> floatingTextRectTransform;
  Kiln::ObjectPtr<Text> floatingText;
  float floatingTextDelay = 1.2f;
  Ease::Type floatingTextEasing = Ease::Type::SineOut;
  Kiln::ObjectPtr<PUUIPurchasePanel> powerUpPurchasePanel;
  Kiln::ObjectPtr<PUUIUnlockPanel> powerUpUnlockPanel;

  // Builds the bar into rect (the in-game page's place for it) and its pop-ups under popupParent.
  static PUUIController* Build(RectTransform& rect, Kiln::Transform& popupParent);

  void Initialise(PUController& controller) override;
  void RedrawPanels() override;
  void OnPowerUpUsed(PUBehavior& behavior) override;

  // A level with this 1-based number starts: availability, locks and the unlock announcement.
  void OnLevelStarted(int levelNumber);
  void OnStageStarted() override;
  void OnLevelFinished();
  // Floats text above the bar (a running message is replaced).
  void SpawnFloatingText(const std::string& text);
  void HidePanels();
  void ShowPanels();
  void HidePanel(PUType type);
  void ShowPanel(PUType type);
  // The button of a power-up, or nullptr when it has none.
  PUUIBehavior* GetPanel(PUType type) const;
  PUUIPurchasePanel* PowerUpPurchasePanel() const { return powerUpPurchasePanel.Get(); }
  PUUIUnlockPanel* PowerUpUnlockPanel() const { return powerUpUnlockPanel.Get(); }
  const std::vector<PUUIBehavior*>& UIBehaviors() const { return uiBehaviors; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Layout();

  PUController* powerUpController = nullptr;
  std::vector<PUUIBehavior*> uiBehaviors;
  float defaultFloatingTextWidth = 0.0f;
  Kiln::Vector2 defaultFloatingTextPosition;
  TweenCase floatingTextTweenCase;
};

}  // namespace Brindle
