/*
 * Keeps static clocks that BeginFrame moves forward by the delta it is given. Real time takes the
 * full delta, unscaled time the capped one, and game time the capped one times the scale.
 */
#include "Engine/Time.h"
#include "Engine/StaticReset.h"

namespace Kiln {

double Time::gameTime = 0;
float Time::deltaTime = 0;
float Time::timeScale = 1;
double Time::unscaledTime = 0;
float Time::unscaledDeltaTime = 0;
double Time::realtime = 0;
int64_t Time::frameCount = 0;
double (*Time::realtimeSource)() = nullptr;

// The comparison is also false for NaN, so that becomes 0 too.
void Time::SetTimeScale(float value) { timeScale = value > 0 ? value : 0; }

double Time::RealtimeSinceStartup() { return realtimeSource != nullptr ? realtimeSource() : realtime; }

void Time::BeginFrame(float unscaledDeltaSeconds) {
  float dt = unscaledDeltaSeconds < 0 ? 0 : unscaledDeltaSeconds;
  realtime += dt;
  // Capping after realtime has grown keeps real time whole: a 2 s stall at scale 0.5 adds 2 to
  // realtime, 1/3 to unscaledTime and 1/6 to gameTime.
  if (dt > MaxDeltaSeconds) dt = MaxDeltaSeconds;
  ++frameCount;
  unscaledDeltaTime = dt;
  unscaledTime += dt;
  deltaTime = dt * timeScale;
  gameTime += deltaTime;
}

void Time::AdvanceRealtimeOnly(float unscaledDeltaSeconds) {
  if (unscaledDeltaSeconds > 0) realtime += unscaledDeltaSeconds;
  deltaTime = 0;
  unscaledDeltaTime = 0;
}

void Time::SetRealtimeSource(double (*source)()) { realtimeSource = source; }

void Time::ResetStatic() {
  gameTime = 0;
  deltaTime = 0;
  timeScale = 1;
  unscaledTime = 0;
  unscaledDeltaTime = 0;
  realtime = 0;
  frameCount = 0;
  realtimeSource = nullptr;
}

KILN_STATIC_RESET("Time", ResetScope::Engine, &Time::ResetStatic,
                  [] { return ResetStateText(Time::GameTimeDouble(), Time::TimeScale(), Time::UnscaledTime(), Time::FrameCount()); }, 3)

}  // namespace Kiln
