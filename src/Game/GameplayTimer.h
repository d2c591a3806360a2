#pragma once
// The level timer: a countdown in game time that runs per stage. The in-game timer display listens to the
// changes of its whole seconds; the level flow listens for the end. Plain object, updated by the level
// controller every frame. Main thread only.

#include <string>

#include "Framework/CallbackList.h"

namespace Velmora {

class GameplayTimer {
 public:
  // Length of the countdown, seconds.
  float MaxTime() const { return maxTime; }
  // Time left, seconds.
  float CurrentTime() const { return currentTime; }
  // Time left as a span of seconds (what the display shows).
  double CurrentTimeSpan() const { return currentTimeSpan; }
  bool IsActive() const { return isActive; }

  // Raised once when the time runs out.
  Brindle::CallbackList<> OnTimerFinished;
  // Raised with the time left when its whole-seconds part changes (not for the final zero).
  Brindle::CallbackList<double> OnTimeSpanChanged;

  // Starts from the full length.
  void Start();
  // Counts the frame's game time down; raises the events.
  void Update(float deltaSeconds);
  void Pause() { isActive = false; }
  void Resume() { isActive = true; }
  // Held by the timer power-up's freeze: no countdown while held, even when a pause page or popup resumes the
  // timer as it closes during the freeze.
  void SetHeld(bool value) { isHeld = value; }
  bool IsHeld() const { return isHeld; }
  void SetMaxTime(float value) { maxTime = value; }
  // Stopped, full time again.
  void Reset();

  // The whole-seconds part (0-59) of a span of seconds.
  static int SecondsPart(double span);
  // "mm:ss" of a span of seconds (truncated to whole seconds; minutes past 99 keep their digits).
  static std::string Format(double span);

 private:
  float maxTime = 0.0f;
  float currentTime = 0.0f;
  double currentTimeSpan = 0.0;
  bool isActive = false;
  bool isHeld = false;
};

}  // namespace Velmora
