#pragma once
// A headless app with the board's level controller, a small skin built from JSON (a 3-unit bar, a big
// square), a catch zone far below, and helpers to build stages in code.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/GameObject.h"
#include "Game/LevelData.h"
#include "Support/TestApp.h"

namespace Velmora {

class LevelController;
class PlankBehavior;
class ScrewBehavior;
class BaseHoleBehavior;

class BoardFixture : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A board hole record.
  static HoleData Hole(float x, float y, bool screw = false) { return HoleData{{x, y, 0}, screw}; }
  // A plank record: the bar (Normal_size_3) unless type says otherwise.
  static PlankLevelData Plank(int layer, float x, float y, std::vector<Kiln::Vector3> holes,
                              PlankType type = PlankType::Normal_size_3, float rotation = 0,
                              Kiln::Vector3 scale = Kiln::Vector3::One());
  // Builds the stage (kept in the fixture, as the loader sorts it in place) and lets physics resume.
  void Play(StageData stage, bool waitForPhysics = true);
  // The stage's objects.
  PlankBehavior* PlankAt(int index) const;
  ScrewBehavior* ScrewAt(int index) const;
  BaseHoleBehavior* HoleAt(int index) const;

  StageData stage;
  Kiln::GameObject* root = nullptr;
  LevelController* controller = nullptr;
};

}  // namespace Velmora
