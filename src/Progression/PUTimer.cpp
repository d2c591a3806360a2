#include "Progression/PUTimer.h"

#include <cmath>

#include "Engine/Time.h"
#include "Framework/Tween.h"

namespace Brindle {

PUTimer::PUTimer(float durationSeconds, std::function<void()> onCompleted)
    : duration(durationSeconds), startTime(Kiln::Time::GameTime()) {
  delayTweenCase = Tween::DelayedCall(durationSeconds, std::move(onCompleted));
  isActive = true;
}

PUTimer::~PUTimer() {
  // A timer that goes away must not fire into a behaviour that forgot it.
  if (isActive) delayTweenCase.Kill();
}

float PUTimer::State() const {
  if (duration <= 0.0f) return 1.0f;
  return (Kiln::Time::GameTime() - startTime) / duration;
}

std::string PUTimer::Seconds() const {
  float remaining = duration - (Kiln::Time::GameTime() - startTime);
  return std::to_string(std::llround(remaining));
}

void PUTimer::Disable() {
  isActive = false;
  delayTweenCase.Kill();
}

}  // namespace Brindle
