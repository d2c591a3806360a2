/*
 * Plays one level as an endless round of stages: it loads the level file and the shipped settings,
 * assembles the board objects in code, then hands control to the runtime's frame loop. From there
 * callbacks drive the play: the stage-cleared event makes the session advance its index, and a
 * delayed tween starts the cleared transition, whose callback builds the next stage. The session
 * carries the position in the level from stage to stage and reaches the current board through the
 * static LevelController.
 */
#include "App/StageRunner.h"

#include <cstdio>
#include <memory>

#include "App/BoardCamera.h"
#include "App/BoardEffects.h"
#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Transform.h"
#include "Framework/AudioController.h"
#include "Framework/AudioSettings.h"
#include "Framework/ParticlesController.h"
#include "Framework/Tween.h"
#include "Game/BaseBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/BoardTransition.h"
#include "Game/GameController.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/StageLoader.h"

namespace Velmora {

namespace {

struct Session {
  std::shared_ptr<LevelDatabase> levels;
  int levelIndex = 0;
  int stageIndex = 0;
  int caught = 0;
  StageData stage;

  void Build() {
    const LevelData& level = *levels->GetLevel(levelIndex);
    // Copied into the session, so the stage handed to PlayStage outlives this call and stays until
    // the next Build overwrites it.
    stage = level.stages[static_cast<size_t>(stageIndex)];
    LevelController::PlayStage(stage);
    caught = 0;
    StageLoader* loader = LevelController::GetStageLoader();
    BoardTransition::PlayIntro(*loader);
    std::printf("Stage %d of %zu built: %d planks, %zu screws, %zu board holes\n", stageIndex + 1, level.stages.size(),
                loader->AmountOfPlanks(), loader->Screws().size(), loader->BaseHoles().size());
    std::fflush(stdout);
  }

  void OnCleared() {
    const size_t count = levels->GetLevel(levelIndex)->stages.size();
    std::printf("Stage %d cleared\n", stageIndex + 1);
    // Wraps after the last stage: with 3 stages, index 1 becomes 2, and index 2 becomes 3 % 3 = 0.
    // The index moves before the delay starts, so the later Build already sees the new stage.
    stageIndex = (stageIndex + 1) % static_cast<int>(count);
    if (stageIndex == 0) std::printf("Level complete; starting over\n");
    std::fflush(stdout);
    // The stage that just emptied is still running its last callbacks; once its last plank has gone the
    // empty board glows, then the next stage comes in.
    Brindle::Tween::DelayedCall(0.35f, [this] {
      // Looked up when the delay ends, not when it was set; without a loader the transition is
      // given a null board.
      StageLoader* loader = LevelController::GetStageLoader();
      BoardTransition::PlayCleared(loader != nullptr ? loader->BaseBoard() : nullptr, [this] { Build(); });
    });
  }
};

}  // namespace

int StageRunner::Run(const std::string& levelFile, int levelNumber, const RuntimeOptions& options,
                     int64_t maxFrames) {
  std::string error;
  auto levels = std::make_shared<LevelDatabase>();
  if (!BoardAssets::TryLoadLevelsFile(levelFile, *levels, error)) {
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
    return 1;
  }
  // Level numbers start at 1 and database indexes at 0, so level 1 is looked up as index 0 and a
  // number below 1 is refused before the lookup. Session dereferences GetLevel without a null
  // check on the strength of this test.
  if (levelNumber < 1 || levels->GetLevel(levelNumber - 1) == nullptr) {
    std::fprintf(stderr, "velmora: %s has no level %d\n", levelFile.c_str(), levelNumber);
    return 1;
  }
  AppRuntime runtime(options);
  // Sound in memory only: a stage run must never write into the player's save.
  Brindle::AudioController::Init(std::make_shared<Brindle::MemoryAudioStorage>());
  BoardEffects effects;
  std::shared_ptr<GameData> settings;
  if (!BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error)) {
    std::fprintf(stderr, "velmora: %s\n", error.c_str());
    return 1;
  }
  GameController::SetData(settings);

  Kiln::GameObject* root = Kiln::GameObject::Create("Level Controller");
  root->AddComponent<InputController>();
  root->AddComponent<Brindle::ParticlesController>()->Init();
  LevelController* controller = root->AddComponent<LevelController>();
  if (!controller->Init(settings->boardData, levels, error)) {
    std::fprintf(stderr, "velmora: board skin: %s\n", error.c_str());
    return 1;
  }
  // The catch zone lies below the visible board, wide enough for any plank that falls off it.
  Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher");
  auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
  zone->SetSize({60.0f, 3.0f});
  zone->SetIsTrigger(true);
  catcher->AddComponent<PlanksCatcherBehavior>();
  auto* camera = root->AddComponent<BoardCamera>();
  camera->catcher = catcher;
  camera->fit.boardSize = settings->boardData->boardSize;
  // Comes last, once the catcher and the board size are in place.
  camera->Apply();

  Session session;
  session.levels = levels;
  session.levelIndex = levelNumber - 1;
  // Subscribed before the first Build so that no clear goes unheard. The handler refers to the
  // local session, hence the removal by id once the loop returns.
  const int clearedId = LevelController::StageCleared().Add([&session] { session.OnCleared(); });
  session.Build();
  const int64_t ran = runtime.Run(maxFrames);
  LevelController::StageCleared().Remove(clearedId);
  std::printf("Stage run finished after %lld frames\n", static_cast<long long>(ran));
  return 0;
}

}  // namespace Velmora
