/*
 * Registers scene builders by index and switches scenes in two steps. LoadScene only records a
 * request; PerformPendingLoad later destroys the non-persistent objects, runs the builder and
 * tells the listeners. All of it works on one shared state, which ResetStatic replaces with a
 * fresh one.
 */
#include "Engine/SceneManager.h"

#include <map>
#include <utility>
#include <vector>

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Engine/Prefab.h"
#include "Engine/World.h"
#include "Engine/StaticReset.h"

namespace Kiln {
namespace {

struct SceneEntry {
  std::string name;
  SceneManager::SceneBuilder builder;
};

struct SceneState {
  std::map<int, SceneEntry> scenes;
  int active = -1;
  // Negative means that no load is waiting.
  int pending = -1;
  std::vector<std::pair<int, SceneManager::SceneLoadedListener>> listeners;
  int nextListenerId = 1;
};

SceneState& S() {
  static SceneState state;
  return state;
}

}  // namespace

void SceneManager::RegisterScene(int index, std::string name, SceneBuilder builder) {
  // Registering an index again replaces its name and builder.
  S().scenes[index] = SceneEntry{std::move(name), std::move(builder)};
}

bool SceneManager::HasScene(int index) { return S().scenes.count(index) != 0; }

bool SceneManager::LoadScene(int index) {
  if (!HasScene(index)) {
    Log::Error("[Kiln] scene " + std::to_string(index) + " is not registered");
    return false;
  }
  // A later request before the load replaces this one, so only the last scene is built.
  S().pending = index;
  return true;
}

int SceneManager::ActiveSceneIndex() { return S().active; }

std::string SceneManager::ActiveSceneName() {
  auto it = S().scenes.find(S().active);
  return it == S().scenes.end() ? std::string() : it->second.name;
}

bool SceneManager::IsLoadPending() { return S().pending >= 0; }

int SceneManager::AddSceneLoadedListener(SceneLoadedListener listener) {
  // Ids are not reused until a reset, so removing an old id can't hit a newer listener.
  int id = S().nextListenerId++;
  S().listeners.emplace_back(id, std::move(listener));
  return id;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
  std::erase_if(S().listeners, [id](const auto& entry) { return entry.first == id; });
}

bool SceneManager::PerformPendingLoad() {
  SceneState& s = S();
  if (s.pending < 0) return false;
  int index = s.pending;
  // Cleared before anything runs, so a LoadScene call from the builder or a listener stays pending
  // for the next call.
  s.pending = -1;
  World::DestroyNonPersistent();
  // Copy the builder: it may register scenes itself.
  SceneBuilder builder = s.scenes[index].builder;
  // Set before building, so the builder sees its own scene as active. It stays set if the builder
  // throws a standard exception, and listeners are still told.
  s.active = index;
  {
    BuildScope scope;
    try {
      if (builder) builder();
    } catch (const std::exception& e) {
      Log::Error("[Kiln] building scene " + std::to_string(index) + " failed: " + DescribeError(e));
    }
  }
  // Listeners may add or remove entries, so the loop runs over a copy: one removed meanwhile is
  // still called this time, and one added waits for the next load.
  auto listeners = s.listeners;
  for (auto& [id, listener] : listeners) {
    try {
      listener(index);
    } catch (const std::exception& e) {
      Log::Error("[Kiln] scene-loaded listener failed: " + DescribeError(e));
    }
  }
  return true;
}

void SceneManager::ResetStatic() { S() = SceneState{}; }

KILN_STATIC_RESET("SceneManager", ResetScope::Engine, &SceneManager::ResetStatic,
                  [] { return ResetStateText(S().scenes.size(), S().active, S().pending, S().listeners.size()); }, 4)

}  // namespace Kiln
