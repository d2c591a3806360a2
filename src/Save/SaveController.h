#pragma once
// Owns the process's one GlobalSave: loads it from the save file at start, hands out typed save objects,
// tracks whether anything changed (the dirty flag), writes the file on request, on a timer and when the app
// loses focus, deletes it on an account switch, and lets the host layer replace the containers with a cloud
// snapshot without the replacement marking the save dirty.
//
// Threading: the engine main thread does all of this. SaveFileGate (re-entrant) is held around every flush
// and write and every delete; logs and events run after it is released. OnSaveLoaded and SaveCompleted may
// be subscribed to and unsubscribed from on any thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Base/HandlerList.h"
#include "Engine/Log.h"
#include "Save/GlobalSave.h"

namespace Velmora {

class SaveController {
 public:
  // The save file's name in the persistent data directory.
  static constexpr const char* SAVE_FILE_NAME = "save";

  // Run once after a load from file.
  static Sdk::HandlerList<std::function<void()>> OnSaveLoaded;
  // Run after every attempted write: (success, error text).
  static Sdk::HandlerList<std::function<void(bool, const std::string&)>> SaveCompleted;
  // Held around every write and delete of the save file.
  static std::recursive_mutex SaveFileGate;

  // Creates the focus receiver, then a clear save (clearSave) or the stored one, and starts the autosave
  // routine when autoSaveDelay > 0 (seconds of engine time). overrideTime -1 means the engine's time since
  // start.
  static void Init(float autoSaveDelay, bool clearSave, float overrideTime);

  // The save object for a unique name, created with defaults when absent. Before Init: logs
  // "Save controller has not been initialized" and returns nullptr. Raises Kiln::FormatError when the stored
  // JSON cannot be read as T and Kiln::InvalidOperationError when the key holds another record type.
  template <class T>
  static std::shared_ptr<T> GetSaveObject(std::string_view uniqueName) {
    return GetSaveObject<T>(SaveKeyHash(uniqueName));
  }
  // The save object for a container hash (see the overload by name).
  template <class T>
  static std::shared_ptr<T> GetSaveObject(int32_t hash) {
    std::shared_ptr<GlobalSave> store = Current();
    if (!IsSaveLoaded() || !store) {
      Kiln::Log::Error("Save controller has not been initialized");
      return nullptr;
    }
    return store->GetSaveObject<T>(hash);
  }

  // Sets the dirty flag unless dirty marking is suppressed.
  static void MarkAsSaveIsRequired();
  // True when the dirty flag is set.
  static bool IsSaveRequired();
  // Writes the save when forced or dirty. useThreads is accepted and ignored: saves are synchronous.
  // Errors raised by a save object's Flush propagate (the gate is released, no event runs).
  static bool TrySave(bool forceSave, bool useThreads, std::string& error);
  // TrySave, additionally logging a failure.
  static void Save(bool forceSave, bool useThreads);
  // Save(true, false).
  static void SaveImmediate();
  // TrySave(true, false, error).
  static bool TrySaveImmediate(std::string& error);

  // True after Init created or loaded the store.
  static bool IsSaveLoaded();
  // A store exists and is loaded.
  static bool HasSave();
  // The current store (nullptr before Init).
  static std::shared_ptr<GlobalSave> Current();
  // The store's accumulated game time, seconds (0 without a store).
  static float GameTime();
  // The store's last exit time (never-set without a store).
  static SaveDateTime LastExitTime();
  // Reports the engine time to the store, seconds.
  static void UpdateTime(float timeSeconds);

  // While a snapshot is applied, MarkAsSaveIsRequired does nothing (a plain flag, not a counter).
  static void BeginSnapshotProjection();
  static void EndSnapshotProjection();
  // True between the projection brackets.
  static bool IsDirtyMarkingSuppressed();
  // Empties the store's containers and clears the dirty flag (account switch); times and loaded state stay.
  static void ClearInMemoryProjection();

  // Deletes the save file and its backup under the gate.
  static bool TryDeleteSaveFile(std::string& error);
  // TryDeleteSaveFile, logging a failure.
  static void DeleteSaveFile();
  // A separate store freshly read from the save file and Init-ed with the current engine time; the current
  // store is not touched.
  static std::shared_ptr<GlobalSave> GetGlobalSave();
  // Flushes the given store (no exit stamp) and writes it as the save file, without the gate or events.
  static void SaveCustom(const std::shared_ptr<GlobalSave>& store);
  // Flushes the current store (no exit stamp) and writes it under another file name (authoring aid).
  static void PresetsSave(const std::string& fullFileName);
  // Logs the store's containers.
  static void Info();
  // Destroys the focus receiver and resets the store, the flags and both callback lists. SaveFileGate and
  // the suppression flag stay.
  static void UnloadStatic();

 private:
  static void InitClear(float timeSeconds);
  static void Load(float timeSeconds);
};

}  // namespace Velmora
