#include "Game/StageLoader.h"

#include <algorithm>

#include "Engine/GameObject.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Game/BaseBehavior.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardLayers.h"
#include "Engine/Physics/Physics2D.h"
#include "Game/LevelData.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/SkinsManager.h"
#include "Game/StageHoleIndex.h"
#include "Engine/StaticReset.h"

namespace Velmora {

IStageStartedListener* StageLoader::stageStartedListener = nullptr;

namespace {

// Which board layers may pair in the physics world. Planks collide with planks, bump into screws and fall
// into the catch zone; nothing else touches. Board holes, plank holes and the board are triggers that only
// taps and checks look at (overlap queries ignore this rule), so they pair with nothing, and the catch zone
// pairs with planks alone. Box2D then never makes the contacts nobody listens to.
void ApplyBoardCollisionRule() {
  constexpr int QueryOnly[] = {BoardLayers::BaseHole, BoardLayers::PlankHole, BoardLayers::Board};
  for (int layer : QueryOnly) {
    for (int other = 0; other < 32; ++other) Kiln::Physics2D::IgnoreLayerCollision(layer, other, true);
  }
  Kiln::Physics2D::IgnoreLayerCollision(BoardLayers::Catcher, BoardLayers::Screw, true);
  Kiln::Physics2D::IgnoreLayerCollision(BoardLayers::Catcher, BoardLayers::Catcher, true);
}

}  // namespace

StageLoader::~StageLoader() { resumeCase.Kill(); }

void StageLoader::LoadStage(StageData& levelData) {
  // 1. Pause physics. A load that starts while an earlier pause is still pending keeps the length remembered
  // then, so the temporary length is never taken for the real one.
  if (!pauseActive) rememberedStepLength = Kiln::Physics2D::StepLength();
  pauseActive = true;
  Kiln::Physics2D::SetStepLength(PauseStepLength);

  // A stage plays the same whatever was played before it: with the last stage's planks and screws gone,
  // the physics starts afresh (it keeps the shape of everything it ever held otherwise, and a swing can
  // end a frame earlier or later for it).
  Kiln::Physics2D::TryRestartSimulation();

  // 2-3. Board holes.
  baseHoles.clear();
  planks.clear();
  screws.clear();
  for (const HoleData& hole : levelData.holePositions) {
    BaseHoleBehavior* baseHole = skinsManager.GetBaseHole();
    if (baseHole == nullptr) continue;
    baseHole->Init(hole);
    baseHoles.push_back(baseHole);
  }

  // 4. Planks by layer, lowest first, on the stage's own list.
  std::sort(levelData.planksData.begin(), levelData.planksData.end(),
            [](const PlankLevelData& a, const PlankLevelData& b) { return a.plankLayer < b.plankLayer; });

  // 5. Planks with their colours, orders and holes.
  int id = 0;
  for (const PlankLevelData& record : levelData.planksData) {
    PlankBehavior* plank = skinsManager.GetPlank(record.plankType);
    if (plank == nullptr) continue;
    plank->Init(record, skinsManager.GetLayerPlankColor(record.plankLayer), id);
    plank->ShowLayerCue(skinsManager.GetLayerPlankCue(record.plankLayer));
    plank->SetHoles(record.screwsPositions, skinsManager);
    planks.push_back(plank);
    ++id;
  }

  // 6. Same layer collides, different layers pass through each other.
  ApplyBoardCollisionRule();
  for (PlankBehavior* plank : planks) plank->CollideWithinLayerOnly();

  // 7. Screws, pinning the planks whose holes lie at their spot.
  StageHoleIndex holeIndex(baseHoles, planks);
  for (const HoleData& hole : levelData.holePositions) {
    if (!hole.hasScrew) continue;
    ScrewBehavior* screw = skinsManager.GetScrew();
    if (screw == nullptr) continue;
    screw->GetTransform().SetPosition({hole.position.x, hole.position.y, 0.0f});
    screw->Init(holeIndex);
    screws.push_back(screw);
  }

  // 8-9. Plank colliders, then the board.
  for (PlankBehavior* plank : planks) plank->EnableColliders();
  baseBoard = skinsManager.GetBase();
  if (baseBoard != nullptr) baseBoard->GetTransform().SetPosition({0, 0, 1});

  // 10. Physics resumes a moment later.
  resumeCase.Kill();
  resumeCase = Brindle::Tween::DelayedCall(ResumeDelaySeconds, [this] { ResumePhysics(); });

  // 11.
  stageLoaded = true;
  if (stageStartedListener != nullptr) stageStartedListener->OnStageStarted();
}

void StageLoader::ResumePhysics() {
  resumeCase = {};
  if (pauseActive) Kiln::Physics2D::SetStepLength(rememberedStepLength);
  pauseActive = false;
  for (PlankBehavior* plank : planks) {
    if (plank->GetGameObject().ActiveInHierarchy()) plank->StartSimulation();
  }
  for (ScrewBehavior* screw : screws) {
    if (screw->GetGameObject().ActiveInHierarchy()) screw->EnableCollider();
  }
}

void StageLoader::UnloadStage(bool withParticle) {
  if (!stageLoaded) return;
  // The stage's bodies leave the physics world all at once at the end, not piece by piece.
  Kiln::Physics2D::BulkRemoval takingDown;
  // A stage unloaded before physics resumed must not leave the world paused.
  if (resumeCase.IsActive()) resumeCase.Kill();
  if (pauseActive) Kiln::Physics2D::SetStepLength(rememberedStepLength);
  pauseActive = false;

  for (PlankBehavior* plank : planks) {
    if (plank->GetGameObject().ActiveSelf()) plank->Discard(withParticle);
  }
  for (BaseHoleBehavior* hole : baseHoles) hole->Discard();
  if (ScrewBehavior* selected = ScrewBehavior::SelectedScrew()) selected->Deselect();
  for (ScrewBehavior* screw : screws) screw->Discard();
  if (baseBoard != nullptr) baseBoard->Discard();
  baseHoles.clear();
  planks.clear();
  screws.clear();
  baseBoard = nullptr;
  stageLoaded = false;
}

void StageLoader::Forget() {
  resumeCase.Kill();
  pauseActive = false;
  baseHoles.clear();
  planks.clear();
  screws.clear();
  baseBoard = nullptr;
  stageLoaded = false;
}

void StageLoader::PlaceAdditionalBaseHole(Kiln::Vector2 position) {
  HoleData record;
  record.position = {position.x, position.y, 0.0f};
  record.hasScrew = false;
  BaseHoleBehavior* hole = skinsManager.GetBaseHole();
  if (hole == nullptr) return;
  hole->Init(record);
  baseHoles.push_back(hole);
}

KILN_STATIC_RESET("StageLoader listener", Kiln::ResetScope::Process, [] { StageLoader::SetStageStartedListener(nullptr); },
                  [] { return Kiln::ResetStateText(StageLoader::StageStartedListener() != nullptr); })

}  // namespace Velmora
