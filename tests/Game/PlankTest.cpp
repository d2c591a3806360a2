#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BoardFixture.h"
#include "Engine/Physics/Rigidbody2D.h"
#include "Engine/Transform.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardFeedback.h"
#include "Game/GameRandom.h"
#include "Game/LevelController.h"
#include "Game/PlankBehavior.h"
#include "Game/PlankHoleBehavior.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageLoader.h"
#include "Game/PolygonColliderScaler.h"
#include "Engine/Physics/PolygonCollider2D.h"

namespace Velmora {
namespace {

class PlankTest : public BoardFixture {
 protected:
  // A horizontal bar held at x = -1, 0 and 1 (the first `screws` of them carry a screw).
  void PlayBar(int screws) {
    StageData s;
    for (int i = 0; i < 3; ++i) s.holePositions.push_back(Hole(static_cast<float>(i - 1), 0, i < screws));
    s.planksData = {Plank(0, 0, 0, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}})};
    Play(s);
  }
  // Moves screw i to a free board hole far away, releasing its spot on the bar.
  void Release(int i) {
    ScrewAt(i)->ChangeHoles({HoleAt(3 + i)});
  }
  void AddFarHoles(StageData& s) {
    for (int i = 0; i < 3; ++i) s.holePositions.push_back(Hole(2.5f, -3.0f + static_cast<float>(i), false));
  }
  // The first seed from 1 up whose first coin flip is `heads`.
  static uint64_t SeedWithFirstFlip(bool heads) {
    for (uint64_t seed = 1;; ++seed) {
      GameRandom::Seed(seed);
      if (GameRandom::CoinFlip() == heads) return seed;
    }
  }
  // Hangs the bar from one screw under seed and returns the push it gets on the next frame.
  float SwingTorqueUnderSeed(uint64_t seed) {
    StageData s;
    for (int i = 0; i < 3; ++i) s.holePositions.push_back(Hole(static_cast<float>(i - 1), 0, true));
    AddFarHoles(s);
    s.planksData = {Plank(0, 0, 0, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}})};
    Play(s);
    GameRandom::Seed(seed);
    Release(0);
    Release(1);
    StepFrames(1);
    return PlankAt(0)->Body()->AccumulatedTorque();
  }
};

// The swing's direction is the game random source's first draw after the seed, in both directions, so a run
// with a seed repeats.
TEST_F(PlankTest, TheSwingDirectionIsDrawnFromTheSeededGameRandom) {
  EXPECT_EQ(SwingTorqueUnderSeed(SeedWithFirstFlip(true)), PlankBehavior::SwingTorque);
}
TEST_F(PlankTest, TheSwingDirectionIsDrawnFromTheSeededGameRandomTheOtherWayToo) {
  EXPECT_EQ(SwingTorqueUnderSeed(SeedWithFirstFlip(false)), -PlankBehavior::SwingTorque);
}

TEST_F(PlankTest, BodyTypeAndSwingFollowTheScrewsThatAreLeft) {
  StageData s;
  for (int i = 0; i < 3; ++i) s.holePositions.push_back(Hole(static_cast<float>(i - 1), 0, true));
  AddFarHoles(s);
  s.planksData = {Plank(0, 0, 0, {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}})};
  Play(s);
  Kiln::Rigidbody2D* body = PlankAt(0)->Body();

  Release(0);  // two left: held fast, no swing
  EXPECT_EQ(body->BodyType(), Kiln::RigidbodyType2D::Kinematic);
  StepFrames(1);
  EXPECT_EQ(body->AccumulatedTorque(), 0.0f);

  Release(1);  // one left: it hangs, and a push starts the swing on the next frame
  EXPECT_EQ(body->BodyType(), Kiln::RigidbodyType2D::Dynamic);
  EXPECT_EQ(body->AccumulatedTorque(), 0.0f);
  StepFrames(1);
  EXPECT_EQ(std::fabs(body->AccumulatedTorque()), PlankBehavior::SwingTorque);
  StepFrames(30);
  // It turns about its last screw: the held hole stays where the screw is.
  const Kiln::Vector3 pin = PlankAt(0)->Holes()[2]->Position();
  EXPECT_NEAR(pin.x, 1.0f, 0.05f);
  EXPECT_NEAR(pin.y, 0.0f, 0.05f);
  EXPECT_LT(PlankAt(0)->Position().y, -0.2f);

  Release(2);  // none left: it falls freely, without a push
  StepFrames(1);
  EXPECT_EQ(body->AccumulatedTorque(), 0.0f);
  EXPECT_TRUE(PlankAt(0)->IsFlying());
}

TEST_F(PlankTest, AHangingPlankTurnsAboutItsPinUntilTheHoleMeetsTheArrivingScrew) {
  StageData s;
  s.holePositions = {Hole(0, 0, true)};
  s.planksData = {Plank(0, 1, 0, {{-1, 0, 0}, {1, 0, 0}})};
  Play(s, false);
  PlankBehavior* plank = PlankAt(0);
  PlankHoleBehavior* hole = plank->Holes()[1];
  struct Case {
    const char* name;
    Kiln::Vector3 desired;
    bool turns;
  };
  // The free hole is at (2, 0); the pin at (0, 0).
  const Case cases[] = {{"0.3 off", {2.0f * std::cos(0.15f), 2.0f * std::sin(0.15f), 0}, true},
                        {"within 0.05", {2.0f, 0.04f, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plank->GetTransform().SetPosition({1, 0, plank->Position().z});
    plank->GetTransform().SetLocalEulerAngles({0, 0, 0});
    plank->OnHoleAboutToBeSnapped(*hole, c.desired);
    const Kiln::Vector3 p = hole->Position();
    const float error = std::hypot(p.x - c.desired.x, p.y - c.desired.y);
    if (c.turns) {
      // Steps of 0.02 degrees on a 2-unit arm move the hole by under 0.001.
      EXPECT_LT(error, 0.002f);
      EXPECT_NEAR(plank->GetTransform().LocalEulerAngles().z, 0.15f * 180.0f / 3.14159265f, 0.05f);
      // The pin stays put.
      EXPECT_TRUE(ApproximatelyEqual(plank->Holes()[0]->Position(), {0, 0, hole->Position().z}, 1e-3f));
    } else {
      EXPECT_EQ(plank->GetTransform().LocalEulerAngles().z, 0.0f);
    }
  }
  // With two holes held it does not turn at all.
  hole->SetIsActive(true);
  plank->OnHoleAboutToBeSnapped(*hole, cases[0].desired);
  EXPECT_EQ(plank->GetTransform().LocalEulerAngles().z, 0.0f);
}

TEST_F(PlankTest, TheCatchZoneCountsAFallingPlankOnceAndNeverOneStillHeld) {
  // The catch zone of the fixture lies at y = -12; a long vertical bar hanging from y = -9.5 reaches into it.
  StageData s;
  s.holePositions = {Hole(0, -9.5f, true), Hole(3, 3)};
  s.planksData = {Plank(0, 0, -11, {{1.5f, 0, 0}}, PlankType::Normal_size_3, 90, {1, 1, 1})};
  s.planksData.push_back(Plank(1, -2, -9, {}));  // a loose plank just above the zone
  int cleared = 0;
  LevelController::StageCleared().Add([&] { ++cleared; });
  Play(s);
  StepFrames(40);
  PlankBehavior* held = PlankAt(0);
  EXPECT_FALSE(held->IsBeingDisabled());
  EXPECT_EQ(LevelController::DestroyedPlanksCounter(), 1);  // the loose plank fell and was caught
  // Released inside the zone, it is caught as it leaves it.
  ScrewAt(0)->ChangeHoles({HoleAt(1)});
  for (int i = 0; i < 120 && !held->IsBeingDisabled(); ++i) StepFrames(1);
  EXPECT_TRUE(held->IsBeingDisabled());
  EXPECT_EQ(LevelController::DestroyedPlanksCounter(), 2);
  EXPECT_EQ(cleared, 1);
  StepFrames(30);
  EXPECT_EQ(LevelController::DestroyedPlanksCounter(), 2);
  EXPECT_FALSE(held->GetGameObject().ActiveSelf());
  EXPECT_EQ(BoardFeedback::ParticleCount(), 2);
  EXPECT_EQ(BoardFeedback::SoundCount(BoardSound::PlankComplete), 2);
}

TEST_F(PlankTest, DiscardWithoutParticleLeavesAnEmptyPlankAtTheOrigin) {
  StageData s;
  s.holePositions = {Hole(1, 1, true)};
  s.planksData = {Plank(0, 1, 1, {{0, 0, 0}})};
  Play(s);
  PlankBehavior* plank = PlankAt(0);
  plank->DestroyPlank();
  EXPECT_EQ(LevelController::DestroyedPlanksCounter(), 1);
  EXPECT_EQ(BoardFeedback::ParticleCount(), 0);
  EXPECT_FALSE(plank->GetGameObject().ActiveSelf());
  EXPECT_TRUE(plank->Holes().empty());
  EXPECT_FALSE(plank->Data().has_value());
  EXPECT_EQ(plank->Position(), (Kiln::Vector3{0, 0, 0}));
}

}  // namespace
}  // namespace Velmora

namespace Velmora {
namespace {

TEST_F(PlankTest, PolygonScalerWritesSavedPiecesBackScaled) {
  Kiln::GameObject* object = Kiln::GameObject::Create("Outline");
  auto* collider = object->AddComponent<Kiln::PolygonCollider2D>();
  collider->SetPieces({{{0, 0}, {1, 0}, {1, 1}}});
  auto* scaler = object->AddComponent<PolygonColliderScaler>();
  scaler->SaveState();
  scaler->SetScaleFactor(2.0f);
  EXPECT_EQ(collider->Pieces()[0][2], (Kiln::Vector2{2, 2}));
  // Scaling works from the saved state, not from the last result.
  scaler->SetScaleFactor(3.0f);
  EXPECT_EQ(collider->Pieces()[0][1], (Kiln::Vector2{3, 0}));
  scaler->SaveState();
  EXPECT_EQ(scaler->ScaleFactor(), 1.0f);
  EXPECT_EQ(scaler->Paths()[0][1], (Kiln::Vector2{3, 0}));
}

}  // namespace
}  // namespace Velmora

namespace Velmora {
namespace {

class RecordingEffects final : public IBoardEffects {
 public:
  void PlaySound(BoardSound) override {}
  void PlayParticle(const char* particleName, Kiln::Vector3 at, const Kiln::Quaternion& turn) override {
    name = particleName;
    position = at;
    rotation = turn;
  }
  std::string name;
  Kiln::Vector3 position;
  Kiln::Quaternion rotation;
};

TEST_F(PlankTest, CaughtPlanksBurstIntoConfettiTurnedUpTowardsTheBoard) {
  RecordingEffects effects;
  BoardFeedback::SetEffects(&effects);
  StageData s;
  s.holePositions = {Hole(0, 0)};
  s.planksData = {Plank(0, 3, -4, {})};
  Play(s, false);
  PlankBehavior* plank = PlankAt(0);
  plank->Disable();
  StepFrames(10);
  EXPECT_TRUE(plank->GetGameObject().ActiveSelf());  // still on its way out
  StepFrames(12);
  EXPECT_FALSE(plank->GetGameObject().ActiveSelf());
  EXPECT_EQ(effects.name, "Confetti");
  // The burst's up axis points from the plank (at depth 0) to (0, 10, 0).
  const Kiln::Vector3 up = effects.rotation.Rotate({0, 1, 0});
  const Kiln::Vector3 to = Kiln::Vector3{0, 10, 0} - Kiln::Vector3{effects.position.x, effects.position.y, 0};
  EXPECT_NEAR(up.x, to.x / to.Length(), 1e-4f);
  EXPECT_NEAR(up.y, to.y / to.Length(), 1e-4f);
  BoardFeedback::SetEffects(nullptr);
}

}  // namespace
}  // namespace Velmora
