#pragma once
// Frame time as game code sees it. All values are fixed for the duration of a frame except
// RealtimeSinceStartup in windowed runs, which reads the monotonic timer at the call.
//
// Headless runs advance every value by the fixed frame delta, never by a clock, so they are deterministic.
// Windowed runs take the frame delta from the monotonic timer, capped at MaxDeltaSeconds so a stall (a
// debugger, a resumed app) does not jump the game forward. Nothing here reads the wall clock
// (Engine/Clock.h is the wall clock). Main thread only.

#include <cstdint>

namespace Kiln {

class Time {
 public:
  // The longest frame delta game code ever sees, in seconds.
  static constexpr float MaxDeltaSeconds = 1.0f / 3.0f;

  // Scaled game time since start-up, seconds (sum of DeltaTime).
  static float GameTime() { return static_cast<float>(gameTime); }
  // Scaled game time as double (routine waits use it to avoid float drift).
  static double GameTimeDouble() { return gameTime; }
  // Scaled delta of this frame, seconds (UnscaledDeltaTime * TimeScale).
  static float DeltaTime() { return deltaTime; }
  // Current time scale (1 normal, 0 frozen).
  static float TimeScale() { return timeScale; }
  // Sets the time scale; negative values are taken as 0.
  static void SetTimeScale(float value);
  // Unscaled time since start-up at the start of this frame, seconds.
  static float UnscaledTime() { return static_cast<float>(unscaledTime); }
  // Unscaled delta of this frame, seconds.
  static float UnscaledDeltaTime() { return unscaledDeltaTime; }
  // Unscaled real time since start-up, seconds; keeps running while the game is paused.
  static double RealtimeSinceStartup();
  // Number of frames begun since start-up (the first frame is 1).
  static int64_t FrameCount() { return frameCount; }

  // Begins a frame with an unscaled delta (the App calls this; tests use the App).
  static void BeginFrame(float unscaledDeltaSeconds);
  // Advances only the real-time clock (a paused frame, where game time stands still).
  static void AdvanceRealtimeOnly(float unscaledDeltaSeconds);
  // Source of live real time for windowed runs (seconds since start-up); nullptr: frame-based real time.
  static void SetRealtimeSource(double (*source)());
  // Back to zero time, scale 1 (start-up and tests).
  static void ResetStatic();

 private:
  static double gameTime;
  static float deltaTime;
  static float timeScale;
  static double unscaledTime;
  static float unscaledDeltaTime;
  static double realtime;
  static int64_t frameCount;
  static double (*realtimeSource)();
};

}  // namespace Kiln
