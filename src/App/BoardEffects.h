#pragma once
// The board's sounds and particles through the framework's audio and particle services: what the board
// asks for through IBoardEffects reaches the player. Install one while a board runs (the stage runner and
// the game scene); BoardFeedback keeps counting the requests either way. Main thread only.

#include "Game/BoardFeedback.h"

namespace Velmora {

class BoardEffects final : public IBoardEffects {
 public:
  // Installs itself as the board's effects; uninstalls when destroyed.
  BoardEffects();
  ~BoardEffects() override;
  BoardEffects(const BoardEffects&) = delete;
  BoardEffects& operator=(const BoardEffects&) = delete;

  void PlaySound(BoardSound sound) override;
  void PlayParticle(const char* name, Kiln::Vector3 position, const Kiln::Quaternion& rotation) override;
};

}  // namespace Velmora
