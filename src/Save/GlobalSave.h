#pragma once
// The in-memory store of every save object of the game: containers keyed by SaveKeyHash of the object's
// unique name, plus the play-time bookkeeping. The save controller owns the process's one GlobalSave; other
// instances (a save read from disk for comparison, a save preset) are plain values.
//
// Members in declaration order, which is also their order in the save file (Save/SaveFileCodec.h):
// saveObjects (the containers as of the last flush), saveObjectsList (the working list; lookups and changes
// go here), gameTime, lastExitTime, lastFlushTime, time. The array and the list share container objects.
// Times are float seconds of engine time; lastExitTime is a local date-time in ticks.
// Main thread only (the controller's save-file lock covers writes).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Save/SaveKeyHash.h"
#include "Save/SavedDataContainer.h"

namespace Velmora {

using ContainerPtr = std::shared_ptr<SavedDataContainer>;

// The kind of a stored date-time, as the platform's calendar type records it.
enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// A date-time as 100-ns ticks since 0001-01-01 00:00:00 plus its kind.
struct SaveDateTime {
  int64_t ticks = 0;
  DateTimeKind kind = DateTimeKind::Unspecified;
  bool operator==(const SaveDateTime&) const = default;
};

class GlobalSave {
 public:
  // Rebuilds the working list from the array, clears Restored everywhere and sets lastFlushTime and time.
  void Init(float timeSeconds);
  // Array = copy of the list; flushes every container in list order; adds the play time since the last flush;
  // stamps lastExitTime with the current local time when asked. Errors of a save object's Flush propagate.
  void Flush(bool updateLastExitTime);

  // The live object of the first container with this hash, restoring it as T when needed, or a new default T
  // in a new container appended to the list. Raises Kiln::FormatError when the stored JSON cannot be read as
  // T and Kiln::InvalidOperationError when the live object is of another type.
  template <class T>
  std::shared_ptr<T> GetSaveObject(int32_t hash) {
    EnsureList();
    for (const ContainerPtr& container : *saveObjectsList) {
      if (container->hash != hash) continue;
      if (!container->Restored || !container->HasLiveObject()) return container->Restore<T>();
      return container->As<T>();
    }
    auto object = std::make_shared<T>();
    saveObjectsList->push_back(std::make_shared<SavedDataContainer>(hash, object));
    return object;
  }
  // GetSaveObject by unique name.
  template <class T>
  std::shared_ptr<T> GetSaveObject(std::string_view uniqueName) {
    return GetSaveObject<T>(SaveKeyHash(uniqueName));
  }

  // Creates the list from the array when absent, then array = copy of list and every container flushed
  // (no time bookkeeping).
  void SyncContainers();
  // Copy of the working list (empty when there is none).
  std::vector<ContainerPtr> GetContainers() const;
  // Copy of the array as of the last flush (what a save file holds and what Init reads; empty when absent).
  std::vector<ContainerPtr> SavedContainers() const { return saveObjects.value_or(std::vector<ContainerPtr>{}); }
  // The first container with the hash, or nullptr.
  ContainerPtr FindContainer(int32_t hash) const;
  // Appends a container holding json (no live object) and refreshes the array.
  ContainerPtr AddContainer(int32_t hash, std::string json);
  // Makes the working list exactly these containers (live objects and all) and refreshes the array.
  void SetContainers(std::vector<ContainerPtr> containers);
  // Removes the first container with the hash and refreshes the array; false when none.
  bool RemoveContainer(int32_t hash);
  // Empties list and array; times stay.
  void ClearContainers();
  // gameTime = storedGameTime (0 when <= 0); lastExitTime = lastExitTicks as local time when > 0;
  // lastFlushTime = time.
  void SetTimeline(float storedGameTime, int64_t lastExitTicks);
  // Logs "Hash: " and "Save Object: " lines per container (diagnostic).
  void Info() const;

  // gameTime + (time - lastFlushTime), seconds.
  float GameTime() const { return gameTime + (time - lastFlushTime); }
  // The play time stored at the last flush, seconds.
  float StoredGameTime() const { return gameTime; }
  // lastExitTime as ticks (0 when never set).
  int64_t LastExitTicks() const { return lastExitTime.ticks; }
  // The stored exit time.
  const SaveDateTime& LastExitTime() const { return lastExitTime; }
  // The engine time last reported, seconds.
  float Time() const { return time; }
  // Reports the current engine time, seconds.
  void SetTime(float seconds) { time = seconds; }
  // Engine time at the last flush, seconds.
  float LastFlushTime() const { return lastFlushTime; }

 private:
  friend class SaveFileCodec;
  void EnsureList();
  void RefreshArray();

  std::optional<std::vector<ContainerPtr>> saveObjects;
  std::optional<std::vector<ContainerPtr>> saveObjectsList;
  float gameTime = 0;
  SaveDateTime lastExitTime;
  float lastFlushTime = 0;
  float time = 0;
};

}  // namespace Velmora
