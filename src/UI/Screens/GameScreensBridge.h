#pragma once
// Connects the level flow to the game's pages: the in-game page, the completion and game-over pages, the
// main menu. One component on the UI root; it installs itself as the game's screens while it lives.
// Main thread only.

#include <functional>

#include "Engine/Component.h"
#include "Game/GameScreens.h"

namespace Velmora {

class GameScreensBridge final : public Kiln::Component, public IGameScreens {
 public:
  void Awake() override;
  void OnDestroy() override;

  void ShowGamePage() override;
  void HideGamePage(std::function<void()> onHidden) override;
  void LevelStarted(int levelNumber, int stageCount) override;
  void SetActiveStage(int stageIndex) override;
  void ShowStageComplete(std::function<void()> onMaxFade) override;
  void ShowNoMoreMovesIndicator() override;
  void HideNoMoreMovesIndicator(bool instantly) override;
  void PowerUpsLevelFinished() override;
  void ShowCompletePage() override;
  void ShowGameOverPage() override;
  void OpenMainMenu() override;
};

}  // namespace Velmora
