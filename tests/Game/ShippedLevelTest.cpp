#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/BoxCollider2D.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Transform.h"
#include "Framework/Tween.h"
#include "Game/BaseBehavior.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardLayers.h"
#include "Game/BoardAssets.h"
#include "Game/GameController.h"
#include "Game/InputController.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/RaycastController.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

class ShippedLevelTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    camera.SetViewport(540, 960);
    Kiln::Input::SetWorldToScreen(&camera);
    const std::string assets = Kiln::Application::AssetsPath();
    std::string error;
    ASSERT_TRUE(BoardAssets::TryLoadShippedSettings(assets, settings, error)) << error;
    ASSERT_TRUE(BoardAssets::TryLoadLevelsFile(assets + "/game/levels.json", *levels, error)) << error;
    GameController::SetData(settings);
    Kiln::GameObject* root = Kiln::GameObject::Create("Level Controller");
    root->AddComponent<InputController>();
    ASSERT_TRUE(root->AddComponent<LevelController>()->Init(settings->boardData, levels, &error)) << error;
    Kiln::GameObject* catcher = Kiln::GameObject::Create("Planks Catcher");
    catcher->GetTransform().SetPosition({0, -8, 0});
    auto* zone = catcher->AddComponent<Kiln::BoxCollider2D>();
    zone->SetSize({40, 3});
    zone->SetIsTrigger(true);
    catcher->AddComponent<PlanksCatcherBehavior>();
    clearedId = LevelController::StageCleared().Add([this] { ++cleared; });
  }
  void TearDown() override {
    LevelController::StageCleared().Remove(clearedId);
    TestApp::TearDown();
  }

  // A real tap at a world point, through the scripted pointer; the frame after it has run.
  void Tap(Kiln::Vector3 at) {
    std::vector<Kiln::ScriptedInputSource::Command> commands;
    std::string error;
    ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse(
        "tapworld " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n", commands, error))
        << error;
    GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
    StepFrames(2);
  }

  StageLoader* Loader() const { return LevelController::GetStageLoader(); }

  std::shared_ptr<GameData> settings;
  std::shared_ptr<LevelDatabase> levels = std::make_shared<LevelDatabase>();
  Kiln::OrthoCamera camera;
  int cleared = 0;
  int clearedId = 0;
};

// Plays a stage the way a player would, with the game's own rules: it looks for free spots with the move rule
// the taps use, and taps a screw and then a spot. It prefers moves that free planks and take screws out of
// plank holes, and never returns to a board it has already seen; loose planks that do not drop get more
// moves. When it runs out of moves it starts the stage over with another choice among equally good moves.
class Autoplayer {
 public:
  // tap: a real tap at a world point; step: lets frames pass.
  Autoplayer(std::function<void(Kiln::Vector3)> tap, std::function<void(int)> step)
      : tap(std::move(tap)), step(std::move(step)) {}

  // Clears the stage with real taps; returns the moves made in the winning attempt, or -1 when no attempt
  // cleared it.
  int Clear(const StageData& authored, const int& cleared, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      const int before = cleared;
      stage = authored;
      LevelController::PlayStage(stage);
      step(20);
      std::set<std::string> seen;
      std::mt19937 random(static_cast<unsigned>(attempt));
      int moves = 0;
      while (moves < MaxMoves && cleared == before) {
        // Every plank is loose: give them time to drop. One that stays (resting on a screw, say) needs
        // another move, as it would for a player.
        for (int i = 0; i < 300 && cleared == before && AllFlying(); i += 10) step(10);
        if (cleared > before) break;
        seen.insert(Key());
        if (!MakeBestMove(seen, random, attempt > 0)) break;
        ++moves;
      }
      if (cleared > before) return moves;
    }
    return -1;
  }

 private:
  static constexpr int MaxMoves = 40;

  struct Candidate {
    ScrewBehavior* screw;
    BaseHoleBehavior* hole;
    int score;
    unsigned tieBreak;
  };

  static StageLoader& Loader() { return *LevelController::GetStageLoader(); }

  static bool AllFlying() {
    for (PlankBehavior* plank : Loader().Planks()) {
      if (plank->GetGameObject().ActiveSelf() && !plank->IsFlying()) return false;
    }
    return true;
  }

  // Where every screw stands and which planks are still held: enough to tell boards apart.
  static std::string Key() {
    std::string key;
    for (ScrewBehavior* screw : Loader().Screws()) {
      const auto& bh = Loader().BaseHoles();
      int at = -1;
      for (size_t i = 0; i < bh.size(); ++i) {
        const Kiln::Vector3 p = bh[i]->Position(), s = screw->Position();
        if (std::hypot(p.x - s.x, p.y - s.y) < 0.1f) at = static_cast<int>(i);
      }
      key += std::to_string(at) + ",";
    }
    key += "|";
    for (PlankBehavior* plank : Loader().Planks()) key += plank->IsFlying() ? '1' : '0';
    return key;
  }

  static int PlankHolesOf(const std::vector<HoleBehavior*>& holes) {
    int n = 0;
    for (HoleBehavior* h : holes) n += dynamic_cast<PlankHoleBehavior*>(h) != nullptr ? 1 : 0;
    return n;
  }

  // Planks the screw alone holds: they fall when it leaves.
  static int FreedBy(const ScrewBehavior& screw) {
    int freed = 0;
    for (HoleBehavior* h : screw.ConnectedHoles()) {
      auto* plankHole = dynamic_cast<PlankHoleBehavior*>(h);
      if (plankHole != nullptr && plankHole->Plank()->OccupiedHoleCount() == 1) ++freed;
    }
    return freed;
  }

  bool MakeBestMove(std::set<std::string>& seen, std::mt19937& random, bool shuffle) {
    std::vector<Candidate> candidates;
    for (BaseHoleBehavior* hole : Loader().BaseHoles()) {
      if (hole->IsActive()) continue;
      const Kiln::Vector3 h = hole->Position();
      const std::vector<IClickableObject*> around =
          RaycastController::HasOverlapCircle2D({h.x, h.y}, hole->PhysicsRadius(), BoardLayers::ClickQueryMask);
      std::vector<HoleBehavior*> newHoles;
      if (around.empty() || dynamic_cast<HoleBehavior*>(around.front()) == nullptr) continue;
      if (!LevelController::TryGetMoveHoles(around, newHoles)) continue;
      for (ScrewBehavior* screw : Loader().Screws()) {
        if (!screw->GetGameObject().ActiveSelf()) continue;
        const int score = 100 * FreedBy(*screw) + 10 * (PlankHolesOf(screw->ConnectedHoles()) - PlankHolesOf(newHoles));
        candidates.push_back({screw, hole, score, shuffle ? static_cast<unsigned>(random()) : 0u});
      }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      return a.score != b.score ? a.score > b.score : a.tieBreak < b.tieBreak;
    });
    for (const Candidate& c : candidates) {
      if (!Move(*c.screw, *c.hole)) continue;
      if (seen.count(Key()) == 0) return true;
    }
    return false;
  }

  // Taps the screw, then the hole; true when the screw went in. A refused spot leaves the screw deselected.
  bool Move(ScrewBehavior& screw, BaseHoleBehavior& hole) {
    tap(screw.Position());
    if (ScrewBehavior::SelectedScrew() != &screw) return false;
    tap(hole.Position());
    if (!hole.IsActive()) {
      tap(screw.Position());
      return false;
    }
    // The glide, then a moment for freed planks to swing or drop.
    step(40);
    return true;
  }

  std::function<void(Kiln::Vector3)> tap;
  std::function<void(int)> step;
  StageData stage;
};

TEST_F(ShippedLevelTest, TheFirstLevelIsClearedByMovingItsScrewToTheUpperHole) {
  StageData first = levels->GetLevel(0)->stages[0];
  LevelController::PlayStage(first);
  StageLoader* loader = Loader();
  const Kiln::Vector3 upper = loader->BaseHoles()[0]->Position();
  const Kiln::Vector3 lower = loader->BaseHoles()[1]->Position();
  // The tutorial's shape: one screw, in the second hole, below the first.
  ASSERT_EQ(loader->Screws().size(), 1u);
  ASSERT_TRUE(loader->BaseHoles()[1]->IsActive());
  ASSERT_GT(upper.y, lower.y);
  StepFrames(20);
  Tap(lower);
  ASSERT_EQ(ScrewBehavior::SelectedScrew(), loader->Screws()[0]);
  Tap(upper);
  EXPECT_TRUE(loader->BaseHoles()[0]->IsActive());
  EXPECT_FALSE(loader->BaseHoles()[1]->IsActive());
  for (int i = 0; i < 300 && cleared == 0; ++i) StepFrames(1);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(LevelController::DestroyedPlanksCounter(), loader->AmountOfPlanks());
}

TEST_F(ShippedLevelTest, EveryShippedStageIsClearedByRealTaps) {
  ASSERT_GE(levels->AmountOfLevels(), 1);
  Autoplayer player(
      [this](Kiln::Vector3 at) { Tap(at); }, [this](int frames) { StepFrames(frames); });
  for (int level = 0; level < levels->AmountOfLevels(); ++level) {
    const LevelData& data = *levels->GetLevel(level);
    for (size_t s = 0; s < data.stages.size(); ++s) {
      SCOPED_TRACE("level " + std::to_string(level + 1) + ", stage " + std::to_string(s + 1));
      const int moves = player.Clear(data.stages[s], cleared, 6);
      EXPECT_GE(moves, 0) << "no sequence of moves cleared the stage";
      EXPECT_EQ(LevelController::DestroyedPlanksCounter(), Loader()->AmountOfPlanks());
    }
  }
}


}  // namespace
}  // namespace Velmora
