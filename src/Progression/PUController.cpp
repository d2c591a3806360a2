#include "Progression/PUController.h"

#include <map>

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Prefab.h"
#include "Engine/Transform.h"
#include "Framework/AudioController.h"
#include "Framework/UI/UIController.h"
#include "Framework/UI/UIPage.h"
#include "Progression/CurrencyController.h"
#include "Game/PowerUps/PUBehavior.h"
#include "Progression/PUDatabase.h"
#include "Progression/PUSettings.h"
#include "Progression/PUUIClient.h"
#include "Progression/SaturatedSum.h"
#include "Progression/SoundClips.h"
#include "Save/SaveController.h"
#include "Engine/StaticReset.h"

namespace Brindle {
namespace {

PUController* instance = nullptr;
std::vector<PUBehavior*> activePowerUps;
std::map<PUType, Kiln::ObjectPtr<PUBehavior>> powerUpsLink;
PUUIClient* uiController = nullptr;
Kiln::ObjectPtr<PUBehavior> selectedPU;
PowerUpCallback used;
PowerUpCallback unlocked;

}  // namespace

// Without a database it returns with an empty registry: lookups then find nothing, and the loops
// over activePowerUps do nothing.
void PUController::Init() {
  instance = this;
  Kiln::GameObject* container = Kiln::GameObject::Create(ContainerName);
  behaviorsContainer = &container->GetTransform();
  activePowerUps.clear();
  powerUpsLink.clear();
  selectedPU = nullptr;
  if (!database) {
    Kiln::Log::Error("[Power Ups]: the power-up database is not assigned");
    return;
  }
  for (const std::shared_ptr<PUSettings>& settings : database->PowerUps()) {
    settings->InitialiseSave();
    settings->Init();
    // A prefab set directly on the settings wins over the lookup by name. If neither is valid,
    // object stays null and the error branch below handles it.
    Kiln::Prefab prefab = settings->behaviorPrefab.Valid() ? settings->behaviorPrefab
                                                           : PUDatabase::FindBehaviorTemplate(settings->behaviorPrefabName);
    Kiln::GameObject* object = prefab.Valid() ? prefab.Instantiate(behaviorsContainer) : nullptr;
    PUBehavior* behavior = object != nullptr ? object->GetComponent<PUBehavior>() : nullptr;
    if (behavior == nullptr) {
      // Without a behaviour the power-up stays unregistered: its button is not built and every operation
      // on it warns, instead of the whole bar failing.
      Kiln::Log::Error("[Power Ups]: behaviour template \"" + settings->behaviorPrefabName + "\" of " +
                       PUTypeName(settings->type) + " has no PUBehavior");
      if (object != nullptr) Kiln::Destroy(object);
      continue;
    }
    Kiln::Transform& transform = object->GetTransform();
    // Clears the placement stored in the prefab, so each behaviour sits at the container's origin
    // at normal scale.
    transform.SetLocalPosition({0, 0, 0});
    transform.SetLocalEulerAngles({0, 0, 0});
    transform.SetLocalScale({1, 1, 1});
    behavior->InitialiseSettings(settings);
    behavior->Init();
    activePowerUps.push_back(behavior);
    // If two entries share a type, lookups reach the later one, while activePowerUps holds both.
    powerUpsLink[settings->type] = behavior;
  }
  uiController = Kiln::GameObject::FindObjectOfType<PUUIClient>(true);
  // Comes last because the client is handed this controller and can read the finished registry.
  if (uiController != nullptr) uiController->Initialise(*this);
}

PUController* PUController::Instance() { return instance; }
const std::vector<PUBehavior*>& PUController::ActivePowerUps() { return activePowerUps; }
PUUIClient* PUController::PowerUpsUIController() { return uiController; }
PUBehavior* PUController::SelectedPU() { return selectedPU.Get(); }
PowerUpCallback& PUController::Used() { return used; }
PowerUpCallback& PUController::Unlocked() { return unlocked; }

// True only when the purchase went through. Too little currency opens the store page and changes
// neither balance nor amount.
bool PUController::PurchasePowerUp(PUType powerUpType) {
  PUBehavior* behavior = Find(powerUpType, true);
  if (behavior == nullptr) return false;
  PUSettings& settings = behavior->Settings();
  if (!settings.HasEnoughCurrency()) {
    OpenStorePage();
    return false;
  }
  Velmora::CurrencyController::Substract(settings.currencyType, settings.price);
  settings.SetAmount(Velmora::SaturatedSum(settings.Amount(), settings.purchaseAmount));
  Velmora::SaveController::MarkAsSaveIsRequired();
  Redraw();
  return true;
}

// Grants without payment, for example as a reward; an unregistered type is logged by Find and
// otherwise ignored.
void PUController::AddPowerUp(PUType powerUpType, int32_t amount) {
  PUBehavior* behavior = Find(powerUpType, true);
  if (behavior == nullptr) return;
  behavior->Settings().SetAmount(Velmora::SaturatedSum(behavior->Settings().Amount(), amount));
  Velmora::SaveController::MarkAsSaveIsRequired();
  Redraw();
}

void PUController::SetPowerUpAmount(PUType powerUpType, int32_t amount) {
  PUBehavior* behavior = Find(powerUpType, true);
  if (behavior == nullptr) return;
  behavior->Settings().SetAmount(amount);
  Velmora::SaveController::MarkAsSaveIsRequired();
  Redraw();
}

void PUController::ResetPowerUp(PUType powerUpType) { SetPowerUpAmount(powerUpType, 0); }

// Writes all amounts first and then marks the save and redraws once, instead of once per power-up
// as ResetPowerUp would.
void PUController::ResetPowerUps() {
  for (PUBehavior* behavior : activePowerUps) behavior->Settings().SetAmount(0);
  Velmora::SaveController::MarkAsSaveIsRequired();
  Redraw();
}

// True only when the power-up is selected afterwards. Choosing the selected one again switches it
// off.
bool PUController::SelectPowerUp(PUType powerUpType) {
  PUBehavior* behavior = Find(powerUpType, true);
  if (behavior == nullptr) return false;
  // Tested before IsBusy, so a selected power-up can be switched off even while it is busy.
  if (selectedPU.Get() == behavior) {
    behavior->OnDeselected();
    selectedPU = nullptr;
    return false;
  }
  // Leaves before the previous selection is touched, so choosing a busy power-up does not cancel
  // the current one.
  if (behavior->IsBusy()) return false;
  if (PUBehavior* previous = selectedPU.Get()) {
    previous->OnDeselected();
    selectedPU = nullptr;
  }
  // The previous one has been deselected by now, so OnSelected never overlaps with another
  // selection. Until it returns, SelectedPU() still gives null.
  behavior->OnSelected();
  selectedPU = behavior;
  return true;
}

void PUController::UnselectPowerUp() {
  PUBehavior* selected = selectedPU.Get();
  if (selected == nullptr) return;
  selected->OnDeselected();
  selectedPU = nullptr;
}

void PUController::ApplyToElement(Velmora::IClickableObject* clickableObject, Kiln::Vector3 clickPosition) {
  PUBehavior* selected = selectedPU.Get();
  if (selected == nullptr) return;
  if (selected->ApplyToElement(clickableObject, clickPosition)) OnSpent(*selected);
  // Applied or not, the tap ends the selection: a wrong target cancels without spending.
  if (PUBehavior* still = selectedPU.Get()) {
    still->OnDeselected();
    selectedPU = nullptr;
  }
}

bool PUController::UsePowerUp(PUType powerUpType) {
  PUBehavior* behavior = Find(powerUpType, true);
  if (behavior == nullptr) return false;
  // A busy power-up is never activated, and a failed Activate costs nothing, because OnSpent is
  // reached only after success.
  if (behavior->IsBusy() || !behavior->Activate()) return false;
  OnSpent(*behavior);
  return true;
}

// Listeners hear of each unlock once, since an already unlocked type returns early. An
// unregistered type is passed over without a warning.
void PUController::UnlockPowerUp(PUType powerUpType) {
  PUBehavior* behavior = Find(powerUpType, false);
  if (behavior == nullptr || behavior->Settings().IsUnlocked()) return;
  behavior->Settings().SetIsUnlocked(true);
  Velmora::SaveController::MarkAsSaveIsRequired();
  unlocked.Raise(powerUpType);
}

// Binds the settings to the save data again after it was replaced, keeping the behaviours as they
// are. An empty registry has nothing to bind or redraw.
void PUController::RefreshFromSave() {
  if (activePowerUps.empty()) return;
  for (PUBehavior* behavior : activePowerUps) behavior->Settings().InitialiseSave();
  Redraw();
}

PUBehavior* PUController::GetPowerUpBehavior(PUType powerUpType) { return Find(powerUpType, true); }

void PUController::ResetBehaviors() {
  UnselectPowerUp();
  for (PUBehavior* behavior : activePowerUps) behavior->ResetBehavior();
}

void PUController::GiveDebugAmount() {
  for (PUBehavior* behavior : activePowerUps) behavior->Settings().SetAmount(DebugAmount);
  Velmora::SaveController::MarkAsSaveIsRequired();
  Redraw();
}

void PUController::ResetDebugAmount() { ResetPowerUps(); }

// Unlike OnDestroy, this also drops the Used and Unlocked listeners, which otherwise outlive the
// scene. The instance pointer is left to OnDestroy.
void PUController::UnloadStatic() {
  powerUpsLink.clear();
  used.Clear();
  unlocked.Clear();
  activePowerUps.clear();
  uiController = nullptr;
  selectedPU = nullptr;
}

void PUController::OnDestroy() {
  // The behaviours die with the scene; nothing may reach them through the static state afterwards.
  if (instance == this) {
    powerUpsLink.clear();
    activePowerUps.clear();
    uiController = nullptr;
    selectedPU = nullptr;
    instance = nullptr;
  }
}

// Null covers both a type that was never registered and an entry whose behaviour no longer
// resolves, so callers need a single test.
PUBehavior* PUController::Find(PUType powerUpType, bool warn) {
  auto found = powerUpsLink.find(powerUpType);
  PUBehavior* behavior = found != powerUpsLink.end() ? found->second.Get() : nullptr;
  if (behavior == nullptr && warn) {
    Kiln::Log::Warning("[Power Ups]: Power up with type " + PUTypeName(powerUpType) + " isn't registered.");
  }
  return behavior;
}

void PUController::Redraw() {
  if (uiController != nullptr) uiController->RedrawPanels();
}

void PUController::PlayActivationSound(const PUBehavior& behavior) {
  const PUSoundToggle& custom = behavior.Settings().customAudioClip;
  // An enabled custom sound wins even when its name is empty, which makes that power-up silent.
  // Otherwise the controller's activateSound is used, if there is a controller.
  std::string name = custom.enabled ? custom.value : (instance != nullptr ? instance->activateSound : std::string());
  if (name.empty()) return;
  const AudioClip* clip = Velmora::SoundClips::Find(name);
  if (clip == nullptr) {
    Kiln::Log::Warning("[Power Ups]: activation sound \"" + name + "\" is not a known clip");
    return;
  }
  AudioController::PlaySound(*clip, 1.0f);
}

// The common end of both ways to use a power-up. The amount drops (3 becomes 2) before the panels
// and the Used listeners are told, so they read the new value.
void PUController::OnSpent(PUBehavior& behavior) {
  PlayActivationSound(behavior);
  PUSettings& settings = behavior.Settings();
  settings.SetAmount(settings.Amount() - 1);
  Velmora::SaveController::MarkAsSaveIsRequired();
  if (uiController != nullptr) uiController->OnPowerUpUsed(behavior);
  used.Raise(settings.type);
}

// Finds the page by the name of its game object and shows the first match; without one, the
// purchase attempt ends with a warning.
void PUController::OpenStorePage() {
  for (UIPage* page : UIController::Pages()) {
    if (page != nullptr && page->GetGameObject().Name() == StorePageName) {
      UIController::ShowPage(page);
      return;
    }
  }
  Kiln::Log::Warning(std::string("[Power Ups]: the store page ") + StorePageName + " is not available");
}

// The lambda reports the registry size, the UI client, the selection and both listener counts,
// which are all empty after UnloadStatic.
KILN_STATIC_RESET("PUController", Kiln::ResetScope::Session, &PUController::UnloadStatic,
                  [] { return Kiln::ResetStateText(PUController::ActivePowerUps().size(), PUController::PowerUpsUIController() != nullptr, PUController::SelectedPU() != nullptr, PUController::Used().Count(), PUController::Unlocked().Count()); })

}  // namespace Brindle
