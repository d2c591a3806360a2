#pragma once
// The authored description of one power-up, and its link to the save record. Each power-up has its own
// subclass (PUDestroyPlankSettings, …). Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Prefab.h"
#include "Engine/Render/RenderTypes.h"
#include "Progression/CurrencyType.h"
#include "Progression/PUType.h"

namespace Brindle {

class PUSave;

// An optional sound: the clip is used only when enabled.
struct PUSoundToggle {
  bool enabled = false;
  std::string value;
};

class PUSettings {
 public:
  virtual ~PUSettings() = default;

  PUType type = PUType::DestroyPlank;
  // Icon name (see Kiln::IconRegistry) on the bar, pop-ups and reward screens.
  std::string icon;
  // The template of the object that carries the power-up's PUBehavior. When empty, the controller
  // looks the template up by behaviorPrefabName among the registered behaviour templates.
  Kiln::Prefab behaviorPrefab;
  std::string behaviorPrefabName;
  // Replaces the controller's default activation sound when enabled.
  PUSoundToggle customAudioClip;
  // Count a player starts with.
  int32_t defaultAmount = 0;
  // Shown by the purchase and unlock pop-ups.
  std::string description;
  // 1-based level number at which the power-up opens; 0: open from the start and never announced.
  int32_t requiredLevel = 0;
  // The bar shows a busy overlay while the behaviour is busy.
  bool visualiseActiveState = false;
  Kiln::Color backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
  Velmora::CurrencyType currencyType = Velmora::CurrencyType::Coins;
  // Cost of one purchase and the count it adds.
  int32_t price = 0;
  int32_t purchaseAmount = 0;
  // Floating message after a use; empty shows none.
  std::string floatingMessage;

  PUType Type() const { return type; }
  const std::string& Icon() const { return icon; }
  int32_t DefaultAmount() const { return defaultAmount; }
  const std::string& Description() const { return description; }
  int32_t RequiredLevel() const { return requiredLevel; }
  bool VisualiseActiveState() const { return visualiseActiveState; }
  const Kiln::Color& BackgroundColor() const { return backgroundColor; }
  Velmora::CurrencyType CurrencyType() const { return currencyType; }
  int32_t Price() const { return price; }
  int32_t PurchaseAmount() const { return purchaseAmount; }
  const std::string& FloatingMessage() const { return floatingMessage; }
  const PUSoundToggle& CustomAudioClip() const { return customAudioClip; }

  // The bound save record (nullptr before InitialiseSave).
  const std::shared_ptr<PUSave>& Save() const { return save; }
  // The record's count (0 before InitialiseSave) and its setter.
  int32_t Amount() const;
  void SetAmount(int32_t value);
  // The record's unlock flag and its setter.
  bool IsUnlocked() const;
  void SetIsUnlocked(bool value);

  // Binds to the record "powerUp_{type}"; a new record (-1) takes defaultAmount.
  void InitialiseSave();
  // Same as InitialiseSave (after the save contents were replaced).
  void ReloadSave() { InitialiseSave(); }
  // Called once at start-up.
  virtual void Init() = 0;
  // The wallet holds the price.
  bool HasEnoughCurrency() const;

 private:
  std::shared_ptr<PUSave> save;
};

}  // namespace Brindle
