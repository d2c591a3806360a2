/*
 * Sets up a playable board inside the running App and drives it from code: load a stage, tap at
 * world points, step frames and read the time passed. TryCreate must succeed first, as it builds
 * the level controller and catch zone that the other calls work through. Taps travel as scripted
 * input and physics runs from the App's frame hook, so both take effect only as frames are
 * stepped.
 */
#include "Game/BoardRig.h"

#include <vector>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Time.h"
#include "Engine/Transform.h"
#include "Game/BaseBehavior.h"
#include "Game/GameController.h"
#include "Game/GameData.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/StageLoader.h"

namespace Velmora {

namespace {

// The catch zone: below the board, wide enough for anything that falls off it (as in the game scene).
constexpr float CatcherY = -8.0f;
constexpr float CatcherWidth = 40.0f;
constexpr float CatcherHeight = 3.0f;

}  // namespace

bool BoardRig::TryCreate(std::shared_ptr<GameData> settings, std::unique_ptr<BoardRig>& out, std::string& error) {
  Kiln::App* app = Kiln::App::Current();
  if (app == nullptr) {
    error = "the board needs a running app";
    return false;
  }
  if (settings == nullptr || settings->boardData == nullptr) {
    error = "the board needs settings with a skin";
    return false;
  }
  std::unique_ptr<BoardRig> rig(new BoardRig());
  rig->settings = settings;
  GameController::SetData(settings);
  Kiln::GameObject* root = Kiln::GameObject::Create("Level Controller");
  root->AddComponent<InputController>();
  if (!root->AddComponent<LevelController>()->Init(settings->boardData, nullptr, error)) return false;
  Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher");
  catcher->GetTransform().SetPosition({0.0f, CatcherY, 0.0f});
  auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
  zone->SetSize({CatcherWidth, CatcherHeight});
  zone->SetIsTrigger(true);
  catcher->AddComponent<PlanksCatcherBehavior>();
  // Taps are turned into world points by the camera the tap resolution uses when nothing renders.
  rig->camera.SetViewport(app->Options().width, app->Options().height);
  // A camera already installed is left in place; the destructor likewise removes the camera only
  // if it is this rig's own.
  if (Kiln::Input::WorldToScreen() == nullptr) Kiln::Input::SetWorldToScreen(&rig->camera);
  BoardRig* self = rig.get();
  // The raw pointer stays valid when the unique_ptr is moved to out, since the rig itself does not
  // move. The destructor removes this handler before the rig is gone.
  rig->clearedId = LevelController::StageCleared().Add([self] { ++self->cleared; });
  rig->startSeconds = Kiln::Time::GameTimeDouble();
  // Assigned last, so a failed call leaves out as it was passed in.
  out = std::move(rig);
  return true;
}

BoardRig::~BoardRig() {
  LevelController::StageCleared().Remove(clearedId);
  if (Kiln::Input::WorldToScreen() == &camera) Kiln::Input::SetWorldToScreen(nullptr);
}

bool BoardRig::LoadStage(const StageData& record) {
  stage = record;
  LevelController::PlayStage(stage);
  // The pause is checked before each frame, so no frame runs if physics is already going. After
  // MaxResumeFrames the wait ends, and a stage still paused returns false.
  for (int i = 0; i < MaxResumeFrames && Loader().IsPhysicsPaused(); ++i) Step(1);
  return !Loader().IsPhysicsPaused();
}

void BoardRig::UnloadStage() { Loader().UnloadStage(false); }

void BoardRig::Tap(Kiln::Vector3 world) {
  std::vector<Kiln::ScriptedInputSource::Command> commands;
  std::string error;
  // Only x and y are used, written with six decimals: (1.5, -2) becomes "tapworld 1.500000
  // -2.000000".
  const std::string line = "tapworld " + std::to_string(world.x) + " " + std::to_string(world.y) + "\n";
  // A line that does not parse ends the tap silently, with no frame run.
  if (!Kiln::ScriptedInputSource::TryParse(line, commands, error)) return;
  // Replaces the App's platform input source, so the script of the previous tap does not carry on.
  Kiln::App::Current()->SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
  Step(2);
}

// Frames are not physics steps: the hook runs as many fixed steps as the frame's time covers,
// possibly none.
void BoardRig::Step(int frames) { Kiln::App::Current()->StepFrames(frames); }

// Game time since TryCreate finished, not since the stage was loaded.
double BoardRig::SimulatedSeconds() const { return Kiln::Time::GameTimeDouble() - startSeconds; }

StageLoader& BoardRig::Loader() const { return *LevelController::GetStageLoader(); }

}  // namespace Velmora
