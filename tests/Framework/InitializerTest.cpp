/*
 * Runs an Initializer through whole start-ups and checks, from one shared journal, which modules
 * ran and when the game scene was built. Recording modules append their name when their component
 * is created, and the builder of scene 1 appends "game scene", so the order of the entries is the
 * order of the start-up. Make configures an initializer from factories that Module supplies, and
 * the stepped frames move it on. An async module needs Complete from the test, and manual
 * activation needs LoadGameWithLoadingScreen, before "game scene" can appear.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/SceneManager.h"
#include "Framework/InitModule.h"
#include "Framework/Initializer.h"
#include "Framework/LoadingScreen.h"
#include "Framework/Tween.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

// Lives at namespace scope because both the modules and the scene builder write to it. It outlasts
// a single test, so SetUp has to empty it.
std::vector<std::string> journal;

class RecordingModule final : public InitModule {
 public:
  RecordingModule(std::string name, bool async, bool manual = false, bool throws = false)
      : name(std::move(name)), async(async), manual(manual), throws(throws) {}
  std::string ModuleName() const override { return name; }
  bool IsAsync() const override { return async; }
  void CreateComponent(Initializer& initializer) override {
    // Recorded before the throw below, so a failing module still leaves its name and a test can
    // tell "ran and failed" from "never ran".
    journal.push_back(name);
    if (manual) initializer.SetManualActivation(true);
    if (throws) throw std::runtime_error("secret detail");
  }

 private:
  std::string name;
  bool async, manual, throws;
};

class InitializerTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    journal.clear();
    Kiln::SceneManager::RegisterScene(1, "Game", [] { journal.push_back("game scene"); });
  }
  // The settings are handed over before a frame is stepped, so the modules are known when start-up
  // begins. The raw pointer is for the test to look at; it does not own the component.
  Initializer* Make(std::vector<InitializerSettings::ModuleFactory> modules) {
    InitializerSettings settings;
    settings.modules = std::move(modules);
    auto* initializer = Kiln::GameObject::Create("Initializer")->AddComponent<Initializer>();
    initializer->Configure(std::move(settings));
    return initializer;
  }
  static InitializerSettings::ModuleFactory Module(std::string name, bool async = false, bool manual = false,
                                                   bool throws = false) {
    // Captures by value, because the initializer calls the factory after Module has returned and
    // its parameters are gone. A call builds a fresh module.
    return [=] { return std::make_unique<RecordingModule>(name, async, manual, throws); };
  }
};

TEST_F(InitializerTest, ModulesRunInOrderAndAnAsyncModuleHoldsTheRest) {
  Initializer* init = Make({Module("Save Controller"), Module("Audio Controller", true), Module("Currencies")});
  // Five frames are more than the three modules would need, so the missing "Currencies" shows that
  // the async module is holding it back, not that time ran out.
  StepFrames(5);
  EXPECT_EQ(journal, (std::vector<std::string>{"Save Controller", "Audio Controller"}));
  EXPECT_TRUE(LoadingScreen::IsShown()) << "start-up runs behind the loading screen";
  EXPECT_FALSE(init->AreModulesFinished());

  init->FindModule("Audio Controller")->Complete();
  StepFrames(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"Save Controller", "Audio Controller", "Currencies", "game scene"}));
  EXPECT_TRUE(init->GetGameObject().IsPersistent()) << "the initializer survives the scene load";
  EXPECT_TRUE(LoadingScreen::IsShown()) << "the loading screen waits for the game to say it may hide";

  int hidden = 0;
  LoadingScreen::MarkAsReadyToHide([&] { ++hidden; });
  // Half a fade leaves the screen still hiding; the full fade stepped next brings the total to 1.5
  // times FadeSeconds, safely past the end.
  StepSeconds(LoadingScreen::FadeSeconds / 2);
  EXPECT_TRUE(LoadingScreen::IsHiding());
  StepSeconds(LoadingScreen::FadeSeconds);
  EXPECT_FALSE(LoadingScreen::IsShown());
  EXPECT_EQ(hidden, 1);
}

TEST_F(InitializerTest, ManualActivationWaitsForTheReleaseEvenWhenItComesEarly) {
  Initializer* init = Make({Module("OrvaneSDK", true, true), Module("Tween")});
  StepFrames(3);
  init->LoadGameWithLoadingScreen();  // released before the modules are done: remembered
  StepFrames(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"OrvaneSDK"}));
  init->FindModule("OrvaneSDK")->Complete();
  StepFrames(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"OrvaneSDK", "Tween", "game scene"}));
  init->LoadGameWithLoadingScreen();
  StepFrames(3);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "game scene"), 1) << "the game loads once";
}

TEST_F(InitializerTest, ManualActivationWithoutReleaseKeepsTheGameBackAndAFailingModuleIsSkipped) {
  // The first module throws after writing its name; the second is synchronous and asks for manual
  // activation, so the modules finish while the game still waits.
  Initializer* init = Make({Module("Haptic", false, false, true), Module("OrvaneSDK", false, true)});
  StepFrames(4);
  EXPECT_EQ(journal, (std::vector<std::string>{"Haptic", "OrvaneSDK"}));
  EXPECT_TRUE(init->AreModulesFinished());
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Error, "\"Haptic\" failed"));
  EXPECT_FALSE(Logs().ContainsFragment(Kiln::LogLevel::Error, "secret detail")) << "type name only";
  init->LoadGameWithLoadingScreen();
  StepFrames(2);
  EXPECT_EQ(journal.back(), "game scene");
}

TEST_F(InitializerTest, ASecondInitializerRemovesItselfAndTheSlotCanBeCleared) {
  Initializer* first = Make({});
  StepFrames(1);
  Make({Module("Never")});
  StepFrames(3);
  EXPECT_EQ(Initializer::Instance(), first);
  // The first initializer has no modules and may already have loaded the game, so both an empty
  // journal and a lone "game scene" are accepted.
  EXPECT_TRUE(journal.empty() || journal == std::vector<std::string>{"game scene"});
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "Never"), 0);
  // ClearStatic hands back the instance it removes, and the slot reads null afterwards.
  EXPECT_EQ(Initializer::ClearStatic(), first);
  EXPECT_EQ(Initializer::Instance(), nullptr);
}

}  // namespace
}  // namespace Brindle
