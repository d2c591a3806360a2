#pragma once
// Advances tweens, delayed calls and next-frame calls. One instance serves the game (see Tween); tests make
// their own and step it by hand. Main thread only.
//
// A step takes both deltas: each tween advances by the one of its time mode (scaled game time or unscaled
// real time). Frame-based calls use the frame index of a frame source, so a call requested during frame N
// runs in the step of frame N + frames, never in the frame that requested it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Framework/TweenCase.h"

namespace Brindle {

class TweenScheduler {
 public:
  // frameSource returns the index of the frame being run; without one the scheduler counts its own steps.
  explicit TweenScheduler(std::function<int64_t()> frameSource = nullptr);

  // Schedules a tween that applies eased progress over durationSeconds (<= 0: finishes at the next step).
  TweenCase Start(float durationSeconds, std::function<void(float)> apply);
  // The same, with a hook run once when the tween starts moving (after its delay; start values are read
  // there) and a liveness check of its target (false: the tween stops silently).
  TweenCase Start(float durationSeconds, std::function<void(float)> apply, std::function<void()> onStart,
                  std::function<bool()> targetAlive);
  // Runs callback once after delaySeconds of game time (or unscaled time when unscaledTime).
  TweenCase DelayedCall(float delaySeconds, std::function<void()> callback, bool unscaledTime = false);
  // Runs callback in the step of a later frame: frames >= 1 frames after the current one.
  TweenCase NextFrame(std::function<void()> callback, int frames = 1);

  // Advances every active tween by the delta of its time mode (seconds; negatives count as 0), applies the
  // values and runs completions. Tweens started during the step first advance in the next step.
  void Step(float scaledDeltaSeconds, float unscaledDeltaSeconds);
  // Kills every tween; no completion callback runs.
  void KillAll();
  // Number of tweens still active.
  size_t ActiveCount() const;
  // Frame index the next-frame calls are measured against.
  int64_t CurrentFrame() const;

 private:
  std::shared_ptr<TweenCase::State> Add();
  static void Advance(TweenCase::State& state, float deltaSeconds);

  std::function<int64_t()> frameSource;
  int64_t ownFrame = 0;
  bool stepping = false;
  std::vector<std::shared_ptr<TweenCase::State>> tweens;
  std::vector<std::shared_ptr<TweenCase::State>> added;
};

}  // namespace Brindle
