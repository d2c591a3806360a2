/*
 * Keeps tweens, delayed calls and frame calls as shared states in one list and moves them on when
 * Step() is called. States created while a step runs wait in a second list, which the step merges
 * in at its end. Time-based states go through Advance(), which waits out the delay, runs the start
 * hook, applies the eased value and then completes; frame-based ones are compared with
 * CurrentFrame(). Clearing the active flag ends a state, and the step drops it from the list
 * afterwards.
 */
#include "Framework/TweenScheduler.h"

#include <algorithm>

namespace Brindle {

TweenScheduler::TweenScheduler(std::function<int64_t()> frameSource) : frameSource(std::move(frameSource)) {}

int64_t TweenScheduler::CurrentFrame() const { return frameSource ? frameSource() : ownFrame; }

std::shared_ptr<TweenCase::State> TweenScheduler::Add() {
  auto state = std::make_shared<TweenCase::State>();
  // Tweens made inside a step wait for the next one, so a callback that starts a tween never sees it
  // advance by the delta of the step that created it.
  (stepping ? added : tweens).push_back(state);
  return state;
}

TweenCase TweenScheduler::Start(float durationSeconds, std::function<void(float)> apply) {
  auto state = Add();
  state->durationSeconds = std::max(0.0f, durationSeconds);
  state->apply = std::move(apply);
  return TweenCase(state);
}

TweenCase TweenScheduler::Start(float durationSeconds, std::function<void(float)> apply,
                                std::function<void()> onStart, std::function<bool()> targetAlive) {
  auto state = Add();
  state->durationSeconds = std::max(0.0f, durationSeconds);
  state->apply = std::move(apply);
  state->onStart = std::move(onStart);
  state->targetAlive = std::move(targetAlive);
  return TweenCase(state);
}

// The duration stays 0 and nothing is applied, so the first step that reaches the delay finishes
// the state and runs the callback.
TweenCase TweenScheduler::DelayedCall(float delaySeconds, std::function<void()> callback, bool unscaledTime) {
  auto state = Add();
  state->delaySeconds = std::max(0.0f, delaySeconds);
  state->unscaledTime = unscaledTime;
  state->onComplete = std::move(callback);
  return TweenCase(state);
}

TweenCase TweenScheduler::NextFrame(std::function<void()> callback, int frames) {
  auto state = Add();
  // Requested in frame 10 with frames 2, the call runs in the first step at frame 12 or later; 0
  // and negative counts are treated as 1.
  state->runAtFrame = CurrentFrame() + std::max(1, frames);
  state->onComplete = std::move(callback);
  return TweenCase(state);
}

void TweenScheduler::Advance(TweenCase::State& state, float deltaSeconds) {
  state.elapsedSeconds += deltaSeconds;
  if (state.elapsedSeconds < state.delaySeconds) return;
  if (!state.started) {
    state.started = true;
    if (state.onStart) state.onStart();
    // The start hook may have killed the tween, in which case no value may be applied.
    if (!state.active) return;
  }
  const float run = state.elapsedSeconds - state.delaySeconds;
  // A ping-pong tween without a duration would divide by zero here, so it falls through and
  // finishes like a plain one.
  if (state.loop == TweenCase::LoopMode::PingPong && state.durationSeconds > 0.0f) {
    if (state.apply) state.apply(Ease::Interpolate(Ease::PingPong(run / state.durationSeconds, 1.0f), state.easing));
    return;
  }
  // A zero duration counts as finished at once, which also keeps the division below from running.
  // With duration 2 and run 0.5, t is 0.25.
  const bool finished = run >= state.durationSeconds;
  const float t = finished ? 1.0f : run / state.durationSeconds;
  if (state.apply) state.apply(Ease::Interpolate(t, state.easing));
  // Tested again because apply may have killed the tween, and a killed tween must not run its
  // completion.
  if (!finished || !state.active) return;
  state.active = false;
  if (auto callback = std::move(state.onComplete)) callback();
}

void TweenScheduler::Step(float scaledDeltaSeconds, float unscaledDeltaSeconds) {
  if (!frameSource) ++ownFrame;
  const int64_t frame = CurrentFrame();
  scaledDeltaSeconds = std::max(0.0f, scaledDeltaSeconds);
  unscaledDeltaSeconds = std::max(0.0f, unscaledDeltaSeconds);
  stepping = true;
  // Index loop: callbacks may kill any tween (handled by the active flag) or add new ones (kept apart).
  for (size_t i = 0; i < tweens.size(); ++i) {
    const std::shared_ptr<TweenCase::State> state = tweens[i];
    if (!state->active) continue;
    if (state->targetAlive && !state->targetAlive()) {
      state->active = false;
      continue;
    }
    if (state->runAtFrame >= 0) {
      if (frame < state->runAtFrame) continue;
      state->active = false;
      if (auto callback = std::move(state->onComplete)) callback();
      continue;
    }
    Advance(*state, state->unscaledTime ? unscaledDeltaSeconds : scaledDeltaSeconds);
  }
  stepping = false;
  std::erase_if(tweens, [](const auto& state) { return !state->active; });
  tweens.insert(tweens.end(), added.begin(), added.end());
  added.clear();
}

void TweenScheduler::KillAll() {
  for (auto& state : tweens) state->active = false;
  for (auto& state : added) state->active = false;
  // A running step is still indexing this list, so then the states are only flagged and the step
  // erases them when its loop is done.
  if (!stepping) tweens.clear();
  added.clear();
}

size_t TweenScheduler::ActiveCount() const {
  size_t count = 0;
  for (const auto& state : tweens) count += state->active ? 1 : 0;
  for (const auto& state : added) count += state->active ? 1 : 0;
  return count;
}

}  // namespace Brindle
