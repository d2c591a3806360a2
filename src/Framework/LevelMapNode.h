#pragma once
// One level on the level map: a disc with the level's number, coloured by its state. It catches taps, so a
// tap on the map never reaches the board behind it.

#include "Framework/UI/Graphic.h"

namespace Brindle {

class LevelMapNode final : public Graphic {
 public:
  // How the level stands for the player.
  enum class State { Completed, Current, Locked };

  // Index of the level (displayed index; the number shown is index + 1).
  int levelIndex = 0;
  State state = State::Locked;

  // Fill colour of each state.
  static Kiln::Color ColorOf(State state);

  void Draw(Kiln::Renderer& renderer, const Kiln::RectF& screenRect, float inheritedAlpha,
            float scaleFactor) override;
};

}  // namespace Brindle
