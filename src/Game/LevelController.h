#pragma once
// The game scene's level controller: owns the skin manager and the stage loader for the run of the game,
// keeps the player's level progression (the "level" record), chooses the real level behind a displayed level
// number, counts the planks that leave the board, and decides whether the selected screw may move to a tapped
// spot, and runs a level from its first stage to its end: stage transitions behind the in-game page's fade,
// the per-stage level timer, the background check that tells the player when no move is left, and the
// rewards of a completed level.
// One component on the scene root; its state is static, as every board object reaches it. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Routine.h"
#include "Engine/Vector.h"
#include "Framework/CallbackList.h"
#include "Game/GameplayTimer.h"
#include "Game/LevelData.h"
#include "Game/LevelDatabase.h"
#include "Progression/PUPrice.h"

namespace Velmora {

struct GameData;
class HoleBehavior;
class IClickableObject;
class LevelSave;
class PlanksSkinData;
class SkinsManager;
class StageLoader;
struct StageData;

class LevelController final : public Kiln::Component {
 public:
  // Takes the "level" record (an in-memory one when no save is loaded), adds the tap resolution to this
  // object, makes the skin manager and stage loader and loads the skin. False with a reason when the skin
  // cannot be loaded.
  bool Init(std::shared_ptr<const PlanksSkinData> boardData, std::shared_ptr<const LevelDatabase> database,
            std::string& error);

  // Seconds between two passes of the obstructed-holes check (game time).
  static constexpr float ObstructedCheckSeconds = 0.5f;
  // Passes without a usable hole after which the no-more-moves indicator shows (on the next one).
  static constexpr int ObstructedPassesBeforeIndicator = 5;

  // The level flow's controller on the scene, or nullptr.
  static LevelController* Instance() { return instance; }

  // Starts the level with displayed index levelIndex: the previous one unloaded, the real level chosen, its
  // first stage built, the in-game page told, taps let through, onLevelLoaded run (may be empty), LevelLoaded
  // raised and the obstructed-holes check started. False (nothing loaded, one log line) when the catalogue
  // has no level to play.
  bool LoadLevel(int levelIndex, std::function<void()> onLevelLoaded = nullptr);
  // Ends the level on the board: the stage discarded without confetti, the power-ups reset, the check
  // stopped, LevelLeft raised.
  static void UnloadLevel();
  // Restarts the current stage (same stage index): discarded now, rebuilt from its data on the next frame.
  // Nothing happens once the last stage has been cleared (the level is complete).
  void ReloadStage();
  // True while a level is on a stage that a restart can rebuild (not once it was completed or failed).
  static bool HasStageToReload();
  // Coins for the level just completed: its own reward or the per-level one; a replay pays the replay share
  // rounded to a multiple of 10 (halves to even).
  static int GetCurrentLevelReward();
  // The level's power-up reward on a first completion; empty otherwise.
  static std::vector<Brindle::PUPrice> GetPUReward();
  // The level timer ran out: taps stop, the game controller fails the level, the failed sound plays.
  static void OnGameplayTimerFinished();
  // Starts the timer for the current stage when the game's timer is on (the stage's override length when
  // it has one).
  static void InitTimer();
  // Seconds the player has for the stage under these settings, or 0 when the game's timer is off.
  static float StageTimerLength(const GameData& data, const StageData& stage);

  static const LevelData* Level() { return level; }
  static const StageData* Stage() { return level != nullptr ? &stage : nullptr; }
  static int StageId() { return stageId; }
  static bool FirstTimeCompletedLevel() { return firstTimeCompletedLevel; }
  static GameplayTimer& Timer() { return gameplayTimer; }
  // True while an obstructed-holes check is running.
  static bool IsObstructedCheckRunning();
  // One pass of the check over the current stage: true when a free board hole can take a screw.
  static bool HasUsableHole();
  // Raised after a level has been built.
  static Brindle::CallbackList<>& LevelLoaded() { return levelLoaded; }
  // Raised whenever a level is unloaded (including the start of every level load).
  static Brindle::CallbackList<>& LevelLeft() { return levelLeft; }

  // The real level for a displayed index, updating the record's indices (the first step of a level load).
  // A stored real index that no longer exists is dropped for a fresh choice.
  static int ChooseRealLevel(int levelIndex);
  // Advances the record after the last stage of a level was cleared; true when the level was completed for
  // the first time.
  static bool AdvanceOnCompletion();
  // MaxReachedLevelIndex clamped to 0 .. AmountOfLevels - 1.
  static void ClampMaxReachedLevel();
  // Takes the "level" record from the save controller again (after a snapshot was applied).
  static void ReloadFromSave();

  // Builds a stage for play: the previous stage unloaded, the plank counter at 0, taps let through.
  static void PlayStage(StageData& stage);
  // Counts a plank that left the board. When every plank of the stage has left: StageCleared is raised and,
  // during a level, the next stage follows behind the transition or the level is completed. Once the level
  // was completed or failed, planks still leaving the board count for nothing.
  static void UpdateDestroyedPlanks();
  // The move rule: the selected screw goes into the holes of clickableObjects2D (front to back) when every
  // plank there has a hole aligned within 0.1 of the first hole.
  static void ProcessClick(const std::vector<IClickableObject*>& clickableObjects2D);
  // The check behind ProcessClick: true when the spot is free for a screw, with its holes (front to back) in
  // newHoles. Holes must number the planks plus one, and lie within 0.1 (x and y) of the first hole.
  static bool TryGetMoveHoles(const std::vector<IClickableObject*>& clickableObjects2D,
                              std::vector<HoleBehavior*>& newHoles);
  // What a tap with a screw selected hands to the move rule: the objects around a board hole, front to back.
  // True when the front one is a hole (a plank in front ends the tap) and the move rule accepts the spot.
  static bool SpotTakesScrew(const std::vector<IClickableObject*>& around, std::vector<HoleBehavior*>& newHoles);
  // The extra-hole power-up: a free board hole at (x, y).
  static void PlaceAdditionalBaseHole(Kiln::Vector3 position);

  static int MaxReachedLevelIndex();
  static int DisplayedLevelIndex();
  static const LevelDatabase* Database() { return database.get(); }
  // The "level" record (taken from the save controller on first use when Init has not run).
  static LevelSave* Save();
  static StageLoader* GetStageLoader() { return stageLoader.get(); }
  static SkinsManager* GetSkinsManager() { return skinManager.get(); }
  static bool IsLevelLoaded() { return isLevelLoaded; }
  static void SetLevelLoaded(bool value) { isLevelLoaded = value; }
  static bool IsRaycastEnabled() { return isRaycastEnabled; }
  static void SetRaycastEnabled(bool value) { isRaycastEnabled = value; }
  static int DestroyedPlanksCounter() { return destroyedPlanksCounter; }
  // Raised when the last plank of the stage has left the board.
  static Brindle::CallbackList<>& StageCleared() { return stageCleared; }
  // Replaces the catalogue (Init sets it; the progression rules also run without a scene).
  static void SetDatabase(std::shared_ptr<const LevelDatabase> levels) { database = std::move(levels); }
  // Drops every static (in-process restart, tests); the stage must have been unloaded.
  static void UnloadStatic();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static void StageDone();
  static void BuildCurrentStage();
  Kiln::Routine ObstructedHolesRoutine();
  void StopObstructedCheck();

  static LevelController* instance;
  static const LevelData* level;
  static StageData stage;
  static int stageId;
  static bool firstTimeCompletedLevel;
  static GameplayTimer gameplayTimer;
  static int timerListener;
  // Counts level unloads: a stage build deferred to a later frame (a restart, the next stage behind the
  // transition) belongs to the level as it was when it was asked for, and is dropped once that was left.
  static int levelGeneration;
  // The level was completed or failed; planks still leaving the board change nothing until the next load.
  static bool levelEnded;
  static Brindle::CallbackList<> levelLoaded;
  static Brindle::CallbackList<> levelLeft;
  Kiln::RoutineHandle obstructedHolesChecker;

  static std::shared_ptr<LevelSave> levelSave;
  static std::shared_ptr<const LevelDatabase> database;
  static std::unique_ptr<SkinsManager> skinManager;
  static std::unique_ptr<StageLoader> stageLoader;
  static bool isLevelLoaded;
  static bool isRaycastEnabled;
  static int destroyedPlanksCounter;
  static Brindle::CallbackList<> stageCleared;
};

// How far the player has come, as the level map asks for it.
class MapLinker {
 public:
  static int MaxLevelReached();
};

// A development hook for starting a level automatically; inert in the game.
class LevelAutoRun {
 public:
  static constexpr const char* AutoRunLevelPref = "autoRunLevel";
  static constexpr const char* AutoRunLevelIndexPref = "autoRunLevelIndex";
  // Never asks for an automatic start.
  static bool CheckIfNeedToAutoRunLevel() { return false; }
  // Always 0.
  static int GetLevelIndex() { return 0; }
  // Records nothing.
  static void EnableAutoRun(int levelIndex) { (void)levelIndex; }
};

}  // namespace Velmora
