/*
 * Controls a tween by writing to the state that its handle shares with the scheduler, so a change
 * made here takes effect when the scheduler next steps that tween.
 */
#include "Framework/TweenCase.h"

#include <algorithm>

namespace Brindle {

void TweenCase::Kill() {
  if (!state) return;
  state->active = false;
}

void TweenCase::Complete() {
  if (!state || !state->active) return;
  // Deactivate first so that a completion callback which starts or kills tweens sees a finished tween.
  state->active = false;
  if (state->targetAlive && !state->targetAlive()) return;
  // Completing during the delay must still run the start hook, since target tweens read their
  // start value there and the final value is computed from it.
  if (!state->started) {
    state->started = true;
    if (state->onStart) state->onStart();
  }
  if (state->apply) state->apply(state->loop == LoopMode::PingPong ? 0.0f : Ease::Interpolate(1.0f, state->easing));
  state->elapsedSeconds = state->delaySeconds + state->durationSeconds;
  if (auto callback = std::move(state->onComplete)) callback();
}

TweenCase& TweenCase::SetEasing(Ease::Type type) {
  if (state) state->easing = type;
  return *this;
}

TweenCase& TweenCase::SetDelay(float delaySeconds) {
  if (state) state->delaySeconds = std::max(0.0f, delaySeconds);
  return *this;
}

TweenCase& TweenCase::SetUnscaledMode(bool unscaled) {
  if (state) state->unscaledTime = unscaled;
  return *this;
}

TweenCase& TweenCase::SetLoop(LoopMode mode) {
  if (state) state->loop = mode;
  return *this;
}

TweenCase& TweenCase::OnComplete(std::function<void()> callback) {
  if (state) state->onComplete = std::move(callback);
  return *this;
}

float TweenCase::Progress() const {
  if (!state) return 0.0f;
  if (state->durationSeconds <= 0.0f) return state->elapsedSeconds >= state->delaySeconds ? 1.0f : 0.0f;
  // With delay 1, duration 2 and elapsed 2 this gives 0.5; during the delay the negative quotient
  // is clamped to 0.
  return std::clamp((state->elapsedSeconds - state->delaySeconds) / state->durationSeconds, 0.0f, 1.0f);
}

}  // namespace Brindle
