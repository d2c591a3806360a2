#include "Sdk/Host/HostSaveStore.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/RecordJson.h"
#include "Base/Utf16.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"
#include "Framework/AudioController.h"
#include "Game/LevelController.h"
#include "Game/LevelSave.h"
#include "Progression/CurrencyController.h"
#include "Progression/LivesSystem.h"
#include "Progression/PUController.h"
#include "Save/GlobalSave.h"
#include "Save/SaveController.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostDiagnostics.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/HostProjection.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Velmora::Sdk {

namespace {

[[noreturn]] void Refuse(const std::string& text) { throw Kiln::InvalidOperationError(text); }

// The tutorial fields the progress test looks at (the tutorial record holds more).
struct TutorialProgressProbe {
  bool isFinished = false;
  int32_t progress = 0;
  template <class V>
  static void Fields(V& v, TutorialProgressProbe& self) {
    v("isFinished", self.isFinished);
    v("progress", self.progress);
  }
};

// Whether one container shows that the player got somewhere. Each test that cannot read the json simply
// gives way to the next.
bool ContainerHasProgress(const SnapshotContainerDto& container) {
  const std::string& json = container.json;
  // An empty record proves nothing, so it is ruled out before the cost of a parse.
  if (json.empty() || json == "{}") return false;
  JsonValue root;
  std::string error;
  // Text that does not parse can still count through the literal search, which keeps a damaged
  // container from making a used save look empty.
  if (!MiniJson::TryParse(json, root, error)) return json.find("\"IsUnlocked\":true") != std::string::npos;

  HostSdkSave state;
  // The marker alone is not enough: a state record that reads whole but has a zero stamp and no
  // keys falls through to the later tests.
  if (HostSaveDocument::IsStateNode(root) && RecordJson::TryReadStrict(root, state, error) &&
      (state.walletUpdatedAt > 0 || state.processedPurchasesCount > 0 || state.processedRedeemsCount > 0)) {
    return true;
  }
  LevelSave level;
  // The bounds differ on purpose of the test: index 0 counts for LastPlayerLevelIndex but not for
  // the other two. A record with 0, 0 and LastPlayerLevelIndex 0 is progress; with 0, 0 and -1 it
  // is not.
  if (RecordJson::OverwriteFrom(root, level) &&
      (level.MaxReachedLevelIndex > 0 || level.DisplayLevelIndex > 0 || level.LastPlayerLevelIndex >= 0)) {
    return true;
  }
  TutorialProgressProbe tutorial;
  if (RecordJson::OverwriteFrom(root, tutorial) && (tutorial.progress > 0 || tutorial.isFinished)) return true;
  static const int32_t CoinsHash = SaveKeyHash("currency:0");
  // Only the container with this hash has its amount read as coins; an "amount" member in another
  // container is ignored. An amount of 0 does not end the judgement, since the unlock search below
  // still runs.
  if (container.hash == CoinsHash) {
    int64_t amount = 0;
    if (JsonX::TryGetLong(JsonX::Get(&root, "amount"), amount) && amount > 0) return true;
  }
  // Searches the raw text, so the flag is found at any nesting depth, but only in this exact
  // spelling: a space after the colon would not match.
  return json.find("\"IsUnlocked\":true") != std::string::npos;
}

bool DocumentHasProgress(const HostSaveDocument& document) {
  if (document.IsEmpty) return false;
  // Checks the first state container in the document, whatever its position; the loop then needs
  // just one container with progress and stops there.
  if (document.HasRealIdempotencyFacts()) return true;
  for (const SnapshotContainerDto& container : document.Containers) {
    if (ContainerHasProgress(container)) return true;
  }
  return false;
}

// Empty or white space only, white space as the platform's text type knows it (a no-break or ideographic
// space counts too); a text whose first non-blank byte is ASCII is decided without decoding it.
bool IsBlank(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\n\r\v\f");
  if (first == std::string::npos) return true;
  if (static_cast<unsigned char>(text[first]) < 0x80) return false;
  return Utf16::Trim(text).empty();
}

// Never returns null. The store is fetched per call instead of being held by the target, so each
// step works on whatever store is current at that moment.
std::shared_ptr<GlobalSave> TargetStore() {
  std::shared_ptr<GlobalSave> store = SaveController::HasSave() ? SaveController::Current() : nullptr;
  if (!store) Refuse("SaveController is not initialized.");
  return store;
}

// The containers of a store with non-empty json, in store order.
std::vector<SnapshotContainerDto> ExportContainers(const GlobalSave& store) {
  std::vector<SnapshotContainerDto> out;
  for (const ContainerPtr& container : store.GetContainers()) {
    if (!container->json.empty()) out.push_back({container->hash, container->json});
  }
  return out;
}

using AddFn = AddKeyResult (HostSdkSave::*)(const std::string&);
using RemoveFn = bool (HostSdkSave::*)(const std::string&);

// Shared by purchases and redeems; the member pointer picks the key set. The stamp is read before
// the add, because TouchWallet changes it and Rollback needs the earlier value. A key that was not
// added leaves the stamp alone: with stamp 500, a repeated key returns 500 and the record still
// says 500.
KeyRegistration Register(const std::string& key, AddFn add) {
  std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
  if (!state) return {RegisterKeyResult::NotInitialized, 0};
  int64_t previous = state->walletUpdatedAt;
  AddKeyResult result = ((*state).*add)(key);
  if (result == AddKeyResult::Added) state->TouchWallet();
  return {ToRegisterKeyResult(result), previous};
}

// The stamp is put back whether or not the key was found. Undo several registrations in reverse
// order: if A moved the stamp from 100 to 200 and B from 200 to 300, undoing B then A ends at 100,
// while A then B ends at 200.
void Rollback(const std::string& key, int64_t previousWalletUpdatedAt, RemoveFn remove) {
  std::shared_ptr<HostSdkSave> state = HostSaveStore::State();
  if (!state) return;
  ((*state).*remove)(key);
  state->walletUpdatedAt = previousWalletUpdatedAt;
  // A save made between the registration and this call may have written the key, so the removal
  // has to reach the disk as well.
  SaveController::MarkAsSaveIsRequired();
}

// Container hash -> position, sized once for the list (open addressing): a snapshot apply looks up every
// container of the save and of the snapshot, thousands of them, and node-based maps cost a cache miss each.
class PositionTable {
 public:
  explicit PositionTable(size_t count) {
    size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    table.assign(slots, Slot{});
  }
  // The position stored for hash and false when it was there already; else stores position and gives true.
  std::pair<size_t, bool> Insert(int32_t hash, size_t position) {
    Slot& slot = table[SlotOf(hash)];
    if (slot.used) return {slot.position, false};
    slot = {hash, true, position};
    return {position, true};
  }
  std::optional<size_t> Find(int32_t hash) const {
    const Slot& slot = table[SlotOf(hash)];
    if (!slot.used) return std::nullopt;
    return slot.position;
  }

 private:
  struct Slot {
    int32_t hash = 0;
    bool used = false;
    size_t position = 0;
  };
  // The slot holding hash, or the free slot where it belongs.
  size_t SlotOf(int32_t hash) const {
    const size_t mask = table.size() - 1;
    const uint64_t mixed = static_cast<uint64_t>(static_cast<uint32_t>(hash)) * 0x9E3779B97F4A7C15ull;
    for (size_t at = static_cast<size_t>(mixed >> 32) & mask;; at = (at + 1) & mask) {
      if (!table[at].used || table[at].hash == hash) return at;
    }
  }
  std::vector<Slot> table;
};

}  // namespace

// ---- Snapshots --------------------------------------------------------------------------------------------

std::string HostSaveStore::BuildSnapshot() {
  if (HostOwnership::IsBindingCorrupt()) Refuse("account binding is corrupt; snapshot is blocked");
  if (HostOwnership::IsLocalSaveBoundToOtherAccount()) {
    Refuse("local save is bound to another account; snapshot is blocked");
  }
  std::shared_ptr<GlobalSave> store = SaveController::HasSave() ? SaveController::Current() : nullptr;
  if (!store) Refuse("SaveController is not initialized; snapshot cannot be built.");
  store->SyncContainers();
  const std::string text =
      HostSaveDocument::FromContainers(ExportContainers(*store), store->StoredGameTime(), store->LastExitTicks())
          .ToJson();
  HostDiagnostics::Snapshot("host_cloud_snapshot_built", "", "built", text, HostSaveDocument::CurrentSchemaVersion);
  return text;
}

// The empty object comes out as a schema 2 text with zero times and no containers, which no longer
// reads back as IsEmpty.
std::string HostSaveStore::MigrateSnapshot(const std::string& dataJson) {
  return HostSaveDocument::FromJson(dataJson).ToJson();
}

bool HostSaveStore::HasPersistableData(const std::string& dataJson) {
  // Raised here as Kiln::InvalidOperationError, ahead of the Kiln::FormatError that FromJson has
  // for the same text. Blank input is an error, not a "no progress" answer.
  if (IsBlank(dataJson)) Refuse("snapshot is empty; cannot judge player progress");
  return DocumentHasProgress(HostSaveDocument::FromJson(dataJson));
}

bool HostSaveStore::HasPersistedLocalProgress() {
  std::shared_ptr<GlobalSave> onDisk = SaveController::GetGlobalSave();
  if (!onDisk) return false;
  // Judged on the containers as they are: a save over the upload limit, or with a container the document
  // would refuse, still holds the player's progress and must not count as an empty device.
  HostSaveDocument document;
  // Filled directly, because FromContainers would run Validate and raise.
  document.Containers = ExportContainers(*onDisk);
  return DocumentHasProgress(document);
}

void HostSaveStore::ApplySnapshot(const std::string& dataJson) {
  // A fresh target for each apply: its list of removed containers has to last through a rollback,
  // and is dropped when the apply is over.
  SaveControllerTarget target;
  ApplySnapshot(dataJson, &target);
}

void HostSaveStore::ApplySnapshot(const std::string& dataJson, IHostSaveTarget* target) {
  if (HostOwnership::IsBindingCorrupt()) Refuse("account binding is corrupt; snapshot apply is blocked");
  // Everything that can be refused from the text alone is settled before the first capture, so a
  // bad snapshot changes nothing in the game.
  const HostSaveDocument document = HostSaveDocument::FromJson(dataJson);
  if (document.IsEmpty) Refuse("snapshot is an empty object; nothing to apply");
  if (target == nullptr) throw Kiln::ArgumentError("target");

  // Both captures must precede BeginSnapshotProjection and the first replace, as they are the only
  // copy the rollback has.
  const std::vector<SnapshotContainerDto> previous = target->CaptureContainers();
  const auto [previousGameTime, previousTicks] = target->CaptureTimeline();
  // Resolved once, before the containers change, so the session field and the ownership notice
  // name the same account.
  const std::string appliedFor = AccountScope::ResolveCurrentHash();

  SaveController::BeginSnapshotProjection();
  // The outer try exists for the rollback itself: if putting the old state back throws, the
  // projection is still ended before the error leaves.
  try {
    try {
      target->ReplaceContainers(document.Containers);
      target->SetTimeline(document.GameTime, document.LastExitTicks);
      // The refresh comes before the write, so a system that fails to take the new records causes
      // a rollback while the disk still has the old save.
      target->RefreshRuntime();
      std::string error;
      // A false return is turned into an exception so that it takes the same rollback path as a
      // step that throws.
      if (!target->TryPersist(error)) throw Kiln::IoError("snapshot persist failed: " + error);
    } catch (...) {
      // Put back what the game had; a failure here replaces the original one.
      target->ReplaceContainers(previous);
      // Also undoes an exit time stamped by the persist attempt. The rollback restores memory only
      // and does not write to disk.
      target->SetTimeline(previousGameTime, previousTicks);
      target->RefreshRuntime();
      throw;
    }
  } catch (...) {
    SaveController::EndSnapshotProjection();
    throw;
  }
  SaveController::EndSnapshotProjection();

  // Reached only after a successful persist, so a failed apply leaves the previous session values
  // standing.
  snapshotAppliedThisSession = true;
  snapshotAppliedForAccountHash = appliedFor;
  HostOwnership::NotifySnapshotApplied(appliedFor);
  if (appliedFor.empty()) {
    Kiln::Log::Warning(
        "[Velmora][SDK] snapshot applied while the account was unreadable; ownership will not be rebased without "
        "clearing the previous account's local save.");
  }
  HostDiagnostics::Snapshot("host_cloud_merge_applied", "initial_sync", "applied", dataJson,
                            HostSaveDocument::CurrentSchemaVersion);
}

void HostSaveStore::ResetSession() {
  // The flag is needed beside the hash, because an empty hash can also mean an apply made while
  // the account was unreadable.
  snapshotAppliedThisSession = false;
  snapshotAppliedForAccountHash.clear();
}

// ---- The save controller as snapshot target -----------------------------------------------------------------

std::vector<SnapshotContainerDto> HostSaveStore::SaveControllerTarget::CaptureContainers() {
  std::shared_ptr<GlobalSave> store = TargetStore();
  store->SyncContainers();
  return ExportContainers(*store);
}

std::pair<float, int64_t> HostSaveStore::SaveControllerTarget::CaptureTimeline() {
  std::shared_ptr<GlobalSave> store = TargetStore();
  return {store->StoredGameTime(), store->LastExitTicks()};
}

void HostSaveStore::SaveControllerTarget::ReplaceContainers(const std::vector<SnapshotContainerDto>& containers) {
  std::shared_ptr<GlobalSave> store = TargetStore();
  // hash -> json, a later duplicate replacing an earlier one; order of first appearance kept.
  PositionTable wantedAt(containers.size());
  std::vector<std::pair<int32_t, const std::string*>> wanted;
  wanted.reserve(containers.size());
  for (const SnapshotContainerDto& container : containers) {
    const auto [at, fresh] = wantedAt.Insert(container.hash, wanted.size());
    if (fresh) wanted.emplace_back(container.hash, &container.json);
    else wanted[at].second = &container.json;
  }
  // The new list: the store's containers that stay, in their order, then the ones the list adds. Built in
  // one pass so a save of thousands of containers is replaced in linear time.
  const std::vector<ContainerPtr> current = store->GetContainers();
  PositionTable currentAt(current.size());
  std::vector<ContainerPtr> next;
  next.reserve(wanted.size());
  for (size_t i = 0; i < current.size(); ++i) {
    const ContainerPtr& container = current[i];
    if (!wantedAt.Find(container->hash)) {
      removed.push_back(container);
      continue;
    }
    currentAt.Insert(container->hash, i);  // the first of repeated hashes takes the json
    next.push_back(container);
  }
  static const int32_t StateHash = SaveKeyHash(HostSdkSave::SaveKey);
  for (const auto& [hash, json] : wanted) {
    ContainerPtr container;
    if (const std::optional<size_t> at = currentAt.Find(hash)) {
      container = current[*at];
    } else if (auto kept = std::find_if(removed.begin(), removed.end(),
                                        // An init-capture: clang 14 cannot capture structured bindings.
                                        [wantedHash = hash](const ContainerPtr& c) { return c->hash == wantedHash; });
               kept != removed.end()) {
      // Taken out by an earlier replace on this target: the very object its system still holds comes back.
      container = *kept;
      removed.erase(kept);
      next.push_back(container);
    } else {
      next.push_back(std::make_shared<SavedDataContainer>(hash, *json));
      continue;
    }
    if (container->HasLiveObject()) {
      container->OverwriteLive(*json);
      if (hash == StateHash) container->As<HostSdkSave>()->DropCaches();
    } else if (container->json != *json) {
      // Most containers of a snapshot hold what the device has already; those keep their text.
      container->SetJson(*json);
    }
  }
  store->SetContainers(std::move(next));
}

void HostSaveStore::SaveControllerTarget::SetTimeline(float gameTime, int64_t lastExitTicks) {
  TargetStore()->SetTimeline(gameTime, lastExitTicks);
}

bool HostSaveStore::SaveControllerTarget::TryPersist(std::string& error) {
  // Called only for its check: it raises when there is no store, before a save is attempted.
  TargetStore();
  return SaveController::TrySaveImmediate(error);
}

void HostSaveStore::SaveControllerTarget::RefreshRuntime() { HostProjection::RefreshAfterApply(); }

// ---- Processed keys -----------------------------------------------------------------------------------------

std::shared_ptr<HostSdkSave> HostSaveStore::State() {
  if (!SaveController::HasSave()) return nullptr;
  try {
    std::shared_ptr<HostSdkSave> state = SaveController::GetSaveObject<HostSdkSave>(HostSdkSave::SaveKey);
    // Runs on each access, so callers can rely on the current layout even after an apply has
    // overwritten the record with an older one.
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
  // Marked before the write, so a failed attempt leaves the change pending.
  SaveController::MarkAsSaveIsRequired();
  return SaveController::TrySaveImmediate(error);
}

bool HostSaveStore::ClearActiveAccountData(std::string& error) {
  error.clear();
  try {
    // The file goes first: if it cannot be deleted, memory is still untouched and agrees with the
    // disk.
    if (!SaveController::TryDeleteSaveFile(error)) {
      if (error.empty()) error = "save file delete failed";
      return false;
    }
    SaveController::ClearInMemoryProjection();
    // Must follow the clearing, or the systems would take the old account's records again.
    ReloadRuntimeFromSave();
    return true;
  } catch (const std::exception& failure) {
    // An exception from the clearing or reload also ends here, after the file is already gone, so
    // false does not prove that the file still exists.
    error = Kiln::DescribeError(failure);
    return false;
  }
}

void HostSaveStore::ReloadRuntimeFromSave() {
  CurrencyController::ReloadFromSave();
  LivesSystem::ReloadFromSave();
  LevelController::ReloadFromSave();
  Brindle::PUController::RefreshFromSave();
  // Sound and vibration settings are kept by their controllers from start-up; without this the next change
  // writes the replaced values back, or goes to a record the save no longer holds.
  Brindle::AudioController::ReloadFromStorage();
  Brindle::Haptic::ReloadFromSave();
}

}  // namespace Velmora::Sdk

// The lambda reports the same two values that UnloadStatic clears, so a field added to
// ResetSession belongs in this text too.
KILN_STATIC_RESET("HostSaveStore", Kiln::ResetScope::Session, &Velmora::Sdk::HostSaveStore::UnloadStatic, [] {
  return Kiln::ResetStateText(Velmora::Sdk::HostSaveStore::SnapshotAppliedThisSession(),
                              Velmora::Sdk::HostSaveStore::SnapshotAppliedForAccountHash());
})
