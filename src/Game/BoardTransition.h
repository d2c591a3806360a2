#pragma once
// How one stage makes way for the next on the board: a cleared board glows once and chimes before the next
// stage is built, and a newly built stage comes in — planks fade up one after another, then the screws
// pop into their holes — instead of appearing all at once. Purely visual: colliders, joints and the 0.2 s
// physics start of a stage are untouched (screws scale their drawn part only). Main thread only.

#include <functional>

namespace Velmora {

class BaseBehavior;
class StageLoader;

class BoardTransition {
 public:
  // Seconds the cleared board's glow takes before then() runs.
  static constexpr float ClearedSeconds = 0.45f;
  // Seconds a newly built stage takes to come in completely (for up to 12 planks).
  static constexpr float IntroSeconds = 0.7f;

  // Lets the cleared board glow and chime, then calls then (also when the board is gone meanwhile).
  static void PlayCleared(BaseBehavior* board, std::function<void()> then);
  // Brings the stage the loader just built in.
  static void PlayIntro(const StageLoader& loader);
};

}  // namespace Velmora
