#pragma once
// The power-ups of the game scene: owns the live behaviours (one per authored power-up, in bar order) and
// carries out buying, selecting, applying, using and unlocking. One component on the game controller's
// object; its state is static so board input, screens and the snapshot apply reach it without a
// reference. Operations on a type without a live behaviour log
// "[Power Ups]: Power up with type {0} isn't registered." and change nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Vector.h"
#include "Framework/CallbackList.h"
#include "Game/IClickableObject.h"
#include "Progression/PUType.h"

namespace Kiln {
class Transform;
}

namespace Brindle {

class PUBehavior;
class PUDatabase;
class PUUIClient;

// Listeners of a power-up event, each told the power-up's type.
using PowerUpCallback = CallbackList<PUType>;

class PUController : public Kiln::Component {
 public:
  // Name of the object that holds the behaviours.
  static constexpr const char* ContainerName = "[POWER UPS]";
  // Object name of the store page the purchase opens when coins are short.
  static constexpr const char* StorePageName = "UIStore";
  // The clip played after a use when nothing else is authored.
  static constexpr const char* DefaultActivateSound = "Tutorial Complete";
  // The developer amount of GiveDebugAmount.
  static constexpr int32_t DebugAmount = 999;

  // The power-ups (authored).
  std::shared_ptr<PUDatabase> database;
  // Default activation sound (authored): the name of a synthesised clip (see Velmora::SoundClips), played
  // through the audio controller after each successful use unless the power-up has its own clip.
  std::string activateSound = DefaultActivateSound;

  // Builds the behaviours under "[POWER UPS]" and hands them to the bar. Once per scene load, after the
  // save is loaded and the wallet is initialised.
  void Init();

  // The component, or nullptr.
  static PUController* Instance();
  // Live behaviours in database order.
  static const std::vector<PUBehavior*>& ActivePowerUps();
  // The bar, or nullptr.
  static PUUIClient* PowerUpsUIController();
  // The selected power-up, or nullptr.
  static PUBehavior* SelectedPU();
  // Raised after each successful use or application.
  static PowerUpCallback& Used();
  // Raised when a power-up is unlocked for the first time.
  static PowerUpCallback& Unlocked();

  // Buys one pack with coins: true when bought; false opens the store page and takes nothing.
  static bool PurchasePowerUp(PUType powerUpType);
  // Adds to the count and redraws the bar.
  static void AddPowerUp(PUType powerUpType, int32_t amount);
  // Sets the count and redraws the bar.
  static void SetPowerUpAmount(PUType powerUpType, int32_t amount);
  // Sets one count / every count to 0 and redraws.
  static void ResetPowerUp(PUType powerUpType);
  static void ResetPowerUps();
  // Selects a selectable power-up; a second press of the selected one deselects it (false). False when busy.
  static bool SelectPowerUp(PUType powerUpType);
  // Deselects the selected power-up, if any.
  static void UnselectPowerUp();
  // Applies the selected power-up to a tapped board object; the selection ends whether it took effect or not.
  static void ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3 clickPosition);
  // Uses a non-selectable power-up at once: false when busy or when it does not take effect.
  static bool UsePowerUp(PUType powerUpType);
  // Marks a power-up unlocked and raises Unlocked the first time (an unknown type is ignored silently).
  static void UnlockPowerUp(PUType powerUpType);
  // Re-binds every power-up to its record after the save contents were replaced, then redraws.
  static void RefreshFromSave();
  // The live behaviour of a type, or nullptr (warns).
  static PUBehavior* GetPowerUpBehavior(PUType powerUpType);
  // ResetBehavior on every live behaviour (stage reload, level unload); a power-up still armed is disarmed,
  // since what it was armed for went with the board.
  static void ResetBehaviors();
  // Developer operations: every count to 999 / to 0, then redraw.
  static void GiveDebugAmount();
  static void ResetDebugAmount();

  // Forgets the lookup, the events, the behaviours, the bar and the selection (not the instance).
  static void UnloadStatic();

  void OnDestroy() override;

 private:
  static PUBehavior* Find(PUType powerUpType, bool warn);
  static void Redraw();
  static void PlayActivationSound(const PUBehavior& behavior);
  static void OnSpent(PUBehavior& behavior);
  static void OpenStorePage();

  Kiln::Transform* behaviorsContainer = nullptr;
};

}  // namespace Brindle
