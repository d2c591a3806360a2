/*
 * Keeps the process-wide state flags and the data and assets paths, and passes focus, pause and
 * quit notifications to registered callbacks. Both paths are worked out on first read and then
 * cached until a setter or ResetStatic replaces them, so SetExecutableDirectory affects the assets
 * fallback only when it runs before the first AssetsPath call. The three listener kinds share one
 * list and one id counter, which lets RemoveListener work from the id alone. NotifyFocus and
 * NotifyPause store the new value before calling out, so a listener that queries it sees the new
 * state.
 */
#include "Engine/Application.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "Engine/DurableFileStore.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"

namespace Kiln {
namespace {

struct Listener {
  int id;
  int kind;  // 0 focus, 1 pause, 2 quit
  Application::BoolListener onBool;
  Application::QuitListener onQuit;
};

// The two flags, not an empty string, mark a path as decided, so a path explicitly set to "" is
// kept and not recomputed.
struct Paths {
  std::string dataPath;
  bool dataPathSet = false;
  std::string assetsPath;
  bool assetsPathSet = false;
  std::string executableDirectory;
};

Paths& P() {
  static Paths paths;
  return paths;
}

std::vector<Listener>& Listeners() {
  static std::vector<Listener> listeners;
  return listeners;
}

// ResetStatic leaves this counter alone, so an id handed out before a reset cannot remove a
// listener added after it.
int nextListenerId = 1;

// An empty variable counts as unset. XDG_DATA_HOME=/x gives /x/velmora; with only HOME=/h the
// result is /h/.local/share/velmora.
std::string DefaultDataPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg != '\0') return (std::filesystem::path(xdg) / "velmora").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return (std::filesystem::path(home) / ".local" / "share" / "velmora").string();
  }
  return (std::filesystem::temp_directory_path() / "velmora").string();
}

std::string DefaultAssetsPath() {
  const char* env = std::getenv("VELMORA_ASSETS");
  if (env != nullptr && *env != '\0') return env;
#ifdef VELMORA_SOURCE_ASSETS
  std::error_code ec;
  // With the error_code overload a failed lookup reads as false instead of throwing, and the
  // search goes on to the executable's directory.
  if (std::filesystem::is_directory(VELMORA_SOURCE_ASSETS, ec)) return VELMORA_SOURCE_ASSETS;
#endif
  const std::string& exeDir = P().executableDirectory;
  return exeDir.empty() ? std::string("assets") : (std::filesystem::path(exeDir) / "assets").string();
}

// A failure is only logged: the path stays cached and callers still receive it.
void EnsureDirectory(const std::string& path) {
  std::string error;
  if (!CreateDirectoriesSynced(path, error)) Log::Error("[Kiln] cannot create the data directory: " + error);
}

template <class Fn>
void CallListeners(int kind, Fn&& call) {
  // Copy first: a listener may add or remove listeners.
  std::vector<Listener> snapshot = Listeners();
  // A listener removed during this pass is still called from the copy; one added during it waits
  // for the next notification.
  for (const Listener& l : snapshot) {
    if (l.kind != kind) continue;
    try {
      call(l);
    } catch (const std::exception& e) {
      Log::Error(std::string("[Kiln] application listener failed: ") + e.what());
    }
  }
}

}  // namespace

bool Application::focused = true;
bool Application::paused = false;
bool Application::playing = false;
bool Application::quitRequested = false;

const std::string& Application::PersistentDataPath() {
  Paths& p = P();
  if (!p.dataPathSet) {
    p.dataPath = DefaultDataPath();
    p.dataPathSet = true;
    EnsureDirectory(p.dataPath);
  }
  return p.dataPath;
}

void Application::SetPersistentDataPath(std::string path) {
  Paths& p = P();
  p.dataPath = std::move(path);
  p.dataPathSet = true;
  EnsureDirectory(p.dataPath);
}

const std::string& Application::AssetsPath() {
  Paths& p = P();
  if (!p.assetsPathSet) {
    p.assetsPath = DefaultAssetsPath();
    p.assetsPathSet = true;
  }
  return p.assetsPath;
}

void Application::SetAssetsPath(std::string path) {
  P().assetsPath = std::move(path);
  P().assetsPathSet = true;
}

void Application::SetExecutableDirectory(std::string path) { P().executableDirectory = std::move(path); }

int Application::AddFocusListener(BoolListener listener) {
  Listeners().push_back({nextListenerId, 0, std::move(listener), nullptr});
  return nextListenerId++;
}

int Application::AddPauseListener(BoolListener listener) {
  Listeners().push_back({nextListenerId, 1, std::move(listener), nullptr});
  return nextListenerId++;
}

int Application::AddQuitListener(QuitListener listener) {
  Listeners().push_back({nextListenerId, 2, nullptr, std::move(listener)});
  return nextListenerId++;
}

void Application::RemoveListener(int id) {
  std::erase_if(Listeners(), [id](const Listener& l) { return l.id == id; });
}

void Application::NotifyFocus(bool hasFocus) {
  focused = hasFocus;
  CallListeners(0, [&](const Listener& l) { l.onBool(hasFocus); });
}

void Application::NotifyPause(bool isPaused) {
  paused = isPaused;
  CallListeners(1, [&](const Listener& l) { l.onBool(isPaused); });
}

void Application::NotifyQuit() {
  CallListeners(2, [&](const Listener& l) { l.onQuit(); });
}

void Application::ResetStatic() {
  focused = true;
  paused = false;
  playing = false;
  quitRequested = false;
  Listeners().clear();
  // This directory is supplied from outside and cannot be recomputed here, so it is carried across
  // the wipe.
  std::string exeDir = P().executableDirectory;
  P() = Paths{};
  P().executableDirectory = exeDir;
}

KILN_STATIC_RESET("Application", ResetScope::Engine, &Application::ResetStatic,
                  [] { return ResetStateText(Application::PersistentDataPath(), Application::IsFocused(), Application::IsPaused(), Application::IsPlaying(), Application::IsQuitRequested(), Listeners().size()); }, 6)

}  // namespace Kiln
