#pragma once
// Displays of power-up rewards. PURewardPanel lists the power-ups a first completion grants on the
// completion page, one item (PURewardUIBehavior: icon and "x3") per reward, popping in one after another.
// PUReward is a reward piece for reward screens: it shows its items and, when applied, adds them to the
// player's power-ups and floats "+n" from each item. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Object.h"
#include "Engine/Vector.h"
#include "Framework/TweenCase.h"
#include "Progression/PUPrice.h"
#include "Progression/PUType.h"
#include "Progression/Reward.h"

namespace Kiln {
class Transform;
}

namespace Brindle {

class Image;
class RectTransform;
class Text;

class PURewardUIBehavior final : public Kiln::Component {
 public:
  Kiln::ObjectPtr<Text> iconImage;
  Kiln::ObjectPtr<Text> amountText;
  std::string amountFormat = "x{0}";

  // Builds an item of size under parent.
  static PURewardUIBehavior* Build(Kiln::Transform& parent, Kiln::Vector2 size);
  // Shows the power-up's icon (from its live settings; none when it is not registered) and the amount.
  void Initialise(const PUPrice& price);
  // The power-up shown.
  PUType Type() const { return type; }

 private:
  PUType type = PUType::DestroyPlank;
};

class PURewardPanel final : public Kiln::Component {
 public:
  static constexpr float PopSeconds = 0.24f;
  static constexpr float StaggerSeconds = 0.1f;

  Kiln::ObjectPtr<RectTransform> containerTransform;
  Kiln::Vector2 itemSize{170.0f, 170.0f};
  float spacing = 40.0f;

  // Builds the panel under parent, placed by the layout key.
  static PURewardPanel* Build(Kiln::Transform& parent, const std::string& key);

  void Init();
  // Shows one item per reward, popping in from scale 0 after i * 0.1 + baseDelay seconds; no rewards hide
  // the panel.
  void Show(const std::vector<PUPrice>& rewards, float baseDelay);
  // Destroys the items.
  void Unload();
  // Items shown now, in order.
  const std::vector<PURewardUIBehavior*>& Items() const { return shown; }

  void OnDestroy() override;

 private:
  PURewardUIBehavior* TakeItem();
  std::vector<PURewardUIBehavior*> pool;
  std::vector<PURewardUIBehavior*> shown;
  std::vector<TweenCase> pops;
};

class PUReward final : public Velmora::Reward {
 public:
  static constexpr float FloatRise = 100.0f;
  static constexpr float FloatSeconds = 1.0f;

  struct PUData {
    PUType powerUpType = PUType::DestroyPlank;
    int32_t amount = 0;
    Kiln::ObjectPtr<Text> iconImage;
    Kiln::ObjectPtr<Text> amountText;
    // The "+n" that rises from the item when the reward is applied (optional).
    Kiln::ObjectPtr<Text> purchaseFloatingText;
    std::string textFormating = "x{0}";
    Kiln::Vector2 floatingTextStartPosition;
  };

  std::vector<PUData> powerUps;

  // Icons and amounts; remembers where each floating text starts.
  void Init() override;
  // Adds every item to the player's power-ups and floats "+n" from each.
  void ApplyReward() override;

  void OnDestroy() override;

 private:
  std::vector<TweenCase> floats;
};

}  // namespace Brindle
