#include "Game/LevelController.h"

#include <algorithm>
#include <cmath>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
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

namespace {

std::shared_ptr<LevelSave> FetchLevelSave() {
  if (SaveController::IsSaveLoaded()) {
    if (auto record = SaveController::GetSaveObject<LevelSave>("level")) return record;
  }
  // No save to bind to (a stage played on its own): progression lives in memory only.
  return std::make_shared<LevelSave>();
}

}  // namespace

bool LevelController::Init(std::shared_ptr<const PlanksSkinData> boardData,
                           std::shared_ptr<const LevelDatabase> levels, std::string* error) {
  levelSave = FetchLevelSave();
  database = levels != nullptr ? std::move(levels) : std::make_shared<LevelDatabase>();
  RaycastController* raycast = GetComponent<RaycastController>();
  if (raycast == nullptr) raycast = GetGameObject().AddComponent<RaycastController>();
  raycast->Init();
  if (stageLoader != nullptr) stageLoader->UnloadStage(false);
  stageLoader.reset();
  skinManager = std::make_unique<SkinsManager>();
  stageLoader = std::make_unique<StageLoader>(*skinManager);
  return skinManager->LoadSkin(std::move(boardData), error);
}

void LevelController::OnDestroy() {
  // When the app is quitting every object goes anyway, and physics must not be touched any more.
  const Kiln::App* app = Kiln::App::Current();
  const bool quitting = app == nullptr || app->HasQuit();
  if (stageLoader != nullptr) {
    if (quitting) {
      stageLoader->Forget();
    } else {
      stageLoader->UnloadStage(false);
    }
  }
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
}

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
    if (real != levelIndex) save.IsPlayingRandomLevel = true;
  }
  save.DisplayLevelIndex = levelIndex;
  SaveController::MarkAsSaveIsRequired();
  return real;
}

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
  const int last = std::max(0, (database != nullptr ? database->AmountOfLevels() : 0) - 1);
  levelSave->MaxReachedLevelIndex = std::clamp(levelSave->MaxReachedLevelIndex, 0, last);
  SaveController::MarkAsSaveIsRequired();
}

void LevelController::ReloadFromSave() {
  if (!SaveController::IsSaveLoaded()) return;
  if (auto record = SaveController::GetSaveObject<LevelSave>("level")) levelSave = record;
}

LevelSave* LevelController::Save() {
  if (levelSave == nullptr) levelSave = FetchLevelSave();
  return levelSave.get();
}

int LevelController::MaxReachedLevelIndex() { return levelSave != nullptr ? levelSave->MaxReachedLevelIndex : 0; }

int LevelController::DisplayedLevelIndex() { return levelSave != nullptr ? levelSave->DisplayLevelIndex : 0; }

void LevelController::PlayStage(StageData& stage) {
  if (stageLoader == nullptr) return;
  stageLoader->UnloadStage(false);
  stageLoader->LoadStage(stage);
  destroyedPlanksCounter = 0;
  RaycastController::Disable();
  isLevelLoaded = true;
  RaycastController::Enable();
  isRaycastEnabled = true;
}

void LevelController::UpdateDestroyedPlanks() {
  ++destroyedPlanksCounter;
  if (stageLoader == nullptr || destroyedPlanksCounter != stageLoader->AmountOfPlanks()) return;
  stageCleared.Raise();
}

bool LevelController::TryGetMoveHoles(const std::vector<IClickableObject*>& clickableObjects2D,
                                      std::vector<HoleBehavior*>& newHoles) {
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

void LevelController::ProcessClick(const std::vector<IClickableObject*>& clickableObjects2D) {
  std::vector<HoleBehavior*> newHoles;
  if (!TryGetMoveHoles(clickableObjects2D, newHoles)) return;
  if (ScrewBehavior* selected = ScrewBehavior::SelectedScrew()) selected->ChangeHoles(newHoles);
}

void LevelController::PlaceAdditionalBaseHole(Kiln::Vector3 position) {
  if (stageLoader != nullptr) stageLoader->PlaceAdditionalBaseHole({position.x, position.y});
}

int MapLinker::MaxLevelReached() { return LevelController::MaxReachedLevelIndex(); }

KILN_STATIC_RESET("LevelController", Kiln::ResetScope::Session, &LevelController::UnloadStatic,
                  [] { return Kiln::ResetStateText(LevelController::Database() != nullptr, LevelController::GetStageLoader() != nullptr, LevelController::GetSkinsManager() != nullptr, LevelController::IsLevelLoaded(), LevelController::IsRaycastEnabled(), LevelController::DestroyedPlanksCounter(), LevelController::StageCleared().Count()); })

}  // namespace Velmora
