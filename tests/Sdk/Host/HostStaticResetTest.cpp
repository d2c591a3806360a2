/*
 * Checks the two resets that return the host's static state to how it was before start-up.
 * ResetAll runs the session entries of the engine's reset registry and leaves engine objects
 * alone; ResetInitializer destroys the initializer object, found through its static slot or in the
 * scene.
 */
#include "Sdk/Host/HostStaticReset.h"

#include <gtest/gtest.h>

#include "Engine/GameObject.h"
#include "Engine/StaticReset.h"
#include "Framework/InitModule.h"
#include "Framework/Initializer.h"
#include "Progression/CurrencyController.h"
#include "Save/SaveController.h"
#include "Support/TestApp.h"

namespace Velmora::Sdk {
namespace {

class HostStaticResetTest : public Kiln::Testing::TestApp {};

// Counts from the live registry, so the expected number follows when services are added or
// removed.
int SessionEntries() {
  int count = 0;
  for (const Kiln::StaticReset::Entry& entry : Kiln::StaticReset::Entries()) {
    if (entry.scope == Kiln::ResetScope::Session) ++count;
  }
  return count;
}

TEST_F(HostStaticResetTest, ResetAllUnloadsEverySessionServiceAndLeavesTheEngineRunning) {
  SaveController::Init(0, false, -1);
  ASSERT_TRUE(SaveController::IsSaveLoaded());
  Kiln::GameObject* survivor = Kiln::GameObject::Create("Host");

  EXPECT_EQ(HostStaticReset::ResetAll(), SessionEntries());
  EXPECT_FALSE(SaveController::IsSaveLoaded()) << "not loaded until its init runs again";
  EXPECT_FALSE(CurrencyController::IsInitialized());
  // A frame passes before the lookup, so an object marked for destruction would be gone by then.
  StepFrames(1);
  EXPECT_EQ(Kiln::GameObject::Find("Host"), survivor) << "the engine's objects are not the session's";
}

TEST_F(HostStaticResetTest, ResetInitializerDestroysTheInitializerFromItsSlotOrTheScene) {
  EXPECT_FALSE(HostStaticReset::ResetInitializer()) << "none anywhere";

  Kiln::GameObject* first = Kiln::GameObject::Create("Initializer");
  first->AddComponent<Brindle::Initializer>();
  // The frame lets the component start up before its slot is checked.
  StepFrames(1);
  ASSERT_NE(Brindle::Initializer::Instance(), nullptr);
  EXPECT_TRUE(HostStaticReset::ResetInitializer());
  EXPECT_EQ(Brindle::Initializer::Instance(), nullptr);
  StepFrames(1);
  EXPECT_EQ(Kiln::GameObject::Find("Initializer"), nullptr);

  // One in the scene whose slot was already cleared is still found.
  Kiln::GameObject* second = Kiln::GameObject::Create("Initializer");
  second->AddComponent<Brindle::Initializer>();
  // Empties the slot but leaves the object in the scene, so the reset has to search for it.
  Brindle::Initializer::ClearStatic();
  EXPECT_TRUE(HostStaticReset::ResetInitializer());
  StepFrames(1);
  EXPECT_EQ(Kiln::GameObject::Find("Initializer"), nullptr);
  EXPECT_EQ(HostStaticReset::UnloadMethodName, std::string("UnloadStatic"));
}

}  // namespace
}  // namespace Velmora::Sdk
