#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/App.h"
#include "Engine/GameObject.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Framework/LevelMap.h"
#include "Framework/LevelMapNode.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/CanvasScaler.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/GraphicRaycaster.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Screen.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

class LevelMapTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    Kiln::GameObject* ui = Kiln::GameObject::Create("Map Canvas");
    RectTransform::Ensure(*ui);
    ui->AddComponent<Canvas>();
    ui->AddComponent<CanvasScaler>();
    ui->AddComponent<GraphicRaycaster>();
    Kiln::GameObject* object = Kiln::GameObject::Create("Level Map", &ui->GetTransform());
    RectTransform::Ensure(*object)->Stretch();
    map = object->AddComponent<LevelMap>();
    // The map is given a function, not a number, so a test can change reached and call Refresh to
    // have the new value read.
    map->Init(10, [this] { return reached; });
    map->OnLevelClicked.Add([this](int level) { taps.push_back(level); });
  }
  // Parses the script, makes it the app's input and steps one frame per command plus three more,
  // so eight commands run for 11 frames.
  void Play(const std::string& script) {
    std::vector<Kiln::ScriptedInputSource::Command> commands;
    std::string error;
    ASSERT_TRUE(Kiln::ScriptedInputSource::TryParse(script, commands, error)) << error;
    GetApp().SetPlatformSource(std::make_unique<Kiln::ScriptedInputSource>(commands));
    StepFrames(static_cast<int>(commands.size()) + 3);
  }
  // Works out the node's centre in screen pixels at the moment of the call, so the line fits only
  // as long as the map does not scroll before it is played.
  std::string TapOn(int level) {
    Kiln::RectF r = map->NodeOf(level)->Rect().ScreenRect();
    return "tap " + std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2) + "\n";
  }

  int reached = 3;
  LevelMap* map = nullptr;
  std::vector<int> taps;
};

TEST_F(LevelMapTest, HighlightsTheCurrentLevelAndReportsTapsOnUnlockedLevels) {
  ASSERT_EQ(map->NodeCount(), 10);
  EXPECT_EQ(map->NodeOf(2)->state, LevelMapNode::State::Completed);
  EXPECT_EQ(map->NodeOf(3)->state, LevelMapNode::State::Current);
  EXPECT_EQ(map->NodeOf(4)->state, LevelMapNode::State::Locked);

  // The waits keep the taps apart, so that they are not taken as one gesture.
  Play(TapOn(2) + "wait 2\n" + TapOn(3) + "wait 2\n" + TapOn(5) + "wait 2\n");
  EXPECT_EQ(taps, (std::vector<int>{2, 3})) << "a locked level is not reported";

  // Progress moves on: Refresh re-reads it.
  reached = 5;
  map->Refresh();
  EXPECT_EQ(map->NodeOf(5)->state, LevelMapNode::State::Current);
}

TEST_F(LevelMapTest, DragScrollsWithoutTappingAndStopsAtTheEnds) {
  const float before = map->ScrollOffset();
  Kiln::RectF r = map->NodeOf(2)->Rect().ScreenRect();
  const std::string x = std::to_string(r.x + r.w / 2);
  const float y = r.y + r.h / 2;
  // The finger moves 100 pixels down the screen in two steps, 60 and then 40. At 0.5 pixels per
  // unit the offset has to grow by 100 / 0.5 = 200 units.
  Play("press " + x + " " + std::to_string(y) + "\nwait 1\nmove " + x + " " + std::to_string(y + 60) +
       "\nwait 1\nmove " + x + " " + std::to_string(y + 100) + "\nwait 1\nrelease " + x + " " +
       std::to_string(y + 100) + "\nwait 1\n");
  EXPECT_NEAR(map->ScrollOffset() - before, 100.0f / 0.5f, 1.0f) << "the map follows the finger (0.5 px per unit)";
  EXPECT_TRUE(taps.empty()) << "a drag that started on a node is not a tap";

  // Out-of-range offsets are clamped instead of rejected: below zero gives 0, and a huge value
  // gives the upper end.
  map->SetScrollOffset(-500.0f);
  EXPECT_EQ(map->ScrollOffset(), 0.0f);
  map->SetScrollOffset(1e6f);
  // Ten nodes have nine gaps between them, hence 9 * NodeSpacing. The 1920 taken off is the height
  // of the view in units, 960 pixels / 0.5.
  EXPECT_EQ(map->ScrollOffset(), 320.0f + 9 * LevelMap::NodeSpacing + 420.0f - 1920.0f);

  map->SetScrollEnabled(false);
  const float locked = map->ScrollOffset();
  Play("press 270 500\nwait 1\nmove 270 700\nwait 1\nrelease 270 700\nwait 1\n");
  EXPECT_EQ(map->ScrollOffset(), locked);
}

// The menu's map lies in a band between its header and footer; as the player goes on, coming back to the
// menu shows the level now current wholly inside that band, however far the map was dragged before.
TEST_F(LevelMapTest, ComingBackToTheMenuShowsTheCurrentLevelInTheBand) {
  Kiln::GameObject* object = Kiln::GameObject::Create("Menu Band", &map->GetTransform().Parent()->GetGameObject().GetTransform());
  RectTransform* band = RectTransform::Ensure(*object);
  band->Stretch();
  band->SetOffsetMin({0.0f, 560.0f});
  band->SetOffsetMax({0.0f, -430.0f});
  LevelMap* menuMap = object->AddComponent<LevelMap>();
  reached = 0;
  menuMap->Init(10, [this] { return reached; });
  for (int level : {1, 2, 3, 6, 9}) {
    SCOPED_TRACE("reached " + std::to_string(level));
    menuMap->Hide();
    menuMap->SetScrollOffset(level % 2 == 0 ? 0.0f : 1e6f);  // dragged to one end or the other
    reached = level;
    menuMap->Show();
    StepFrames(1);
    const Kiln::RectF area = band->ScreenRect();
    const Kiln::RectF node = menuMap->NodeOf(level)->Rect().ScreenRect();
    EXPECT_GE(node.y, area.y);
    EXPECT_LE(node.Bottom(), area.Bottom());
  }
  // Without new progress a drag is kept.
  menuMap->SetScrollOffset(100.0f);
  menuMap->Refresh();
  EXPECT_EQ(menuMap->ScrollOffset(), 100.0f);
}

}  // namespace
}  // namespace Brindle
