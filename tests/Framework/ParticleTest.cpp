/*
 * Follows particle bursts and floating texts from being spawned by name or text, through playing,
 * to their return to a pool and reuse. Both controllers are set up as components on one object and
 * then used through static calls. Some tests check the state of the returned object over time;
 * others register a motionless effect, step frames with a RenderSystem alive and count pixels in
 * the captured picture. Objects are pooled, so reuse must also wipe the direction, emission shape
 * and fade left from the previous run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Engine/GameObject.h"
#include "Engine/Render/OrthoCamera.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/TextRenderer.h"
#include "Engine/Transform.h"
#include "Framework/FloatingTextBehavior.h"
#include "Framework/FloatingTextController.h"
#include "Framework/ParticleBurst.h"
#include "Framework/ParticleEffect.h"
#include "Framework/ParticlesController.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

class ParticleTest : public Kiln::Testing::TestApp {
 protected:
  // Both controllers need Init before the static calls in the tests have something to work with.
  void SetUp() override {
    TestApp::SetUp();
    Kiln::GameObject* root = Kiln::GameObject::Create("Effects");
    root->AddComponent<ParticlesController>()->Init();
    root->AddComponent<FloatingTextController>()->Init();
  }
};

TEST_F(ParticleTest, BurstPlaysTurnedFinishesAndReturnsToItsPool) {
  // The game turns confetti from a plank towards a point above the board.
  const Kiln::Vector3 at{2.0f, -1.0f, 0.0f};
  // The direction is target minus position: from (2, -1) to (0, 10) gives (-2, 11). It is not of
  // unit length.
  ParticleBurst* burst = ParticlesController::PlayParticle("Confetti", at, {0.0f - at.x, 10.0f - at.y, 0.0f});
  ASSERT_NE(burst, nullptr);
  StepFrames(1);
  EXPECT_EQ(burst->AliveCount(), 40u);
  // The length is sqrt(4 + 121), about 11.18, so the burst's up direction should come out
  // normalised as roughly (-0.179, 0.984).
  const float len = std::sqrt(2.0f * 2.0f + 11.0f * 11.0f);
  EXPECT_NEAR(burst->UpDirection().x, -2.0f / len, 1e-5f);
  EXPECT_NEAR(burst->UpDirection().y, 11.0f / len, 1e-5f);
  EXPECT_EQ(ParticlesController::PlayingCount(), 1u);

  StepSeconds(2.0);
  EXPECT_FALSE(burst->IsPlaying());
  EXPECT_FALSE(burst->GetGameObject().ActiveSelf()) << "a finished burst goes back to the pool";
  EXPECT_EQ(ParticlesController::PlayingCount(), 0u);

  // Leaves out the direction on purpose: the reused burst still had the turned one from its first
  // run.
  ParticleBurst* again = ParticlesController::PlayParticle("Confetti", at);
  EXPECT_EQ(again, burst) << "the pooled burst is reused";
  EXPECT_EQ(again->UpDirection().y, 1.0f) << "a zero direction means world up, not the old direction";
  // The single burst is playing again at this point, so the count covers bursts in use as well as
  // idle ones.
  EXPECT_EQ(ParticlesController::PooledCount(), 1u);

  // An unknown name yields null and an error in the log that contains the name.
  EXPECT_EQ(ParticlesController::PlayParticle("No Such Effect"), nullptr);
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Error, "No Such Effect"));
}

TEST_F(ParticleTest, DelayedBurstWaitsAndStopEndsAtOnce) {
  // The number here is a delay in seconds. The first check comes at 0.3, before it has passed, and
  // the second at 0.6, after it.
  ParticleBurst* burst = ParticlesController::PlayParticle(ParticlesController::TutorialCompleteName, 0.5f);
  ASSERT_NE(burst, nullptr);
  StepSeconds(0.3);
  EXPECT_TRUE(burst->IsPlaying());
  EXPECT_EQ(burst->AliveCount(), 0u) << "nothing is emitted during the delay";
  StepSeconds(0.3);
  EXPECT_GT(burst->AliveCount(), 0u);
  int finished = 0;
  burst->onFinished = [&] { ++finished; };
  // Ends the burst while particles are still alive. The callback and the deactivation happen
  // inside the call, as no frame is stepped before the checks.
  burst->Stop();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(burst->GetGameObject().ActiveSelf());
}

TEST_F(ParticleTest, ParticlesAreDrawnWhereTheBurstPlays) {
  Kiln::RenderSystem render(GetApp());
  render.SetClearColor(Kiln::Color{0, 0, 0, 1});
  ParticleEffect still;
  still.name = "Still";
  still.count = 5;
  // Without speed, gravity or emit radius, and with equal start and end sizes, the five particles
  // stay on one spot at one size, so the place to look for them is known exactly.
  still.minSpeed = still.maxSpeed = 0.0f;
  still.gravity = 0.0f;
  still.emitRadius = 0.0f;
  still.startSize = still.endSize = 1.0f;
  still.shape = ParticleEffect::Shape::Circle;
  still.colors = {Kiln::Color{1, 0, 1, 1}};
  // Playing looks an effect up by its name, so it has to be registered first.
  ParticlesController::RegisterParticle(still);
  ParticlesController::PlayParticle("Still", {2.0f, 2.0f, 0.0f});
  StepFrames(2);
  Kiln::Vector2 c = render.Camera().WorldToScreen({2.0f, 2.0f, 0.0f});
  Kiln::FrameImage image = render.GetRenderer()->Capture();
  const Kiln::Color magenta{1, 0, 1, 1};
  // The window holds 20 x 20 = 400 pixels, so more than 300 means the particle covers most of it.
  // The far corner must stay empty.
  EXPECT_GT(image.CountPixels({c.x - 10, c.y - 10, 20, 20}, magenta), 300);
  EXPECT_EQ(image.CountPixels({0, 0, 100, 100}, magenta), 0);
}

// The destroy-plank burst takes the plank's outline, turn and colour: here a long bar stood upright.
TEST_F(ParticleTest, BurstEmittedOverATurnedShapeFillsThatShapeInItsColour) {
  Kiln::RenderSystem render(GetApp());
  render.SetClearColor(Kiln::Color{0, 0, 0, 1});
  ParticleEffect still;
  still.name = "Still Splinters";
  // Many small particles instead of a few large ones, so that together they fill the shape closely
  // enough for the spot checks below.
  still.count = 300;
  still.minSpeed = still.maxSpeed = 0.0f;
  still.gravity = 0.0f;
  still.startSize = still.endSize = 0.2f;
  still.shape = ParticleEffect::Shape::Circle;
  still.colors = {Kiln::Color{1, 0, 1, 1}};
  ParticlesController::RegisterParticle(still);
  ParticleBurst* burst = ParticlesController::PlayParticle("Still Splinters", {0.0f, 0.0f, 0.0f});
  ASSERT_NE(burst, nullptr);
  // A 6 x 0.3 bar, scaled to half its length and turned a quarter: 3 units tall, upright.
  burst->SetEmissionShape(Kiln::ShapeGeometry::Box({6.0f, 0.3f}), {0.5f, 1.0f}, 90.0f);
  const Kiln::Color green{0, 1, 0, 1};
  burst->SetStartColor(green);
  StepFrames(2);
  const Kiln::FrameImage image = render.GetRenderer()->Capture();
  // Counts a colour in a 24 x 24 pixel window around a world point. The points at y 1.2 and -1.2
  // lie inside the bar, x 1.2 only inside an unturned one, and y 2.2 only inside an unscaled one,
  // which would reach to 3.
  auto pixelsAround = [&](Kiln::Vector3 world, const Kiln::Color& color) {
    const Kiln::Vector2 c = render.Camera().WorldToScreen(world);
    return image.CountPixels({c.x - 12, c.y - 12, 24, 24}, color);
  };
  EXPECT_GT(pixelsAround({0.0f, 1.2f, 0.0f}, green), 50) << "near the top end";
  EXPECT_GT(pixelsAround({0.0f, -1.2f, 0.0f}, green), 50) << "near the bottom end";
  EXPECT_EQ(pixelsAround({1.2f, 0.0f, 0.0f}, green), 0) << "not where the unturned bar would lie";
  EXPECT_EQ(pixelsAround({0.0f, 2.2f, 0.0f}, green), 0) << "not past the scaled length";
  EXPECT_EQ(image.CountPixels({0, 0, static_cast<float>(image.width), static_cast<float>(image.height)}, still.colors[0]), 0)
      << "the start colour replaces the effect's own";
  // The pooled burst forgets the shape when it is handed out again.
  burst->Stop();
  ParticleBurst* again = ParticlesController::PlayParticle("Still Splinters", {0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(again->HasEmissionShape());
}

TEST_F(ParticleTest, FloatingTextRisesFadesAndReturnsToItsPool) {
  FloatingTextStyle style;
  style.durationSeconds = 1.0f;
  style.riseDistance = 2.0f;
  FloatingTextBehavior* text = FloatingTextController::SpawnFloatingText("+1", {1.0f, 0.0f, 0.0f}, style);
  ASSERT_NE(text, nullptr);
  auto* label = text->GetComponent<Kiln::TextRenderer>();
  EXPECT_EQ(label->Text(), "+1");
  // Three quarters of the one-second life: the text must have passed half of its 2-unit rise and
  // be partly, but not fully, faded.
  StepSeconds(0.75);
  EXPECT_GT(text->GetTransform().Position().y, 1.0f);
  EXPECT_LT(label->Style().color.a, 1.0f);
  EXPECT_GT(label->Style().color.a, 0.0f);
  // Brings the total to 1.15 seconds, past the end of the text's life.
  StepSeconds(0.4);
  EXPECT_FALSE(text->GetGameObject().ActiveSelf());
  EXPECT_EQ(FloatingTextController::ActiveCount(), 0u);
  EXPECT_EQ(FloatingTextController::SpawnFloatingText("+2", {0, 0, 0}), text) << "reused from the pool";
  // The label belongs to the reused text, so this shows that spawning restores the full opacity
  // that the fade had taken away.
  EXPECT_EQ(label->Style().color.a, 1.0f);
  EXPECT_EQ(FloatingTextController::PooledCount(), 1u);
}

}  // namespace
}  // namespace Brindle
