#pragma once
// Scenes are C++ builders registered by index: scene 0 is the start scene (initializer and init modules),
// scene 1 the game scene. LoadScene is performed at the start of the next frame: every object that is not
// persistent (DontDestroyOnLoad) is destroyed (OnDisable/OnDestroy run), then the scene's builder runs inside
// a BuildScope, so the new objects' Awake/OnEnable run after the whole scene exists, and their Start comes
// before that frame's Update. Main thread only.

#include <functional>
#include <string>

namespace Kiln {

class SceneManager {
 public:
  // Creates the scene's objects.
  using SceneBuilder = std::function<void()>;
  // Called after a scene has been built, with its index.
  using SceneLoadedListener = std::function<void(int sceneIndex)>;

  // Registers (or replaces) the builder of scene index (index >= 0).
  static void RegisterScene(int index, std::string name, SceneBuilder builder);
  // True when a builder is registered for index.
  static bool HasScene(int index);
  // Asks for scene index to be loaded at the start of the next frame; a later request in the same frame
  // replaces an earlier one. An unregistered index is refused (logged error, returns false).
  static bool LoadScene(int index);
  // Index of the scene built last; -1 before the first load.
  static int ActiveSceneIndex();
  // Name of the active scene ("" before the first load).
  static std::string ActiveSceneName();
  // True between LoadScene and the frame that performs it.
  static bool IsLoadPending();
  // Adds a listener for finished loads; returns an id for RemoveSceneLoadedListener.
  static int AddSceneLoadedListener(SceneLoadedListener listener);
  // Removes a listener.
  static void RemoveSceneLoadedListener(int id);

  // Performs a pending load now (the App calls this at the start of a frame). Returns true if it loaded.
  static bool PerformPendingLoad();
  // Forgets scenes, listeners and the pending load (tests and shutdown).
  static void ResetStatic();
};

}  // namespace Kiln
