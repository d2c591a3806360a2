/*
 * Plays the game headless from a test: it owns an AppRuntime, feeds it scripted input and steps
 * frames until the effect shows. The gesture methods append commands to the app's one scripted
 * source and then step frames so that they play. Longer waits go through StepUntil with a frame
 * limit, so a stuck game gives false rather than a hang. PlayLevel repeats PlayStage, which
 * captures the board, asks LevelSolver for a plan and taps out its first move. Level, page and
 * save state are reached through static accessors, so two drivers should not live at once.
 */
#include "GameDriver.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "App/GameScene.h"
#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Framework/LoadingScreen.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/Graphic.h"
#include "Engine/Transform.h"
#include "Framework/UI/RectTransform.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/LevelSolver.h"
#include "Game/PlankBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Game/TutorialController.h"
#include "Framework/UI/UIController.h"
#include "UI/Screens/UIMainMenu.h"
#include "UI/Screens/UIPause.h"
#include "velmora-tool/VelmoraTool.h"
#include "Save/SaveController.h"
#include "UI/Tutorials/TutorialBaseSave.h"

namespace Velmora {

namespace {

using Command = Kiln::ScriptedInputSource::Command;

// Gives null for a screw with no BaseHoleBehavior among its connected holes. PlayStage relies on
// that to find the screw for a move whose from index is negative.
BaseHoleBehavior* BoardHoleOf(const ScrewBehavior& screw) {
  for (HoleBehavior* h : screw.ConnectedHoles()) {
    if (auto* base = dynamic_cast<BaseHoleBehavior*>(h)) return base;
  }
  return nullptr;
}

// Planks that are inactive or being disabled do not count, so one on its way out cannot hold up
// the next move. Speed is the vector's length: a velocity of (0.04, 0.04) is about 0.057 and not
// calm, though each part is below 0.05.
bool BoardCalm(const StageLoader& loader) {
  for (PlankBehavior* plank : loader.Planks()) {
    if (!plank->GetGameObject().ActiveInHierarchy() || plank->IsBeingDisabled()) continue;
    const Kiln::Vector2 v = plank->Body()->Velocity();
    if (std::hypot(v.x, v.y) > 0.05f || std::fabs(plank->Body()->AngularVelocity()) > 4.0f) return false;
  }
  return true;
}

}  // namespace

GameDriver::GameDriver(const std::string& dataDir, int width, int height, const std::string& sdkProfile, Lessons lessons) {
  RuntimeOptions options;
  options.sdkProfile = sdkProfile;
  options.headless = true;
  options.width = width;
  options.height = height;
  options.dataDir = dataDir;
  shotDir = (std::filesystem::path(dataDir) / "shots").string();
  std::filesystem::create_directories(shotDir);
  runtime = std::make_unique<AppRuntime>(options);
  if (lessons == Lessons::Seen) {
    // Added before GameScene::Start so that it is in place if the save loads during startup. The
    // lambda captures nothing, so it holds no pointer to this driver.
    SaveController::OnSaveLoaded.Add([] {
      using Brindle::TutorialID;
      for (TutorialID id : {TutorialID::FirstLevel, TutorialID::PURemovePlank, TutorialID::PUExtraHole,
                            TutorialID::PURemoveScrew, TutorialID::PUTimer}) {
        auto record = SaveController::GetSaveObject<Brindle::TutorialBaseSave>(Brindle::ITutorial::SaveName(id));
        if (record != nullptr) record->isFinished = true;
      }
    });
  }
  GameScene::Register();
  GameScene::Start(*runtime);
  // The controller must exist and the loading screen be gone before a test sends input; 600 frames
  // is the limit for this wait.
  StepUntil([] { return GameController::Instance() != nullptr && !Brindle::LoadingScreen::IsShown(); }, 600);
}

GameDriver::~GameDriver() {
  // What a quitting process does: the app goes (its quit notifications run), then every service.
  runtime.reset();
  GameScene::UnloadServices();
}

void GameDriver::Step(int frames) {
  for (int i = 0; i < frames; ++i) runtime->GetApp().Step();
}

// The platform source must be a ScriptedInputSource, since a failed cast would give null and it is
// dereferenced here. The constructor asks for a headless runtime.
Kiln::ScriptedInputSource& GameDriver::Script() {
  return *dynamic_cast<Kiln::ScriptedInputSource*>(runtime->GetApp().PlatformSource());
}

void GameDriver::TapScreen(Kiln::Vector2 point) {
  Command tap;
  tap.kind = Command::Kind::Tap;
  tap.position = {point.x, point.y, 0.0f};
  Script().Append({tap});
  Step(2);
}

void GameDriver::Back() {
  Command back;
  back.kind = Command::Kind::Back;
  Script().Append({back});
  Step(2);
}

void GameDriver::TapWorld(Kiln::Vector3 world) {
  Command tap;
  tap.kind = Command::Kind::TapWorld;
  tap.position = world;
  Script().Append({tap});
  Step(2);
}

// Spreads the move evenly, with a wait before each point so the game sees the path and not one
// jump. With frames = 4 the points lie at 0.25, 0.5, 0.75 and 1 of the way; five waits are queued
// and seven frames stepped. Zero or negative frames become 1, which also keeps the division valid.
void GameDriver::Drag(Kiln::Vector2 from, Kiln::Vector2 to, int frames) {
  frames = std::max(1, frames);
  std::vector<Command> commands;
  Command press;
  press.kind = Command::Kind::Press;
  press.position = {from.x, from.y, 0.0f};
  commands.push_back(press);
  for (int i = 1; i <= frames; ++i) {
    Command wait;
    wait.kind = Command::Kind::Wait;
    wait.amount = 1;
    commands.push_back(wait);
    const float t = static_cast<float>(i) / static_cast<float>(frames);
    Command move;
    move.kind = Command::Kind::Move;
    move.position = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0.0f};
    commands.push_back(move);
  }
  // One more wait at the end point keeps the last move and the release apart.
  Command wait;
  wait.kind = Command::Kind::Wait;
  wait.amount = 1;
  commands.push_back(wait);
  Command release;
  release.kind = Command::Kind::Release;
  release.position = {to.x, to.y, 0.0f};
  commands.push_back(release);
  Script().Append(commands);
  Step(frames + 3);
}

// Casts at the button's centre and climbs from the graphic hit to its parents, so a label or icon
// inside the button counts as the button. A page or popup covering the centre makes this false.
bool GameDriver::Reachable(Brindle::Button* button) {
  if (button == nullptr) return false;
  const Kiln::RectF r = button->GetComponent<Brindle::RectTransform>()->ScreenRect();
  Brindle::Graphic* hit = Brindle::EventSystem::Raycast({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
  for (Kiln::Transform* t = hit != nullptr ? &hit->GetTransform() : nullptr; t != nullptr; t = t->Parent()) {
    if (t == &button->GetTransform()) return true;
  }
  return false;
}

// True means the tap was sent, not that the button reacted: clickability is checked here, but not
// whether something covers it. TapWhenReachable adds that check.
bool GameDriver::Tap(Brindle::Button* button) {
  if (button == nullptr || !button->IsClickable()) return false;
  const Kiln::RectF r = button->GetComponent<Brindle::RectTransform>()->ScreenRect();
  TapScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
  return true;
}

bool GameDriver::TapWhenReachable(Brindle::Button* button, int maxFrames) {
  if (!StepUntil([button] { return Reachable(button); }, maxFrames)) return false;
  return Tap(button);
}

// A point near the left edge at mid height, away from a centred label, for reading the button's
// own colour. The inset is 6% of the width but at least 6: 12 for a width of 200, 6 for a width of
// 50.
Kiln::Vector2 GameDriver::FacePoint(Brindle::Button* button) {
  const Kiln::RectF r = button->GetComponent<Brindle::RectTransform>()->ScreenRect();
  return {r.x + std::max(6.0f, r.w * 0.06f), r.y + r.h * 0.5f};
}

// The running number keeps two shots with the same name in separate files. The path is returned
// without checking that the file was written.
std::string GameDriver::Screenshot(const std::string& name) {
  const std::string path = (std::filesystem::path(shotDir) / (std::to_string(++shots) + "-" + name + ".png")).string();
  Command shot;
  shot.kind = Command::Kind::Screenshot;
  shot.path = path;
  Script().Append({shot});
  Step(2);
  return path;
}

// Error text is appended to the dump, so a failed read shows up in the returned string.
std::string GameDriver::SaveDump(const std::string& dataDir) {
  std::istringstream in;
  std::ostringstream out, err;
  RunVelmoraTool({"save", "dump", (std::filesystem::path(dataDir) / "save").string()}, in, out, err);
  return out.str() + err.str();
}

// Compares red, green and blue separately and ignores alpha; a difference equal to the tolerance
// is already too far.
bool GameDriver::Near(Kiln::Color a, Kiln::Color b, float tolerance) {
  return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
}

// Rectangles that only share an edge do not intersect: one spanning x 0 to 10 and another starting
// at x 10 give false.
bool GameDriver::Intersects(const Kiln::RectF& a, const Kiln::RectF& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Returns the rest of the container's line from its opening brace, or an empty string if the name
// is not found. For " coins {5}" the match is at 0 and the text starts at 0 + 5 + 2 = 7, the
// brace. The leading space stops a match on the tail of a longer name.
std::string GameDriver::SaveContainer(const std::string& dataDir, const std::string& name) {
  const std::string dump = SaveDump(dataDir);
  const size_t at = dump.find(" " + name + " {");
  if (at == std::string::npos) return "";
  const size_t end = dump.find('\n', at);
  return dump.substr(at + name.size() + 2, end - at - name.size() - 2);
}

// A file that cannot be loaded or converted, or a point outside the image, gives transparent
// black. Test alpha to tell that from an opaque black pixel.
Kiln::Color GameDriver::PixelAt(const std::string& png, int x, int y) {
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (loaded == nullptr) return Kiln::Color{0, 0, 0, 0};
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return Kiln::Color{0, 0, 0, 0};
  Kiln::Color color{0, 0, 0, 0};
  if (x >= 0 && y >= 0 && x < rgba->w && y < rgba->h) {
    // RGBA32 puts the bytes in red, green, blue, alpha order on either endianness. Rows are
    // stepped by pitch, which may be larger than width times 4.
    const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    color = Kiln::Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }
  SDL_FreeSurface(rgba);
  return color;
}

// Goes from the running level through the pause page and its confirmation popup to the main menu.
// Each stage must appear before the next tap, and the first one that does not ends the attempt
// with false.
bool GameDriver::QuitLevel() {
  Back();
  auto* pause = Brindle::UIController::GetPage<UIPause>();
  if (!StepUntil([&] { return Brindle::UIController::IsDisplayed(pause); }, 60)) return false;
  Step(30);  // the page has slid in
  if (!TapWhenReachable(pause->quitButton.Get()) || !pause->levelQuitPopUp->IsOpened()) return false;
  Step(30);
  if (!TapWhenReachable(pause->levelQuitPopUp->confirmButton.Get())) return false;
  return StepUntil([] { return Brindle::UIController::IsDisplayed<UIMainMenu>() && !GameController::IsGameActive(); }, 240);
}

bool GameDriver::PlayStage() {
  StageLoader* loader = LevelController::GetStageLoader();
  if (loader == nullptr) return false;
  const LevelData* level = LevelController::Level();
  const int stage = LevelController::StageId();
  // Compares with the level and stage noted on entry. The game becoming inactive for whatever
  // reason also counts, so true from PlayStage does not by itself mean a win.
  auto cleared = [&] {
    return LevelController::Level() != level || LevelController::StageId() != stage || !GameController::IsGameActive();
  };
  StepUntil([&] { return !loader->IsPhysicsPaused() && loader->StageLoaded(); }, 120);
  for (int round = 0; round < 40 && !cleared(); ++round) {
    int calm = 0;
    // A stage just built has planks swinging on one screw: the plan does not need them at rest.
    if (round > 0) StepUntil([&] { calm = BoardCalm(*loader) ? calm + 1 : 0; return calm >= 4 || cleared(); }, 90);
    if (cleared()) break;
    BoardSnapshot board;
    std::string error;
    if (!BoardSnapshot::TryCapture(*loader, round > 0, board, error)) return false;
    // Solved afresh each round and only the first move is used, since pulling a screw lets planks
    // move and can make the rest of the plan stale.
    const StagePlan plan = LevelSolver::Solve(board);
    if (!plan.solved || plan.moves.empty()) {
      // Loose planks on their way down: give them time.
      Step(30);
      continue;
    }
    const SolverMove& move = plan.moves.front();
    BaseHoleBehavior* from = move.from >= 0 ? loader->BaseHoles()[static_cast<size_t>(move.from)] : nullptr;
    ScrewBehavior* screw = nullptr;
    for (ScrewBehavior* s : loader->Screws()) {
      // When from is null this matches an active screw that has no board hole. There is no early
      // exit, so the last match is taken.
      if (s->GetGameObject().ActiveInHierarchy() && BoardHoleOf(*s) == from) screw = s;
    }
    if (screw == nullptr) {
      Step(30);
      continue;
    }
    // A move takes two taps in this order: the screw to pick it up, then the hole to put it in.
    TapWorld(screw->Position());
    TapWorld(loader->BaseHoles()[static_cast<size_t>(move.to)]->Position());
    Step(30);
  }
  // The last move may still have planks falling when the rounds end, so the stage gets up to 600
  // more frames to clear.
  return StepUntil(cleared, 600);
}

// Returns true once the game is no longer active, whether won or lost. The limit of 20 stages
// keeps a level that does not finish from looping forever.
bool GameDriver::PlayLevel() {
  for (int stages = 0; stages < 20 && GameController::IsGameActive(); ++stages) {
    if (!PlayStage()) return false;
    // The transition swaps the stage behind its fade; the next one is built a frame later.
    StepUntil([] {
      StageLoader* loader = LevelController::GetStageLoader();
      return !GameController::IsGameActive() || (loader != nullptr && loader->StageLoaded() && !loader->IsPhysicsPaused());
    }, 240);
  }
  return !GameController::IsGameActive();
}

}  // namespace Velmora
