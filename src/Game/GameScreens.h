#pragma once
// What the level flow and the game controller ask of the screens around a level: the in-game page's stage
// markers, stage transition and no-more-moves indicator, the completion, game-over and menu pages. The
// screens implement it and install themselves; without screens (a board played on its own, tests) the flow
// runs with nothing shown: a stage transition swaps the stage at once and hidden pages report at once.
// Main thread only.

#include <functional>

namespace Velmora {

class IGameScreens {
 public:
  virtual ~IGameScreens() = default;
  // Hides the level map and shows the in-game page.
  virtual void ShowGamePage() = 0;
  // Hides the in-game page with the pause page and popups over it; onHidden runs once it is hidden.
  virtual void HideGamePage(std::function<void()> onHidden) = 0;
  // A level started: level number (1-based) and its stage markers, stage 0 current; the power-up bar is told.
  virtual void LevelStarted(int levelNumber, int stageCount) = 0;
  // Marks stage stageIndex as current.
  virtual void SetActiveStage(int stageIndex) = 0;
  // The stage-complete transition; onMaxFade runs when it covers the board.
  virtual void ShowStageComplete(std::function<void()> onMaxFade) = 0;
  virtual void ShowNoMoreMovesIndicator() = 0;
  virtual void HideNoMoreMovesIndicator(bool instantly) = 0;
  // The power-up bar is told that the level ended (completed, failed, replayed or left).
  virtual void PowerUpsLevelFinished() = 0;
  virtual void ShowCompletePage() = 0;
  virtual void ShowGameOverPage() = 0;
  // Shows the level map and the main menu.
  virtual void OpenMainMenu() = 0;
};

class GameScreens {
 public:
  // The installed screens, or nullptr.
  static IGameScreens* Get() { return screens; }
  // Installs the screens (not owned; nullptr removes them).
  static void Set(IGameScreens* value) { screens = value; }

 private:
  static inline IGameScreens* screens = nullptr;
};

}  // namespace Velmora
