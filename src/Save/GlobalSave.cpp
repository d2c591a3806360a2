/*
 * Keeps the save containers in a working list and copies that list into the array that represents
 * the last flush. Both hold the same shared containers, so flushing one through the list also
 * updates what the array sees. Init starts the clock, SetTime moves it, and Flush folds the
 * elapsed part into the stored play time.
 */
#include "Save/GlobalSave.h"

#include <algorithm>

#include "Engine/Clock.h"
#include "Engine/Log.h"

namespace Velmora {

void GlobalSave::Init(float timeSeconds) {
  saveObjectsList = saveObjects.value_or(std::vector<ContainerPtr>{});
  // With Restored cleared, the next GetSaveObject call goes through Restore instead of returning
  // the live object.
  for (const ContainerPtr& container : *saveObjectsList) container->Restored = false;
  lastFlushTime = timeSeconds;
  time = timeSeconds;
}

void GlobalSave::Flush(bool updateLastExitTime) {
  EnsureList();
  saveObjects = *saveObjectsList;
  // A save object's Flush must not add or remove containers, since this loop walks the list
  // itself.
  for (const ContainerPtr& container : *saveObjectsList) container->Flush();
  // With gameTime 100, lastFlushTime 20 and time 50, this stores 130 and GameTime() reads 130
  // before and after. If a container throws above, the interval stays uncounted until the next
  // flush.
  gameTime += time - lastFlushTime;
  lastFlushTime = time;
  if (updateLastExitTime) {
    lastExitTime = SaveDateTime{Kiln::WallClock::Current().LocalNowTicks(), DateTimeKind::Local};
  }
}

void GlobalSave::SyncContainers() {
  EnsureList();
  saveObjects = *saveObjectsList;
  for (const ContainerPtr& container : *saveObjectsList) container->Flush();
}

std::vector<ContainerPtr> GlobalSave::GetContainers() const {
  return saveObjectsList ? *saveObjectsList : std::vector<ContainerPtr>{};
}

ContainerPtr GlobalSave::FindContainer(int32_t hash) const {
  if (!saveObjectsList) return nullptr;
  for (const ContainerPtr& container : *saveObjectsList) {
    if (container->hash == hash) return container;
  }
  return nullptr;
}

ContainerPtr GlobalSave::AddContainer(int32_t hash, std::string json) {
  EnsureList();
  auto container = std::make_shared<SavedDataContainer>(hash, std::move(json));
  saveObjectsList->push_back(container);
  RefreshArray();
  return container;
}

void GlobalSave::SetContainers(std::vector<ContainerPtr> containers) {
  saveObjectsList = std::move(containers);
  RefreshArray();
}

bool GlobalSave::RemoveContainer(int32_t hash) {
  if (!saveObjectsList) return false;
  auto it = std::find_if(saveObjectsList->begin(), saveObjectsList->end(),
                         [hash](const ContainerPtr& c) { return c->hash == hash; });
  if (it == saveObjectsList->end()) return false;
  saveObjectsList->erase(it);
  RefreshArray();
  return true;
}

void GlobalSave::ClearContainers() {
  // Both become present but empty, so EnsureList does not refill the list from old containers.
  saveObjectsList.emplace();
  saveObjects.emplace();
}

void GlobalSave::SetTimeline(float storedGameTime, int64_t lastExitTicks) {
  gameTime = storedGameTime > 0 ? storedGameTime : 0.0f;
  if (lastExitTicks > 0) lastExitTime = SaveDateTime{lastExitTicks, DateTimeKind::Local};
  // Restarts the interval: a stored 500 at time 40 reads 500 now and 510 at time 50.
  lastFlushTime = time;
}

void GlobalSave::Info() const {
  for (const ContainerPtr& container : GetContainers()) {
    Kiln::Log::Info("Hash: " + std::to_string(container->hash));
    Kiln::Log::Info("Save Object: " + container->LiveObjectText());
  }
}

void GlobalSave::EnsureList() {
  if (!saveObjectsList) saveObjectsList = saveObjects.value_or(std::vector<ContainerPtr>{});
}

void GlobalSave::RefreshArray() { saveObjects = saveObjectsList; }

}  // namespace Velmora
