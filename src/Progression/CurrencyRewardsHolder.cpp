/*
 * Sells a group of rewards through a price button: Setup prepares the pieces and listens for the
 * purchase, and OnPurchased pays them out and records it.
 */
#include "Progression/CurrencyRewardsHolder.h"

#include "Engine/GameObject.h"
#include "Progression/CurrencyPriceButton.h"
#include "Progression/Reward.h"
#include "Save/SaveController.h"

namespace Velmora {

void CurrencyRewardsHolder::Setup() {
  rewards = GetGameObject().GetComponentsInChildren<Reward>(true);
  for (Reward* reward : rewards) reward->Init();
  save = SaveController::GetSaveObject<SimpleBoolSave>(SavePrefix + rewardID);

  bool spent = save && save->Value() && disableAfterPurchase;
  // One piece asking to be disabled is enough to hide the whole holder, even if the bought flag is
  // unset.
  for (Reward* reward : rewards) spent = spent || reward->CheckDisableState();
  if (spent) {
    GetGameObject().SetActive(false);
    return;
  }
  if (currencyButton) {
    // Keeps a repeated Setup from paying the rewards twice per purchase.
    if (purchasedListenerId != 0) currencyButton->Purchased.Remove(purchasedListenerId);
    currencyButton->Init(price);
    purchasedListenerId = currencyButton->Purchased.Add([this] { OnPurchased(); });
  }
}

void CurrencyRewardsHolder::OnPurchased() {
  for (Reward* reward : rewards) reward->ApplyReward();
  if (save) save->SetValue(true);
  if (disableAfterPurchase) GetGameObject().SetActive(false);
  SaveController::MarkAsSaveIsRequired();
}

}  // namespace Velmora
