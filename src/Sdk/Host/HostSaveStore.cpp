#include "Sdk/Host/HostSaveStore.h"

#include <exception>
#include <string>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Game/LevelController.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesSystem.h"
#include "Progression/PUController.h"
#include "Save/SaveController.h"

namespace Velmora::Sdk {

namespace {

using AddFn = AddKeyResult (HostSdkSave::*)(const std::string&);
using RemoveFn = bool (HostSdkSave::*)(const std::string&);

KeyRegistration Register(const std::string& key, AddFn add) {
  std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
  if (!state) return {RegisterKeyResult::NotInitialized, 0};
  int64_t previous = state->walletUpdatedAt;
  AddKeyResult result = ((*state).*add)(key);
  if (result == AddKeyResult::Added) state->TouchWallet();
  return {ToRegisterKeyResult(result), previous};
}

void Rollback(const std::string& key, int64_t previousWalletUpdatedAt, RemoveFn remove) {
  std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
  if (!state) return;
  ((*state).*remove)(key);
  state->walletUpdatedAt = previousWalletUpdatedAt;
  SaveController::MarkAsSaveIsRequired();
}

}  // namespace

std::shared_ptr<HostSdkSave> HostSaveStore::State() {
  if (!SaveController::HasSave()) return nullptr;
  try {
    std::shared_ptr<HostSdkSave> state = SaveController::GetSaveObject<HostSdkSave>(HostSdkSave::SaveKey);
    if (state) state->MigrateLegacy();
    return state;
  } catch (const std::exception& failure) {
    Kiln::Log::Error(std::string("[Velmora][SDK] host state save is unavailable: ") + Kiln::ErrorTypeName(failure));
    return nullptr;
  }
}

bool HostSaveStore::IsPurchaseProcessed(const std::string& key) {
  std::shared_ptr<HostSdkSave> state = State();
  return state && state->HasProcessedPurchase(key);
}

bool HostSaveStore::IsRedeemProcessed(const std::string& key) {
  std::shared_ptr<HostSdkSave> state = State();
  return state && state->HasProcessedRedeem(key);
}

KeyRegistration HostSaveStore::RegisterPurchase(const std::string& key) {
  return Register(key, &HostSdkSave::TryAddProcessedPurchase);
}

KeyRegistration HostSaveStore::RegisterRedeem(const std::string& key) {
  return Register(key, &HostSdkSave::TryAddProcessedRedeem);
}

void HostSaveStore::RollbackPurchase(const std::string& key, int64_t previousWalletUpdatedAt) {
  Rollback(key, previousWalletUpdatedAt, &HostSdkSave::RemoveProcessedPurchase);
}

void HostSaveStore::RollbackRedeem(const std::string& key, int64_t previousWalletUpdatedAt) {
  Rollback(key, previousWalletUpdatedAt, &HostSdkSave::RemoveProcessedRedeem);
}

bool HostSaveStore::Commit(std::string& error) {
  SaveController::MarkAsSaveIsRequired();
  return SaveController::TrySaveImmediate(error);
}

bool HostSaveStore::ClearActiveAccountData(std::string& error) {
  error.clear();
  try {
    if (!SaveController::TryDeleteSaveFile(error)) {
      if (error.empty()) error = "save file delete failed";
      return false;
    }
    SaveController::ClearInMemoryProjection();
    ReloadRuntimeFromSave();
    return true;
  } catch (const std::exception& failure) {
    error = Kiln::DescribeError(failure);
    return false;
  }
}

void HostSaveStore::ReloadRuntimeFromSave() {
  CurrencyController::ReloadFromSave();
  LivesSystem::ReloadFromSave();
  LevelController::ReloadFromSave();
  Brindle::PUController::RefreshFromSave();
}

}  // namespace Velmora::Sdk
