/*
 * Carries the game's save through its life: Init creates or loads a store, callers change the
 * objects it hands out and mark the save dirty, and TrySave flushes the store and passes it to the
 * active storage strategy. Autosave, focus loss and immediate saves all go through TrySave,
 * whereas SaveCustom and PresetsSave call the strategy directly and leave the dirty flag alone.
 * The store pointer and the flags are atomics shared by these static methods. Init must run before
 * GetSaveObject, and again after UnloadStatic.
 */
#include "Save/SaveController.h"

#include "Save/BaseSaveWrapper.h"
#include "Save/SaveCallbackReceiver.h"
#include "Save/Serializer.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

// Readers take their own reference, so a store being used stays alive even if a reset or a new
// Init replaces it.
std::atomic<std::shared_ptr<GlobalSave>> globalSave;
std::atomic<bool> isSaveLoaded{false};
std::atomic<bool> isSaveRequired{false};
std::atomic<bool> dirtyMarkingSuppressed{false};

}  // namespace

Sdk::HandlerList<std::function<void()>> SaveController::OnSaveLoaded;
Sdk::HandlerList<std::function<void(bool, const std::string&)>> SaveController::SaveCompleted;
std::recursive_mutex SaveController::SaveFileGate;

void SaveController::Init(float autoSaveDelay, bool clearSave, float overrideTime) {
  Serializer::Init();
  // The receiver has to exist before StartAutoSave below, which otherwise returns without starting
  // anything.
  SaveCallbackReceiver::Create();
  // Only exactly -1 selects the engine clock; any other value, 0 included, is used as given.
  float time = overrideTime == -1.0f ? SaveCallbackReceiver::EngineTimeSinceStart() : overrideTime;
  if (clearSave) InitClear(time);
  else Load(time);
  if (autoSaveDelay > 0) SaveCallbackReceiver::StartAutoSave(autoSaveDelay);
}

// Replaces any current store, even a loaded one, without touching the file, the dirty flag or
// OnSaveLoaded.
void SaveController::InitClear(float timeSeconds) {
  auto store = std::make_shared<GlobalSave>();
  store->Init(timeSeconds);
  globalSave.store(store);
  Kiln::Log::Info("[Save Controller]: Created clear save!");
  isSaveLoaded = true;
}

void SaveController::Load(float timeSeconds) {
  // A repeated Init keeps the current store and its unsaved changes instead of reading the file
  // again.
  if (isSaveLoaded) return;
  auto store = std::make_shared<GlobalSave>(BaseSaveWrapper::ActiveWrapper().Load(SAVE_FILE_NAME));
  store->Init(timeSeconds);
  globalSave.store(store);
  Kiln::Log::Info("[Save Controller]: Save is loaded!");
  // Set before the event, so that OnSaveLoaded handlers can already call GetSaveObject.
  isSaveLoaded = true;
  OnSaveLoaded.Invoke();
}

void SaveController::MarkAsSaveIsRequired() {
  if (!dirtyMarkingSuppressed) isSaveRequired = true;
}

bool SaveController::IsSaveRequired() { return isSaveRequired; }

bool SaveController::TrySave(bool forceSave, bool /*useThreads*/, std::string& error) {
  error.clear();
  // Nothing to write counts as success, and SaveCompleted does not run for it.
  if (!forceSave && !isSaveRequired) return true;
  std::shared_ptr<GlobalSave> store = globalSave.load();
  if (!store) {
    error = "save is not initialized";
    return false;
  }
  bool success = false;
  {
    std::lock_guard<std::recursive_mutex> gate(SaveFileGate);
    // Flush comes first so that live objects reach their containers before the strategy writes
    // them. If it throws, the dirty flag keeps its value.
    store->Flush(true);
    success = BaseSaveWrapper::ActiveWrapper().TrySave(*store, SAVE_FILE_NAME, error);
    // Cleared only on success, so after a failed write of a dirty store the next autosave tries
    // again.
    if (success) isSaveRequired = false;
  }
  if (success) Kiln::Log::Info("[Save Controller]: Game is saved!");
  else Kiln::Log::Error("[Save Controller]: Game save failed - " + error);
  SaveCompleted.Invoke(success, error);
  return success;
}

void SaveController::Save(bool forceSave, bool /*useThreads*/) {
  std::string error;
  if (!TrySave(forceSave, false, error) && !error.empty()) {
    Kiln::Log::Error("[Save Controller]: save failed - " + error);
  }
}

void SaveController::SaveImmediate() { Save(true, false); }

bool SaveController::TrySaveImmediate(std::string& error) { return TrySave(true, false, error); }

bool SaveController::IsSaveLoaded() { return isSaveLoaded; }

bool SaveController::HasSave() { return globalSave.load() != nullptr && isSaveLoaded; }

std::shared_ptr<GlobalSave> SaveController::Current() { return globalSave.load(); }

float SaveController::GameTime() {
  std::shared_ptr<GlobalSave> store = globalSave.load();
  return store ? store->GameTime() : 0.0f;
}

SaveDateTime SaveController::LastExitTime() {
  std::shared_ptr<GlobalSave> store = globalSave.load();
  return store ? store->LastExitTime() : SaveDateTime{};
}

void SaveController::UpdateTime(float timeSeconds) {
  if (std::shared_ptr<GlobalSave> store = globalSave.load()) store->SetTime(timeSeconds);
}

// Marks made between the brackets are dropped, not postponed. Since this is a plain flag, two
// Begin calls followed by one End turn marking back on.
void SaveController::BeginSnapshotProjection() { dirtyMarkingSuppressed = true; }

void SaveController::EndSnapshotProjection() { dirtyMarkingSuppressed = false; }

bool SaveController::IsDirtyMarkingSuppressed() { return dirtyMarkingSuppressed; }

void SaveController::ClearInMemoryProjection() {
  std::shared_ptr<GlobalSave> store = globalSave.load();
  if (!store) return;
  store->ClearContainers();
  // Keeps an unforced save from writing the emptied store until something marks it dirty again.
  // Objects handed out earlier are now detached, so callers must fetch them anew for their changes
  // to be saved.
  isSaveRequired = false;
  Kiln::Log::Info("[Save Controller]: in-memory save projection cleared for account switch.");
}

bool SaveController::TryDeleteSaveFile(std::string& error) {
  // Only the file is deleted; the store in memory stays, and a later save writes the file again.
  std::lock_guard<std::recursive_mutex> gate(SaveFileGate);
  return BaseSaveWrapper::ActiveWrapper().TryDelete(SAVE_FILE_NAME, error);
}

void SaveController::DeleteSaveFile() {
  std::string error;
  if (!TryDeleteSaveFile(error)) Kiln::Log::Error("[Save Controller]: save file delete failed - " + error);
}

std::shared_ptr<GlobalSave> SaveController::GetGlobalSave() {
  auto fresh = std::make_shared<GlobalSave>(BaseSaveWrapper::ActiveWrapper().Load(SAVE_FILE_NAME));
  fresh->Init(SaveCallbackReceiver::EngineTimeSinceStart());
  return fresh;
}

void SaveController::SaveCustom(const std::shared_ptr<GlobalSave>& store) {
  if (!store) return;
  store->Flush(false);
  BaseSaveWrapper::ActiveWrapper().Save(*store, SAVE_FILE_NAME);
}

void SaveController::PresetsSave(const std::string& fullFileName) {
  std::shared_ptr<GlobalSave> store = globalSave.load();
  if (!store) return;
  // This moves the elapsed play time into the current store's total, so GameTime() does not jump,
  // and the dirty flag still stands for the main save file.
  store->Flush(false);
  BaseSaveWrapper::ActiveWrapper().Save(*store, fullFileName);
}

void SaveController::Info() {
  if (std::shared_ptr<GlobalSave> store = globalSave.load()) store->Info();
}

void SaveController::UnloadStatic() {
  // Goes first so that no autosave or focus save finds the store already gone. Unsaved changes are
  // not written here.
  SaveCallbackReceiver::Destroy();
  globalSave.store(nullptr);
  isSaveLoaded = false;
  isSaveRequired = false;
  OnSaveLoaded.Clear();
  SaveCompleted.Clear();
}

KILN_STATIC_RESET("SaveController", Kiln::ResetScope::Session, &SaveController::UnloadStatic,
                  [] { return Kiln::ResetStateText(SaveController::IsSaveLoaded(), SaveController::IsSaveRequired(), SaveController::OnSaveLoaded.Count(), SaveController::SaveCompleted.Count()); })
// A snapshot apply in flight belongs to the running session of the SDK, which a reboot keeps; tests end it.
KILN_STATIC_RESET("SaveController projection", Kiln::ResetScope::Process, &SaveController::EndSnapshotProjection,
                  [] { return Kiln::ResetStateText(SaveController::IsDirtyMarkingSuppressed()); })

}  // namespace Velmora
