#pragma once
// The observable state of the lives system, handed to StatusChanged listeners. Dates are UTC instants in
// ticks (see LivesDate; *Local accessors give the local form); time spans are ticks. Every setter stores the
// value and sets RequireUpdate, so listeners are told only when something changed. Main thread only.

#include <cstdint>

namespace Velmora {

class LivesStatus {
 public:
  // Lives on hand.
  int32_t LivesCount() const { return livesCount; }
  // An infinite-lives period is running.
  bool InfiniteMode() const { return infiniteMode; }
  // End of the infinite period (UTC ticks) and its local form.
  int64_t InfiniteModeDate() const { return infiniteModeDate; }
  int64_t InfiniteModeDateLocal() const;
  // Time left of the infinite period, ticks.
  int64_t InfiniteModeTime() const { return infiniteModeTime; }
  // A life is on its way.
  bool NewLifeTimerEnabled() const { return newLifeTimerEnabled; }
  // When the next life arrives (UTC ticks) and its local form.
  int64_t NewLifeDate() const { return newLifeDate; }
  int64_t NewLifeDateLocal() const;
  // Time left until NewLifeDate, ticks.
  int64_t NewLifeTime() const { return newLifeTime; }
  // Something changed since listeners were last told.
  bool RequireUpdate() const { return requireUpdate; }

  void SetLives(int32_t value);
  void SetInfiniteModeState(bool value);
  void SetInfiniteModeDate(int64_t utcTicks);
  void SetInfiniteModeTime(int64_t ticks);
  void SetNewLifeTimerState(bool value);
  void SetNewLifeDate(int64_t utcTicks);
  void SetNewLifeTime(int64_t ticks);
  // Clears RequireUpdate (listeners were told).
  void MarkAsUpdated() { requireUpdate = false; }

 private:
  int32_t livesCount = 0;
  bool infiniteMode = false;
  int64_t infiniteModeDate = 0;
  int64_t infiniteModeTime = 0;
  bool newLifeTimerEnabled = false;
  int64_t newLifeDate = 0;
  int64_t newLifeTime = 0;
  bool requireUpdate = false;
};

}  // namespace Velmora
