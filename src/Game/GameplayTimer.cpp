/*
 * Counts a stage's time down from maxTime and tells listeners about it. Start and Reset refill the
 * time, and Update lowers it until it reaches zero.
 */
#include "Game/GameplayTimer.h"

#include <cmath>
#include <cstdio>

namespace Velmora {

void GameplayTimer::Start() {
  isActive = true;
  currentTime = maxTime;
  currentTimeSpan = maxTime;
}

void GameplayTimer::Update(float deltaSeconds) {
  if (!isActive || isHeld) return;
  currentTime -= deltaSeconds;
  if (currentTime > 0.0f) {
    const int oldSeconds = SecondsPart(currentTimeSpan);
    currentTimeSpan = currentTime;
    if (SecondsPart(currentTimeSpan) != oldSeconds) OnTimeSpanChanged.Raise(currentTimeSpan);
    return;
  }
  // The timer is stopped and zeroed before the event goes out, so a listener that calls Start is
  // not overwritten afterwards.
  isActive = false;
  currentTime = 0.0f;
  currentTimeSpan = 0.0;
  OnTimerFinished.Raise();
}

void GameplayTimer::Reset() {
  isActive = false;
  currentTime = maxTime;
  currentTimeSpan = maxTime;
}

int GameplayTimer::SecondsPart(double span) {
  if (!(span > 0.0)) return 0;
  return static_cast<int>(static_cast<long long>(std::floor(span)) % 60);
}

std::string GameplayTimer::Format(double span) {
  const long long whole = span > 0.0 ? static_cast<long long>(std::floor(span)) : 0;
  char text[32];
  // For 75.9 whole is 75, and 75 / 60 with 75 % 60 prints 01:15.
  std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace Velmora
