#include "Game/LevelController.h"

#include <algorithm>
#include <cmath>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Time.h"
#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/Tween.h"
#include "Game/BoardLayers.h"
#include "Game/BoardTransition.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/GameController.h"
#include "Game/GameScreens.h"
#include "Game/PlankHoleBehavior.h"
#include "Progression/PUController.h"
#include "Game/BoardAssets.h"
#include "Game/HoleBehavior.h"
#include "Game/LevelSave.h"
#include "Game/PlankBehavior.h"
#include "Game/PlanksSkinData.h"
#include "Game/RaycastController.h"
#include "Game/ScrewBehavior.h"
#include "Game/SkinsManager.h"
#include "Game/StageLoader.h"
#include "Save/SaveController.h"
#include "Engine/StaticReset.h"

namespace Velmora {

std::shared_ptr<LevelSave> LevelController::levelSave;
std::shared_ptr<const LevelDatabase> LevelController::database;
std::unique_ptr<SkinsManager> LevelController::skinManager;
std::unique_ptr<StageLoader> LevelController::stageLoader;
bool LevelController::isLevelLoaded = false;
bool LevelController::isRaycastEnabled = true;
int LevelController::destroyedPlanksCounter = 0;
Brindle::CallbackList<> LevelController::stageCleared;
LevelController* LevelController::instance = nullptr;
const LevelData* LevelController::level = nullptr;
StageData LevelController::stage;
int LevelController::stageId = 0;
bool LevelController::firstTimeCompletedLevel = false;
GameplayTimer LevelController::gameplayTimer;
int LevelController::timerListener = 0;
int LevelController::levelGeneration = 0;
bool LevelController::levelEnded = false;
Brindle::CallbackList<> LevelController::levelLoaded;
Brindle::CallbackList<> LevelController::levelLeft;

namespace {

std::shared_ptr<LevelSave> FetchLevelSave() {
  if (SaveController::IsSaveLoaded()) {
    // A loaded save can still yield no record, in which case the in-memory one below is used.
    if (auto record = SaveController::GetSaveObject<LevelSave>("level")) return record;
  }
  // No save to bind to (a stage played on its own): progression lives in memory only.
  return std::make_shared<LevelSave>();
}

}  // namespace

bool LevelController::Init(std::shared_ptr<const PlanksSkinData> boardData,
                           std::shared_ptr<const LevelDatabase> levels, std::string& error) {
  levelSave = FetchLevelSave();
  database = levels != nullptr ? std::move(levels) : std::make_shared<LevelDatabase>();
  RaycastController* raycast = GetComponent<RaycastController>();
  if (raycast == nullptr) raycast = GetGameObject().AddComponent<RaycastController>();
  raycast->Init();
  // The old loader was built on the old skin manager, so it clears its stage and goes before that
  // manager is replaced.
  if (stageLoader != nullptr) stageLoader->UnloadStage(false);
  stageLoader.reset();
  skinManager = std::make_unique<SkinsManager>();
  stageLoader = std::make_unique<StageLoader>(*skinManager);
  gameplayTimer.SetMaxTime(0.0f);
  gameplayTimer.Reset();
  // The timer is static and outlives this component, so the listener of an earlier Init is removed
  // first; otherwise one timeout would fail the level twice.
  gameplayTimer.OnTimerFinished.Remove(timerListener);
  timerListener = gameplayTimer.OnTimerFinished.Add([] { OnGameplayTimerFinished(); });
  // A level with a plank the skin cannot build would be played with that plank missing: refuse the pair.
  std::string reason;
  // Without board data there is nothing to compare, and the null goes on to LoadSkin, which gives
  // the result.
  if (boardData != nullptr && !BoardAssets::TryCheckAgainstSkin(*database, *boardData, reason)) {
    error = reason;
    return false;
  }
  return skinManager->LoadSkin(std::move(boardData), error);
}

void LevelController::Awake() { instance = this; }

void LevelController::Update() { gameplayTimer.Update(Kiln::Time::DeltaTime()); }

bool LevelController::LoadLevel(int levelIndex, std::function<void()> onLevelLoaded) {
  UnloadLevel();
  if (database == nullptr || database->AmountOfLevels() == 0 || stageLoader == nullptr) {
    Kiln::Log::Error("[Level Controller]: no level catalogue is loaded; level " + std::to_string(levelIndex + 1) +
                     " cannot be played");
    return false;
  }
  const int real = ChooseRealLevel(levelIndex);
  const LevelData* chosen = database->GetLevel(real);
  if (chosen == nullptr || chosen->stages.empty()) {
    Kiln::Log::Error("[Level Controller]: level " + std::to_string(real + 1) + " is not in the catalogue");
    return false;
  }
  firstTimeCompletedLevel = false;
  levelEnded = false;
  stageId = 0;
  level = chosen;
  stage = level->stages.front();
  stageLoader->LoadStage(stage);
  BoardTransition::PlayIntro(*stageLoader);
  destroyedPlanksCounter = 0;
  InitTimer();
  if (IGameScreens* screens = GameScreens::Get()) screens->LevelStarted(levelIndex + 1, static_cast<int>(level->stages.size()));
  RaycastController::Disable();
  isLevelLoaded = true;
  RaycastController::Enable();
  if (onLevelLoaded) onLevelLoaded();
  levelLoaded.Raise();
  StopObstructedCheck();
  obstructedHolesChecker = StartRoutine(ObstructedHolesRoutine());
  isRaycastEnabled = true;
  return true;
}

void LevelController::UnloadLevel() {
  ++levelGeneration;
  if (stageLoader != nullptr) stageLoader->UnloadStage(false);
  Brindle::PUController::ResetBehaviors();
  if (instance != nullptr) instance->StopObstructedCheck();
  levelLeft.Raise();
}

void LevelController::StopObstructedCheck() {
  if (obstructedHolesChecker.IsRunning()) StopRoutine(obstructedHolesChecker);
  obstructedHolesChecker.Reset();
}

bool LevelController::IsObstructedCheckRunning() {
  return instance != nullptr && instance->obstructedHolesChecker.IsRunning();
}

bool LevelController::HasStageToReload() {
  return level != nullptr && !levelEnded && stageId >= 0 && stageId < static_cast<int>(level->stages.size());
}

void LevelController::ReloadStage() {
  if (!HasStageToReload() || stageLoader == nullptr) return;
  stageLoader->UnloadStage(false);
  Brindle::PUController::ResetBehaviors();
  stage = level->stages[static_cast<size_t>(stageId)];
  destroyedPlanksCounter = 0;
  const int generation = levelGeneration;
  Brindle::Tween::NextFrame([generation] {
    // A level load or unload in between owns the board now.
    if (levelGeneration != generation) return;
    BuildCurrentStage();
  });
}

// Builds whatever the static stage holds, so callers set stage and stageId first and zero the
// plank counter. InitTimer comes last and restarts the countdown at this stage's own length.
void LevelController::BuildCurrentStage() {
  if (stageLoader == nullptr) return;
  stageLoader->LoadStage(stage);
  BoardTransition::PlayIntro(*stageLoader);
  if (IGameScreens* screens = GameScreens::Get()) screens->SetActiveStage(stageId);
  InitTimer();
}

void LevelController::InitTimer() {
  const GameData& data = GameController::Data();
  if (!data.GameplayTimerEnabled()) return;
  gameplayTimer.SetMaxTime(StageTimerLength(data, stage));
  gameplayTimer.Start();
}

float LevelController::StageTimerLength(const GameData& data, const StageData& stage) {
  if (!data.GameplayTimerEnabled()) return 0.0f;
  // A stage override wins outright over the general value: with 300 in the settings and an enabled
  // override of 90, the stage gets 90 seconds.
  return stage.TimerOverrideEnabled() ? stage.TimerOverride() : data.GameplayTimerValue();
}

void LevelController::StageDone() {
  ++stageId;
  gameplayTimer.Reset();
  if (stageId < static_cast<int>(level->stages.size())) {
    const int generation = levelGeneration;
    const int next = stageId;
    // The level may have been left (back to the menu) before the transition's fade covered the screen.
    auto swap = [generation, next] {
      if (levelGeneration != generation || stageId != next || stageLoader == nullptr) return;
      // A power-up armed on the cleared stage is not carried onto the next one (its screws would not glow).
      Brindle::PUController::UnselectPowerUp();
      stageLoader->UnloadStage(true);
      stage = level->stages[static_cast<size_t>(stageId)];
      destroyedPlanksCounter = 0;
      Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().levelComplete);
      Brindle::Tween::NextFrame([generation, next] {
        if (levelGeneration != generation || stageId != next) return;
        BuildCurrentStage();
      });
    };
    if (IGameScreens* screens = GameScreens::Get()) {
      screens->ShowStageComplete(swap);
    } else {
      swap();
    }
    return;
  }
  levelEnded = true;
  firstTimeCompletedLevel = AdvanceOnCompletion();
  for (const Brindle::PUPrice& reward : GetPUReward()) Brindle::PUController::AddPowerUp(reward.powerUpType, reward.amount);
  isRaycastEnabled = false;
  GameController::OnLevelCompleted();
}

int LevelController::GetCurrentLevelReward() {
  const GameData& data = GameController::Data();
  const int reward = level != nullptr && level->overrideLevelReward.enabled ? level->overrideLevelReward.value
                                                                              : data.coinsRewardPerLevel;
  if (firstTimeCompletedLevel) return reward;
  const float share = static_cast<float>(data.replayingLevelRewardPercent.ValueOr(0));
  // Dividing by 10 makes nearbyint round to tens. A reward of 50 at 50 percent gives 2.5, which
  // becomes 2 and pays 20; a reward of 70 gives 3.5, which becomes 4 and pays 40.
  const float x = share / 100.0f * static_cast<float>(reward) / 10.0f;
  // Replays pay whole tens; the nearest one, halves going to the even neighbour.
  return 10 * static_cast<int>(std::nearbyint(x));
}

std::vector<Brindle::PUPrice> LevelController::GetPUReward() {
  std::vector<Brindle::PUPrice> rewards;
  if (level == nullptr || !firstTimeCompletedLevel) return rewards;
  for (const PUPriceData& entry : level->powerUpsReward) {
    Brindle::PUPrice price;
    // A plain cast, so the type numbers in the level data have to match the values of PUType.
    price.powerUpType = static_cast<Brindle::PUType>(entry.type);
    price.amount = entry.amount;
    rewards.push_back(price);
  }
  return rewards;
}

void LevelController::OnGameplayTimerFinished() {
  // A popup closing after the level ended resumes the timer it had paused; there is no level left to fail.
  if (level != nullptr && levelEnded) return;
  levelEnded = true;
  isRaycastEnabled = false;
  GameController::OnLevelFailed();
  Brindle::AudioController::PlaySound(Brindle::AudioController::Clips().levelFailed);
}

bool LevelController::HasUsableHole() {
  if (stageLoader == nullptr) return false;
  for (BaseHoleBehavior* hole : stageLoader->BaseHoles()) {
    if (hole == nullptr || hole->IsActive()) continue;
    const Kiln::Vector3 h = hole->Position();
    const std::vector<IClickableObject*> found =
        RaycastController::HasOverlapCircle2D({h.x, h.y}, hole->PhysicsRadius(), BoardLayers::PlanksAndPlankHolesMask);
    int planks = 0;
    int plankHoles = 0;
    for (IClickableObject* object : found) {
      if (dynamic_cast<PlankBehavior*>(object) != nullptr) {
        ++planks;
      } else if (auto* plankHole = dynamic_cast<PlankHoleBehavior*>(object)) {
        // The same distance in x and y as the move rule, so the check never calls a spot usable that a tap
        // would refuse.
        const Kiln::Vector3 p = plankHole->Position();
        if (std::hypot(p.x - h.x, p.y - h.y) > 0.1f) {
          plankHoles = -1;
          break;
        }
        ++plankHoles;
      }
    }
    if (planks == plankHoles) return true;
  }
  return false;
}

// Loops until StopObstructedCheck ends it. The counter holds the failed passes in a row: five
// raise it from 0 to 5 and the sixth shows the indicator, about 3 seconds of game time at 0.5 a
// pass.
Kiln::Routine LevelController::ObstructedHolesRoutine() {
  int counter = 0;
  while (true) {
    co_await Kiln::WaitSeconds(ObstructedCheckSeconds);
    // While the game is not active a pass neither counts nor clears, so the row of failed passes
    // continues afterwards.
    if (!GameController::IsGameActive()) continue;
    IGameScreens* screens = GameScreens::Get();
    if (HasUsableHole()) {
      if (screens != nullptr) screens->HideNoMoreMovesIndicator(false);
      counter = 0;
      continue;
    }
    // Tested for equality, not for at least, so the indicator is asked for once in a row of failed
    // passes and not on each later one.
    if (counter == ObstructedPassesBeforeIndicator && screens != nullptr) screens->ShowNoMoreMovesIndicator();
    ++counter;
  }
}

void LevelController::OnDestroy() {
  // Awake of another controller may already have taken the pointer over; in that case it stays.
  if (instance == this) instance = nullptr;
  gameplayTimer.Reset();
  // When the app is quitting every object goes anyway, and physics must not be touched any more.
  const Kiln::App* app = Kiln::App::Current();
  // A missing app counts as quitting too, and the loader then forgets its objects instead of
  // unloading them.
  const bool quitting = app == nullptr || app->HasQuit();
  if (stageLoader != nullptr) {
    if (quitting) {
      stageLoader->Forget();
    } else {
      stageLoader->UnloadStage(false);
    }
  }
  // The loader goes before the skin manager it was built on.
  stageLoader.reset();
  if (skinManager != nullptr) skinManager->UnloadSkin();
  skinManager.reset();
}

void LevelController::UnloadStatic() {
  stageLoader.reset();
  skinManager.reset();
  levelSave.reset();
  database.reset();
  isLevelLoaded = false;
  isRaycastEnabled = true;
  destroyedPlanksCounter = 0;
  stageCleared.Clear();
  instance = nullptr;
  level = nullptr;
  stage = StageData();
  stageId = 0;
  firstTimeCompletedLevel = false;
  levelEnded = false;
  gameplayTimer.OnTimerFinished.Clear();
  gameplayTimer.OnTimeSpanChanged.Clear();
  gameplayTimer.SetMaxTime(0.0f);
  gameplayTimer.Reset();
  gameplayTimer.SetHeld(false);
  timerListener = 0;
  levelLoaded.Clear();
  levelLeft.Clear();
}

// Keeps the same real level while a displayed one is being retried. If index 12 was mapped to real
// level 5 and is not yet completed, asking for 12 again gives 5; a different index, or a stored
// real index of -1, leads to a new choice.
int LevelController::ChooseRealLevel(int levelIndex) {
  if (levelSave == nullptr) levelSave = FetchLevelSave();
  if (database == nullptr) database = std::make_shared<LevelDatabase>();
  LevelSave& save = *levelSave;
  int real = -1;
  const bool keepMapping = save.IsPlayingRandomLevel && levelIndex == save.DisplayLevelIndex && save.RealLevelIndex != -1;
  if (keepMapping && database->GetLevel(save.RealLevelIndex) != nullptr) {
    real = save.RealLevelIndex;
  } else {
    if (keepMapping) {
      Kiln::Log::Warning("Stored level " + std::to_string(save.RealLevelIndex) +
                         " is not in the catalogue any more; choosing the level afresh");
    }
    real = database->GetRandomLevelIndex(levelIndex, save.LastPlayerLevelIndex, false);
    save.LastPlayerLevelIndex = real;
    save.RealLevelIndex = real;
    // The flag is only raised here; AdvanceOnCompletion lowers it, which ends the stored mapping.
    if (real != levelIndex) save.IsPlayingRandomLevel = true;
  }
  save.DisplayLevelIndex = levelIndex;
  SaveController::MarkAsSaveIsRequired();
  return real;
}

// The displayed index moves on even on a replay, but the maximum only grows. With a maximum of 4,
// completing 4 gives 5 and counts as a first time; completing 2 gives 3 and does not.
bool LevelController::AdvanceOnCompletion() {
  if (levelSave == nullptr) return false;
  LevelSave& save = *levelSave;
  save.IsPlayingRandomLevel = false;
  save.DisplayLevelIndex += 1;
  bool firstTime = false;
  if (save.MaxReachedLevelIndex < save.DisplayLevelIndex) {
    save.MaxReachedLevelIndex = save.DisplayLevelIndex;
    firstTime = true;
  }
  SaveController::MarkAsSaveIsRequired();
  return firstTime;
}

void LevelController::ClampMaxReachedLevel() {
  if (levelSave == nullptr) return;
  // An empty or absent catalogue would give -1; raising it to 0 keeps the upper bound from falling
  // below the lower one, which std::clamp does not allow.
  const int last = std::max(0, (database != nullptr ? database->AmountOfLevels() : 0) - 1);
  levelSave->MaxReachedLevelIndex = std::clamp(levelSave->MaxReachedLevelIndex, 0, last);
  SaveController::MarkAsSaveIsRequired();
}

void LevelController::ReloadFromSave() {
  if (!SaveController::IsSaveLoaded()) return;
  // If the controller has no such record, the one in use is kept.
  if (auto record = SaveController::GetSaveObject<LevelSave>("level")) levelSave = record;
}

LevelSave* LevelController::Save() {
  if (levelSave == nullptr) levelSave = FetchLevelSave();
  // The record can be replaced by Init or ReloadFromSave, so callers should ask again and not hold
  // on to this pointer.
  return levelSave.get();
}

// Unlike Save, reading an index does not create a record; without one the answer is 0.
int LevelController::MaxReachedLevelIndex() { return levelSave != nullptr ? levelSave->MaxReachedLevelIndex : 0; }

int LevelController::DisplayedLevelIndex() { return levelSave != nullptr ? levelSave->DisplayLevelIndex : 0; }

void LevelController::PlayStage(StageData& stage) {
  if (stageLoader == nullptr) return;
  stageLoader->UnloadStage(false);
  stageLoader->LoadStage(stage);
  destroyedPlanksCounter = 0;
  levelEnded = false;
  RaycastController::Disable();
  isLevelLoaded = true;
  RaycastController::Enable();
  isRaycastEnabled = true;
}

void LevelController::UpdateDestroyedPlanks() {
  // A plank still falling when the time ran out must not complete the failed level in the save.
  if (level != nullptr && levelEnded) return;
  ++destroyedPlanksCounter;
  if (stageLoader == nullptr || destroyedPlanksCounter != stageLoader->AmountOfPlanks()) return;
  stageCleared.Raise();
  if (level != nullptr) StageDone();
}

bool LevelController::TryGetMoveHoles(const std::vector<IClickableObject*>& clickableObjects2D,
                                      std::vector<HoleBehavior*>& newHoles) {
  // The list is filled as objects are met, so after a false result it may hold some holes; its
  // content means something only on true.
  newHoles.clear();
  int planks = 0;
  for (IClickableObject* o : clickableObjects2D) {
    if (auto* hole = dynamic_cast<HoleBehavior*>(o)) {
      newHoles.push_back(hole);
    } else if (dynamic_cast<PlankBehavior*>(o) != nullptr) {
      ++planks;
    }
  }
  // A plank reaching into the hole without a hole of its own there (or a hole without its plank) blocks it.
  if (static_cast<int>(newHoles.size()) != planks + 1) return false;
  const Kiln::Vector3 first = newHoles.front()->Position();
  for (size_t i = 1; i < newHoles.size(); ++i) {
    const Kiln::Vector3 p = newHoles[i]->Position();
    // This is the straight-line distance: 0.08 off on both axes is about 0.113 and is refused.
    if (std::hypot(p.x - first.x, p.y - first.y) > 0.1f) return false;
  }
  return true;
}

bool LevelController::SpotTakesScrew(const std::vector<IClickableObject*>& around,
                                     std::vector<HoleBehavior*>& newHoles) {
  newHoles.clear();
  if (around.empty() || dynamic_cast<HoleBehavior*>(around.front()) == nullptr) return false;
  return TryGetMoveHoles(around, newHoles);
}

// Without a selected screw the spot is still examined but nothing moves.
void LevelController::ProcessClick(const std::vector<IClickableObject*>& clickableObjects2D) {
  std::vector<HoleBehavior*> newHoles;
  ScrewBehavior* selected = ScrewBehavior::SelectedScrew();
  if (!TryGetMoveHoles(clickableObjects2D, newHoles)) {
    // A blocked or misaligned spot: the player is told, the screw stays selected.
    if (selected != nullptr) selected->RefuseMove();
    return;
  }
  if (selected != nullptr) selected->ChangeHoles(newHoles);
}

void LevelController::PlaceAdditionalBaseHole(Kiln::Vector3 position) {
  // Only x and y are passed on; the depth of the given position is dropped.
  if (stageLoader != nullptr) stageLoader->PlaceAdditionalBaseHole({position.x, position.y});
}

int MapLinker::MaxLevelReached() { return LevelController::MaxReachedLevelIndex(); }

// Registers UnloadStatic for the session reset, with a function that puts the statics' state into
// text. A static added to the class needs clearing in UnloadStatic too, or its value carries over
// into the next session.
KILN_STATIC_RESET("LevelController", Kiln::ResetScope::Session, &LevelController::UnloadStatic,
                  [] { return Kiln::ResetStateText(LevelController::Database() != nullptr, LevelController::GetStageLoader() != nullptr, LevelController::GetSkinsManager() != nullptr, LevelController::IsLevelLoaded(), LevelController::IsRaycastEnabled(), LevelController::DestroyedPlanksCounter(), LevelController::StageCleared().Count(), LevelController::Instance() != nullptr, LevelController::Level() != nullptr, LevelController::StageId(), LevelController::FirstTimeCompletedLevel(), LevelController::Timer().IsActive(), LevelController::Timer().MaxTime(), LevelController::Timer().OnTimerFinished.Count(), LevelController::Timer().OnTimeSpanChanged.Count(), LevelController::LevelLoaded().Count(), LevelController::LevelLeft().Count()); })

}  // namespace Velmora
