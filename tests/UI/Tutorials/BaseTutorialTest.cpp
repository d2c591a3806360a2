#include <gtest/gtest.h>

#include "Base/RecordJson.h"
#include "Engine/GameObject.h"
#include "Engine/Object.h"
#include "Engine/StaticReset.h"
#include "Game/TutorialController.h"
#include "Save/SaveController.h"
#include "Save/SaveKeyHash.h"
#include "Save/Serializer.h"
#include "Support/TestApp.h"
#include "UI/Tutorials/FirstLevelTutorial.h"
#include "UI/Tutorials/TutorialBaseSave.h"

namespace Brindle {
namespace {

// A tutorial component on a bare scene over a loaded save: what it reads and writes is the record the save
// holds, also after a cloud copy has replaced the save's containers underneath it.
class BaseTutorialTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
    Velmora::Serializer::SetPersistentDataPath(env->DataDir());
    Velmora::SaveController::Init(0, false, 0);
    Kiln::GameObject* holder = Kiln::GameObject::Create("Tutorials");
    tutorial = holder->AddComponent<FirstLevelTutorial>();
    TutorialSettings settings;
    settings.type = "FirstLevelTutorial";
    settings.id = TutorialID::FirstLevel;
    tutorial->Configure(settings, {1, 0, 0, 1});
  }
  void TearDown() override {
    Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
    TestApp::TearDown();
  }
  static int32_t Hash() { return Velmora::SaveKeyHash(ITutorial::SaveName(TutorialID::FirstLevel)); }
  static std::string Stored() {
    auto record = Velmora::SaveController::GetSaveObject<TutorialBaseSave>(ITutorial::SaveName(TutorialID::FirstLevel));
    return Velmora::Sdk::RecordJson::Write(*record);
  }
  FirstLevelTutorial* tutorial = nullptr;
};

TEST_F(BaseTutorialTest, RegistersWhileEnabledAndIsInitialisedWhenAskedFor) {
  ASSERT_EQ(TutorialController::Tutorials().size(), 1u);
  EXPECT_FALSE(tutorial->IsInitialised());
  EXPECT_EQ(TutorialController::GetTutorial(TutorialID::FirstLevel), tutorial);
  EXPECT_TRUE(tutorial->IsInitialised()) << "handed out initialised";
  EXPECT_EQ(TutorialController::GetTutorial(TutorialID::PUTimer), nullptr);
  tutorial->GetGameObject().SetActive(false);
  EXPECT_TRUE(TutorialController::Tutorials().empty());
  tutorial->GetGameObject().SetActive(true);
  EXPECT_EQ(TutorialController::Tutorials().size(), 1u) << "registered again, once";
  EXPECT_EQ(Stored(), "{\"isActive\":false,\"isFinished\":false,\"progress\":0}");
  tutorial->FinishTutorial();
  EXPECT_EQ(Stored(), "{\"isActive\":false,\"isFinished\":true,\"progress\":0}");
  EXPECT_TRUE(Velmora::SaveController::IsSaveRequired());
}

TEST_F(BaseTutorialTest, ReadsAndWritesTheRecordACloudCopyPutInPlace) {
  TutorialController::GetTutorial(TutorialID::FirstLevel);
  ASSERT_FALSE(tutorial->IsFinished());
  // The applied copy has the lesson finished on another device.
  auto store = Velmora::SaveController::Current();
  store->RemoveContainer(Hash());
  store->AddContainer(Hash(), "{\"isActive\":false,\"isFinished\":true,\"progress\":1}");
  EXPECT_TRUE(tutorial->IsFinished());
  EXPECT_EQ(tutorial->Progress(), 1);

  // A copy without the record, then the lesson finished here: the save holds it.
  store->RemoveContainer(Hash());
  EXPECT_FALSE(tutorial->IsFinished());
  tutorial->FinishTutorial();
  ASSERT_NE(store->FindContainer(Hash()), nullptr);
  EXPECT_EQ(Stored(), "{\"isActive\":false,\"isFinished\":true,\"progress\":0}");
}

}  // namespace
}  // namespace Brindle
