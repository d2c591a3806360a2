#pragma once
// The game scene's root component. At creation it initialises the scene's controllers in a fixed order
// (page controller, particles, floating text, music, power-ups, level flow, tutorials, pages); when the scene
// has started it opens the first-level tutorial or the main menu and lets the loading screen go. Its static
// entry point starts a level for the menus, and its static level callbacks connect the level flow to the
// screens: completion, failure, replays, the way back to the menu and the progress checkpoints.
// The two static views every gameplay rule reads, the settings and the game-active flag, live here too.
// Main thread only.

#include <functional>
#include <memory>

#include "Engine/Component.h"
#include "Game/GameData.h"

namespace Brindle {
class AudioMusicSource;
class FloatingTextController;
class LevelMap;
class ParticlesController;
class PUController;
class TutorialController;
class UIController;
}  // namespace Brindle

namespace Velmora {

class LevelController;
class LevelDatabase;

class GameController final : public Kiln::Component {
 public:
  // Seconds the overlay takes to cover or uncover the board on a replay.
  static constexpr float OverlaySeconds = 0.3f;

  // The scene's page controller and music player (set by the scene before Initialise).
  Brindle::UIController* uiController = nullptr;
  Brindle::AudioMusicSource* musicSource = nullptr;
  // The level map behind the main menu (on the UI's map layer).
  Brindle::LevelMap* mapBehavior = nullptr;

  // What the start-up at creation uses: the settings and the level catalogue. A scene builder calls it
  // right after adding the component; the start-up then runs when the scene's objects wake.
  void Configure(std::shared_ptr<const GameData> data, std::shared_ptr<const LevelDatabase> levels);
  // The start-up at creation: takes the controllers of this object and initialises them in order with the
  // settings and the level catalogue (the map too). False with a reason when the board skin cannot be loaded
  // (the menu still opens; no level can be played). Runs once.
  bool Initialise(std::shared_ptr<const GameData> data, std::shared_ptr<const LevelDatabase> levels,
                  std::string& error);
  // Runs the configured start-up.
  void Awake() override;
  // The scene has started: the first-level tutorial, or the main menu; then the loading screen may hide.
  void Start() override;
  void OnDestroy() override;
  // A desktop window closed or a run ended: what changed since the last save is written.
  void OnApplicationQuit() override;

  // The settings of the running game (defaults until SetData).
  static const GameData& Data();
  // Installs the settings (the scene root at creation; tests and the stage runner).
  static void SetData(std::shared_ptr<const GameData> data);
  // True while a level is being played.
  static bool IsGameActive() { return isGameActive; }
  // Sets the game-active flag (the level flow).
  static void SetGameActive(bool value) { isGameActive = value; }
  // The root component, or nullptr.
  static GameController* Instance() { return gameController; }

  // Starts the level with displayed index index: reserves a life, shows the in-game page, marks the game
  // active and loads the level; onLevelLoaded (may be empty) runs once it is built. False (nothing reserved,
  // one log line) when there is no scene or the level cannot be played.
  static bool LoadLevel(int index, std::function<void()> onLevelLoaded = nullptr);
  // Shows the level map and the main menu.
  static void OpenMainMenu();

  // The last stage was cleared: the completion page follows, checkpoint "level_complete".
  static void OnLevelCompleted();
  // The timer ran out: the game-over page follows, checkpoint "level_failed".
  static void OnLevelFailed();
  // The level after the one just completed.
  static void LoadNextLevel(std::function<void()> onLevelLoaded = nullptr);
  // The same level again, behind the overlay.
  static void ReplayLevel();
  // The current stage again (the stage-restart popup has charged its cost).
  static void ReplayStage();
  // Back to the map and the main menu.
  static void ReturnToMenu();

  // Back to default settings and an inactive game.
  static void UnloadStatic();

 private:
  static GameController* gameController;
  static bool isGameActive;

  std::shared_ptr<const GameData> data;
  std::shared_ptr<const LevelDatabase> configuredLevels;
  bool configured = false;
  bool initialised = false;
  LevelController* levelController = nullptr;
  Brindle::ParticlesController* particlesController = nullptr;
  Brindle::FloatingTextController* floatingTextController = nullptr;
  Brindle::PUController* powerUpController = nullptr;
  Brindle::TutorialController* tutorialController = nullptr;
};

}  // namespace Velmora
