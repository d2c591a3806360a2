#pragma once
// Process-wide application state: focus, pause (background), quit, and where files live.
//
// Storage: PersistentDataPath is the per-user data directory (desktop: $XDG_DATA_HOME/velmora, else
// ~/.local/share/velmora; overridden by --data-dir); it is created on first use. AssetsPath is the shipped
// read-only assets folder (env VELMORA_ASSETS, else the source tree's assets folder the build recorded, else
// "assets" beside the executable).
//
// Focus/pause/quit notifications come from the platform source through the App, which sends them to every
// enabled component and then to the static listeners here. Main thread only.

#include <functional>
#include <string>

namespace Kiln {

class Application {
 public:
  // A focus (true: gained) or pause (true: went to background) notification.
  using BoolListener = std::function<void(bool)>;
  // A quit notification.
  using QuitListener = std::function<void()>;

  // The persistent data directory (created when missing).
  static const std::string& PersistentDataPath();
  // Uses path as the persistent data directory from now on (created when missing).
  static void SetPersistentDataPath(std::string path);
  // The shipped assets folder.
  static const std::string& AssetsPath();
  // Uses path as the assets folder from now on.
  static void SetAssetsPath(std::string path);
  // The directory of the running executable ("" when unknown); used for the assets fallback.
  static void SetExecutableDirectory(std::string path);

  // True while the application has focus.
  static bool IsFocused() { return focused; }
  // True while the application is in the background (its main loop does not run frames).
  static bool IsPaused() { return paused; }
  // True between App start and shutdown.
  static bool IsPlaying() { return playing; }
  // Asks the App to quit after the current frame.
  static void Quit() { quitRequested = true; }
  // True once Quit was asked for.
  static bool IsQuitRequested() { return quitRequested; }

  // Adds a static focus listener; returns an id for RemoveListener.
  static int AddFocusListener(BoolListener listener);
  // Adds a static pause listener; returns an id for RemoveListener.
  static int AddPauseListener(BoolListener listener);
  // Adds a static quit listener; returns an id for RemoveListener.
  static int AddQuitListener(QuitListener listener);
  // Removes a listener of any kind.
  static void RemoveListener(int id);

  // Engine side: records the state change and calls the static listeners (the App notifies components).
  static void NotifyFocus(bool hasFocus);
  static void NotifyPause(bool isPaused);
  static void NotifyQuit();
  static void SetPlaying(bool value) { playing = value; }
  // Back to defaults: focused, not paused, no listeners, paths recomputed (tests and shutdown).
  static void ResetStatic();

 private:
  static bool focused;
  static bool paused;
  static bool playing;
  static bool quitRequested;
};

}  // namespace Kiln
