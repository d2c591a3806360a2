#pragma once
// A handle to one running tween or scheduled call. Copies share the same tween; a default-constructed
// handle refers to nothing and is never active. Main thread only.
//
// The setters return the handle so that a tween can be configured where it is started:
//   Tween::DoFloat(0, 1, 0.3f, set).SetEasing(Ease::Type::SineOut).OnComplete(done);

#include <cstdint>
#include <functional>
#include <memory>

#include "Framework/Ease.h"

namespace Brindle {

class TweenScheduler;

class TweenCase {
 public:
  // How a tween repeats once it reaches its end.
  enum class LoopMode { None, PingPong };

  // Everything the scheduler needs to advance one tween; shared by every handle copy.
  struct State {
    float durationSeconds = 0.0f;
    float delaySeconds = 0.0f;
    float elapsedSeconds = 0.0f;
    bool unscaledTime = false;
    Ease::Type easing = Ease::Type::Linear;
    LoopMode loop = LoopMode::None;
    // Frame-based calls: the call runs in the first step whose frame index is at least this (-1: time-based).
    int64_t runAtFrame = -1;
    bool active = true;
    bool started = false;
    // Called once before the first value is applied (tweens read their start value here).
    std::function<void()> onStart;
    // Applies eased progress (0 at the start, 1 at the end; may overshoot for back easings).
    std::function<void(float)> apply;
    // When set and returning false the target is gone: the tween stops without applying or completing.
    std::function<bool()> targetAlive;
    std::function<void()> onComplete;
  };

  TweenCase() = default;
  explicit TweenCase(std::shared_ptr<State> state) : state(std::move(state)) {}

  // True while the tween is scheduled and has neither finished nor been killed or completed.
  bool IsActive() const { return state && state->active; }
  // Stops the tween where it is; its completion callback never runs. Safe on an empty or finished handle.
  void Kill();
  // Jumps to the end (applies the final value), runs the completion callback once, and stops. A ping-pong
  // loop ends at its start value. Safe on an empty or finished handle.
  void Complete();

  // Easing of the progress; linear by default.
  TweenCase& SetEasing(Ease::Type type);
  // Waits this many seconds (in the tween's own time) before the tween starts moving.
  TweenCase& SetDelay(float delaySeconds);
  // True: advances in unscaled real time; false (default): in scaled game time.
  TweenCase& SetUnscaledMode(bool unscaled);
  // Repeats back and forth without end (never completes by itself).
  TweenCase& SetLoop(LoopMode mode);
  // Runs once when the tween reaches its end (or Complete() is called); replaces an earlier callback.
  TweenCase& OnComplete(std::function<void()> callback);

  // Elapsed fraction of the tween's duration after its delay, 0 to 1 (1 once completed).
  float Progress() const;

 private:
  std::shared_ptr<State> state;
};

}  // namespace Brindle
