#pragma once
// A running countdown of a power-up, in seconds of game time: the completion callback runs once through
// the tween framework's delayed call, unless the timer is disabled first. Main thread only.

#include <functional>
#include <string>

#include "Framework/TweenCase.h"

namespace Brindle {

class PUTimer {
 public:
  // Records the game time and schedules onCompleted after durationSeconds.
  PUTimer(float durationSeconds, std::function<void()> onCompleted);
  ~PUTimer();
  PUTimer(const PUTimer&) = delete;
  PUTimer& operator=(const PUTimer&) = delete;

  // Elapsed fraction: (now - start) / duration.
  float State() const;
  // Remaining whole seconds, rounded, no separator ("7").
  std::string Seconds() const;
  // True until disabled.
  bool IsActive() const { return isActive; }
  // Stops the countdown: the completion callback never runs.
  void Disable();

 private:
  float duration;
  float startTime;
  TweenCase delayTweenCase;
  bool isActive = false;
};

}  // namespace Brindle
