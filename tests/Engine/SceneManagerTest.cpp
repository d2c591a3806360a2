/*
 * Checks that loading a scene is a request carried out at the start of the next frame. A scene is
 * registered as a function that creates its objects; the load destroys the old objects, calls that
 * function, and the new objects start and update in the same frame. Objects marked persistent
 * stay, along with their children.
 */
#include <gtest/gtest.h>

#include "Engine/GameObject.h"
#include "Engine/SceneManager.h"
#include "Support/TestApp.h"

namespace Kiln {
namespace {

// Records its own life cycle for the tests. The destroyed counter is optional and belongs to the
// test, since the component is gone by the time it is read.
class Counter : public Component {
 public:
  int* destroyed = nullptr;
  int updates = 0;
  bool startedBeforeUpdate = true;
  bool started = false;
  void Start() override { started = true; }
  void Update() override {
    // Once cleared the flag stays false, so a single update before Start is still visible later.
    if (!started) startedBeforeUpdate = false;
    ++updates;
  }
  void OnDestroy() override {
    if (destroyed != nullptr) ++*destroyed;
  }
};

class SceneManagerTest : public Testing::TestApp {};

TEST_F(SceneManagerTest, LoadHappensNextFrameAndKeepsPersistentObjects) {
  int destroyed = 0;
  SceneManager::RegisterScene(0, "Start", [&] {
    GameObject::Create("menu")->AddComponent<Counter>()->destroyed = &destroyed;
  });
  SceneManager::RegisterScene(1, "Game", [&] { GameObject::Create("board")->AddComponent<Counter>(); });

  ASSERT_TRUE(SceneManager::LoadScene(0));
  // No scene is active before the first load is carried out, which shows as -1.
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), -1);
  EXPECT_EQ(GameObject::Find("menu"), nullptr);
  StepFrames(1);
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 0);
  Counter* menu = GameObject::Find("menu")->GetComponent<Counter>();
  EXPECT_EQ(menu->updates, 1) << "scene objects start and update in the frame of the load";

  GameObject* keeper = GameObject::Create("[SAVE CALLBACK RECIEVER]");
  keeper->SetHidden(true);
  GameObject* keeperChild = GameObject::Create("child", &keeper->GetTransform());
  DontDestroyOnLoad(keeperChild);  // marks the root
  EXPECT_TRUE(keeper->IsPersistent());

  ASSERT_TRUE(SceneManager::LoadScene(1));
  EXPECT_TRUE(SceneManager::IsLoadPending());
  EXPECT_NE(GameObject::Find("menu"), nullptr) << "nothing changes before the next frame";
  StepFrames(1);
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Game");
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(GameObject::Find("menu"), nullptr);
  // The pointer is the same, so the object itself was kept and not created again.
  EXPECT_EQ(GameObject::Find("[SAVE CALLBACK RECIEVER]"), keeper);
  EXPECT_NE(GameObject::Find("child"), nullptr);
  Counter* board = GameObject::Find("board")->GetComponent<Counter>();
  EXPECT_TRUE(board->startedBeforeUpdate);
  // The hidden persistent object is kept but left out of the listing.
  auto roots = GameObject::RootObjects();
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0]->Name(), "board");

  // Reloading the same scene rebuilds it.
  SceneManager::LoadScene(1);
  StepFrames(1);
  EXPECT_NE(GameObject::Find("board")->GetComponent<Counter>(), nullptr);
  // Exactly one counter means the old board was removed before the new one was built.
  EXPECT_EQ(GameObject::FindObjectsOfType<Counter>().size(), 1u);
}

TEST_F(SceneManagerTest, UnknownSceneIsRefused) {
  EXPECT_FALSE(SceneManager::LoadScene(7));
  // A refused load leaves no request behind for the next frame.
  EXPECT_FALSE(SceneManager::IsLoadPending());
  EXPECT_TRUE(Logs().Contains(LogLevel::Error, "[Kiln] scene 7 is not registered"));
}

}  // namespace
}  // namespace Kiln
