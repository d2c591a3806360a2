#include "Engine/App.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>

#include "Engine/Application.h"
#include "Engine/Input/Input.h"
#include "Engine/Log.h"
#include "Engine/Physics/PhysicsSystem.h"
#include "Engine/PlayerPrefs.h"
#include "Engine/Routine.h"
#include "Engine/SceneManager.h"
#include "Engine/StaticReset.h"
#include "Engine/Time.h"
#include "Engine/WebRequest.h"
#include "Engine/World.h"

namespace Kiln {
namespace {

App* current = nullptr;
// Ids are handed out once per process; 0 means "no app".
std::atomic<uint64_t> lastAppId{0};
std::chrono::steady_clock::time_point timerStart;

// Live real time for windowed runs: the monotonic timer, not the wall clock.
double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - timerStart).count();
}

}  // namespace

App::App(AppOptions appOptions) : options(std::move(appOptions)), id(++lastAppId) {
  assert(current == nullptr && "only one Kiln::App may exist at a time");
  current = this;
  // Until a renderer says otherwise, windowed frames are capped at 60 per second.
  pacer.SetFramesPerSecond(60.0);
  Time::ResetStatic();
  if (!options.headless) {
    timerStart = std::chrono::steady_clock::now();
    Time::SetRealtimeSource(&MonotonicSeconds);
  }
  if (!options.dataDirectory.empty()) Application::SetPersistentDataPath(options.dataDirectory);
  if (options.fixedDeltaSeconds <= 0) options.fixedDeltaSeconds = 1.0f / 60.0f;
  Application::SetPlaying(true);
}

App::~App() {
  Shutdown();
  // The engine's own statics go with the App; the game's services are reset by their owners.
  StaticReset::Reset(ResetScope::Engine);
  if (current == this) current = nullptr;
}

App* App::Current() { return current; }

uint64_t App::CurrentId() { return current != nullptr ? current->id : 0; }

int App::AddResizeListener(ResizeListener listener) {
  int listenerId = nextResizeListenerId++;
  resizeListeners.push_back({listenerId, std::move(listener)});
  return listenerId;
}

void App::RemoveResizeListener(int listenerId) {
  std::erase_if(resizeListeners, [listenerId](const ResizeEntry& e) { return e.id == listenerId; });
}

void App::Resize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (width == options.width && height == options.height) return;
  options.width = width;
  options.height = height;
  // Copy first: a listener may add or remove listeners.
  std::vector<ResizeEntry> snapshot = resizeListeners;
  for (const ResizeEntry& e : snapshot) {
    try {
      e.listener(width, height);
    } catch (const std::exception& ex) {
      Log::Error(std::string("[Kiln] resize listener failed: ") + ex.what());
    } catch (...) {
      Log::Error("[Kiln] resize listener failed: unknown error");
    }
  }
}

void App::SetPlatformSource(std::unique_ptr<IPlatformSource> source) { platformSource = std::move(source); }

int App::AddHook(FramePhase phase, int order, Hook hook) {
  int id = nextHookId++;
  hooks.push_back({id, phase, order, std::move(hook)});
  std::stable_sort(hooks.begin(), hooks.end(), [](const HookEntry& a, const HookEntry& b) {
    return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
  });
  hooksChanged = true;
  return id;
}

void App::RemoveHook(int id) {
  std::erase_if(hooks, [id](const HookEntry& h) { return h.id == id; });
  // The frame's copy keeps the entry (a running hook may be removing itself) but must not call it again.
  for (HookEntry& h : runList) {
    if (h.id == id) h.removed = true;
  }
  hooksChanged = true;
}

void App::RunHooks(FramePhase phase) {
  for (const HookEntry& h : runList) {
    if (h.phase != phase || h.removed) continue;
    try {
      h.hook();
    } catch (const std::exception& e) {
      Log::Error(std::string("[Kiln] frame hook failed: ") + e.what());
    } catch (...) {
      Log::Error("[Kiln] frame hook failed: unknown error");
    }
  }
}

float App::NextDelta() {
  if (options.headless) return options.fixedDeltaSeconds;
  double now = MonotonicSeconds();
  double delta = lastTimerSeconds < 0 ? options.fixedDeltaSeconds : now - lastTimerSeconds;
  lastTimerSeconds = now;
  return static_cast<float>(std::max(0.0, delta));
}

void App::Dispatch(const PlatformEvent& event) {
  switch (event.kind) {
    case PlatformEvent::Kind::Focus:
      if (Application::IsFocused() == event.flag) break;
      World::NotifyFocus(event.flag);
      Application::NotifyFocus(event.flag);
      break;
    case PlatformEvent::Kind::Pause:
      if (Application::IsPaused() == event.flag) break;
      World::NotifyPause(event.flag);
      Application::NotifyPause(event.flag);
      break;
    case PlatformEvent::Kind::Quit:
      Application::Quit();
      break;
    case PlatformEvent::Kind::PointerDown:
      Input::PointerDown(event.position);
      break;
    case PlatformEvent::Kind::PointerUp:
      Input::PointerUp(event.position);
      break;
    case PlatformEvent::Kind::PointerMove:
      Input::PointerMove(event.position);
      break;
    case PlatformEvent::Kind::Screenshot:
      screenshotRequests.push_back(event.path);
      break;
    case PlatformEvent::Kind::Resize:
      Resize(event.width, event.height);
      break;
    case PlatformEvent::Kind::Back:
      Input::BackPressed();
      break;
    case PlatformEvent::Kind::Wheel:
      Input::Wheel(event.amount);
      break;
    case PlatformEvent::Kind::Text:
      Input::TypeText(event.text);
      break;
  }
}

void App::PollPlatform() {
  Input::BeginFrame();
  events.clear();
  if (platformSource) platformSource->Poll(events);
  for (const PlatformEvent& e : events) Dispatch(e);
}

bool App::Step() {
  if (quit) return false;
  if (hooksChanged) {
    runList = hooks;  // hooks added or removed during a frame take effect from the next one
    hooksChanged = false;
  }
  float delta = NextDelta();
  PollPlatform();
  if (Application::IsPaused()) {
    // In the background the main loop stands still; only real time goes on.
    Time::AdvanceRealtimeOnly(delta);
    if (Application::IsQuitRequested()) {
      WriteExitScreenshot();
      Shutdown();
    }
    return !quit;
  }
  Time::BeginFrame(delta);
  WebRequest::CompletePending();
  SceneManager::PerformPendingLoad();
  RunHooks(FramePhase::AfterInput);
  RunHooks(FramePhase::Physics);
  World::RunStarts();
  World::RunUpdates();
  RunHooks(FramePhase::AfterUpdate);
  Routines::ResumeDue();
  RunHooks(FramePhase::AfterRoutines);
  World::RunLateUpdates();
  RunHooks(FramePhase::AfterLateUpdate);
  RunHooks(FramePhase::EndOfFrame);
  World::FlushDestroys();
  RunHooks(FramePhase::Render);
  for (const std::string& path : screenshotRequests) WriteScreenshot(path);
  screenshotRequests.clear();
  if (Application::IsQuitRequested()) {
    // The frame just drawn is the last one a person saw; take it before the objects go.
    WriteExitScreenshot();
    Shutdown();
  }
  return !quit;
}

void App::WriteScreenshot(const std::string& path) {
  std::string error = "no renderer is installed";
  if (screenshotHandler && screenshotHandler(path, error)) {
    ++screenshotsWritten;
    Log::Info("[Kiln] screenshot written: " + path);
  } else {
    Log::Error("[Kiln] screenshot \"" + path + "\" failed: " + error);
  }
}

void App::WriteExitScreenshot() {
  if (exitScreenshot.empty() || quit) return;
  std::string path = std::move(exitScreenshot);
  exitScreenshot.clear();
  WriteScreenshot(path);
}

int64_t App::Run(int64_t maxFrames) {
  if (!options.headless) {
    if (!windowFactory) {
      Log::Error("[Kiln] windowed run requested but no window factory is installed");
      return 0;
    }
    if (!windowFactory(options)) {
      Log::Error("[Kiln] the window could not be created");
      return 0;
    }
  }
  int64_t frames = 0;
  pacer.SetFramesPerSecond(pacer.FramesPerSecond());  // the schedule starts with the first frame
  while (!quit && (maxFrames < 0 || frames < maxFrames)) {
    Step();
    ++frames;
    if (maxFrames < 0 && options.headless && (!platformSource || platformSource->IsFinished())) break;
    // A window is paced to its cap; headless frames run back to back on the fixed delta.
    if (!options.headless && !quit) pacer.EndFrame();
  }
  // A run that stops without quitting (frame limit, script done) still leaves its last frame behind.
  WriteExitScreenshot();
  return frames;
}

void App::StepFrames(int n) {
  for (int i = 0; i < n && !quit; ++i) Step();
}

void App::StepSeconds(double seconds) {
  int frames = static_cast<int>(std::ceil(seconds / options.fixedDeltaSeconds - 1e-6));
  StepFrames(std::max(frames, 0));
}

void App::Shutdown() {
  if (quit) return;
  quit = true;
  World::NotifyQuit();
  Application::NotifyQuit();
  std::string error;
  PlayerPrefs::Save(error);  // a failure is logged there; quitting goes on either way
  World::DestroyAll();
  Routines::ResetStatic();
  Application::SetPlaying(false);
}

}  // namespace Kiln
