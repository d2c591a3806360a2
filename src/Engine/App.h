#pragma once
// The frame loop. One frame, in order:
//   1. time advances; completed asset reads are delivered; a pending scene load is performed
//   2. platform events are polled (focus, pause, quit, pointer) and sent to components and listeners
//      -> hooks of FramePhase::AfterInput
//   3. FramePhase::Physics hooks: the physics layer steps its fixed steps owed by Time::DeltaTime() (scaled)
//      and delivers trigger callbacks
//   4. Start of components not yet started, then Update of every enabled component on an active object
//      -> FramePhase::AfterUpdate hooks
//   5. routines whose wait is over resume -> FramePhase::AfterRoutines hooks (tween steps)
//   6. LateUpdate -> FramePhase::AfterLateUpdate hooks (steps that run after all ordinary updates: toasts)
//   7. FramePhase::EndOfFrame hooks, then destroyed objects and components are freed
//   8. FramePhase::Render hooks, then a requested screenshot is written through the screenshot handler
// While the application is paused (in the background) a frame only polls events: game time, Update and
// routines stand still, real time goes on.
//
// Headless: every frame advances time by the fixed delta (default 1/60 s), never by a clock; the scripted
// source supplies input. Windowed: the frame delta comes from the monotonic timer.
//
// Windowed: after each frame Run() sleeps out the rest of the frame's slot on the monotonic timer, so play
// runs at the frame-rate cap (60 per second unless the renderer presents in step with the display) and not
// as fast as the core allows. Headless runs are never paced.
//
// Window resizes reach the App as PlatformEvent::Kind::Resize: Options().width/height follow the new size
// and resize listeners (the renderer's camera, the UI screen) hear of it before the frame's hooks run.
//
// Every App has an Id() no other App of the process ever had. Code that hooks itself into "the running
// app" remembers that id, not the App's address: a later App may be built at the same address.
//
// There is one App at a time (App::Current()). Its destructor shuts down: quit notifications (if not sent),
// every object destroyed, all engine static state reset. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/AppFramePacer.h"
#include "Engine/Input/PlatformEvent.h"

namespace Kiln {

// Where a frame hook runs; see App.h's header comment for the order.
enum class FramePhase { AfterInput, Physics, AfterUpdate, AfterRoutines, AfterLateUpdate, EndOfFrame, Render };

// How an App runs.
struct AppOptions {
  // True: fixed delta, no window, scripted or no input.
  bool headless = true;
  // Frame delta of headless runs, seconds.
  float fixedDeltaSeconds = 1.0f / 60.0f;
  // Screen size in pixels (portrait).
  int width = 540;
  int height = 960;
  // Persistent data directory; "" keeps the default (Application::PersistentDataPath).
  std::string dataDirectory;
};

class App {
 public:
  // A per-frame callback.
  using Hook = std::function<void()>;
  // Writes a PNG of the last rendered frame to path; false with a reason in error on failure.
  using ScreenshotHandler = std::function<bool(const std::string& path, std::string& error)>;

  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The running App, or nullptr.
  static App* Current();
  // The id of the running App, or 0 when none runs.
  static uint64_t CurrentId();
  // This App's id: unique in the process, never reused, never 0.
  uint64_t Id() const { return id; }
  // The options the App was made with.
  const AppOptions& Options() const { return options; }

  // Replaces the platform source (nullptr: none, no events).
  void SetPlatformSource(std::unique_ptr<IPlatformSource> source);
  // The platform source, or nullptr.
  IPlatformSource* PlatformSource() const { return platformSource.get(); }
  // Adds a hook to a phase; hooks of a phase run by ascending order, then in the order added. Returns an id
  // for RemoveHook. A hook added during a frame runs from the next frame on.
  int AddHook(FramePhase phase, int order, Hook hook);
  // Removes a hook at once: it does not run again, not even later in the current frame (its owner may be
  // gone by then). A hook may remove itself or others. Unknown ids are ignored.
  void RemoveHook(int id);
  // Sets what writes screenshots (the renderer).
  void SetScreenshotHandler(ScreenshotHandler handler) { screenshotHandler = std::move(handler); }
  // Called when the window should exist (windowed runs); the renderer installs it. Returns false when the
  // window could not be made.
  void SetWindowFactory(std::function<bool(const AppOptions&)> factory) { windowFactory = std::move(factory); }

  // Called with the new size in pixels when the window is resized (after Options() follows it).
  using ResizeListener = std::function<void(int width, int height)>;
  // Adds a resize listener; returns an id for RemoveResizeListener.
  int AddResizeListener(ResizeListener listener);
  // Removes a resize listener (unknown ids are ignored).
  void RemoveResizeListener(int id);
  // Caps windowed frames at framesPerSecond (the renderer sets it: its display's rate when it presents
  // in step with it, else 60); 0 or less turns pacing off. Headless runs ignore it.
  void SetFrameRateCap(double framesPerSecond) { pacer.SetFramesPerSecond(framesPerSecond); }
  // The windowed frame-rate cap in effect (0: unpaced).
  double FrameRateCap() const { return options.headless ? 0.0 : pacer.FramesPerSecond(); }
  // Writes a PNG of the last frame to path when the app quits or Run() ends ("" : none). Written once.
  void SetExitScreenshot(std::string path) { exitScreenshot = std::move(path); }

  // Runs one frame. Returns false once the app has quit (then it does nothing).
  bool Step();
  // Runs frames until quit or, when maxFrames >= 0, that many frames; returns the frames run. Windowed runs
  // open the window through the window factory first.
  int64_t Run(int64_t maxFrames = -1);
  // Runs n frames (headless tests).
  void StepFrames(int n);
  // Runs frames until at least seconds of unscaled time have passed (ceil(seconds / delta) frames headless).
  void StepSeconds(double seconds);
  // Quits now: OnApplicationQuit to components and listeners, preferences saved, every object destroyed.
  // Safe to call twice.
  void Shutdown();
  // True once the app has quit.
  bool HasQuit() const { return quit; }
  // Screenshots written and failed so far (the last error is logged).
  int ScreenshotsWritten() const { return screenshotsWritten; }

 private:
  struct HookEntry {
    int id;
    FramePhase phase;
    int order;
    Hook hook;
    bool removed = false;
  };
  void RunHooks(FramePhase phase);
  void PollPlatform();
  void Dispatch(const PlatformEvent& event);
  float NextDelta();
  void WriteScreenshot(const std::string& path);
  void WriteExitScreenshot();
  void Resize(int width, int height);

  AppOptions options;
  std::unique_ptr<IPlatformSource> platformSource;
  std::vector<HookEntry> hooks;
  std::vector<HookEntry> runList;
  bool hooksChanged = false;
  int nextHookId = 1;
  std::vector<PlatformEvent> events;
  std::vector<std::string> screenshotRequests;
  ScreenshotHandler screenshotHandler;
  std::function<bool(const AppOptions&)> windowFactory;
  bool quit = false;
  int screenshotsWritten = 0;
  double lastTimerSeconds = -1;
  uint64_t id = 0;
  struct ResizeEntry {
    int id;
    ResizeListener listener;
  };
  std::vector<ResizeEntry> resizeListeners;
  int nextResizeListenerId = 1;
  AppFramePacer pacer;
  std::string exitScreenshot;
};

}  // namespace Kiln
