#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/SceneManager.h"
#include "Framework/Initializer.h"
#include "Framework/LoadingScreen.h"
#include "Progression/CurrencyInitModule.h"
#include "Progression/LivesData.h"
#include "Progression/LivesSystemInitModule.h"
#include "Progression/PUTimerSettings.h"
#include "ProgressionFixture.h"
#include "Base/MiniJson.h"

namespace Velmora {
namespace {

class ShippedDataTest : public Testing::ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    Kiln::SceneManager::RegisterScene(1, "Game", [] {});
  }
  // Runs the modules through the framework's initializer, as the start scene does.
  Brindle::Initializer* StartUp(std::vector<Brindle::InitializerSettings::ModuleFactory> modules) {
    Brindle::InitializerSettings settings;
    settings.modules = std::move(modules);
    auto* initializer = Kiln::GameObject::Create("Initializer")->AddComponent<Brindle::Initializer>();
    initializer->Configure(std::move(settings));
    StepFrames(5);
    return initializer;
  }
};

TEST_F(ShippedDataTest, FreshSaveStartsFromTheShippedData) {
  Brindle::Initializer* initializer = StartUp({[] { return CurrencyInitModule::FromShippedAssets(); },
                                               [] { return LivesSystemInitModule::FromShippedAssets(); }});
  EXPECT_EQ(initializer->CreatedModuleNames(), (std::vector<std::string>{"Currencies", "Lives System"}));
  EXPECT_TRUE(initializer->AreModulesFinished());
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 300);
  EXPECT_EQ(LivesSystem::Lives(), 5);
  EXPECT_EQ(LivesSystem::OneLifeSpan(), 1200 * Kiln::TicksPerSecond);

  Brindle::PUDatabase database;
  std::string error;
  ASSERT_TRUE(Brindle::PUDatabase::TryLoadShipped(database, error)) << error;
  const Brindle::PUType order[] = {Brindle::PUType::DestroyPlank, Brindle::PUType::AddExtraHole,
                                   Brindle::PUType::RemoveScrew, Brindle::PUType::Timer};
  ASSERT_EQ(database.PowerUps().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    auto& settings = *database.PowerUps()[i];
    EXPECT_EQ(settings.type, order[i]);
    EXPECT_EQ(settings.requiredLevel, static_cast<int32_t>(2 * (i + 1))) << "each is announced in turn";
    EXPECT_GT(settings.price, 0);
    EXPECT_GT(settings.purchaseAmount, 0);
    EXPECT_FALSE(settings.description.empty());
    settings.InitialiseSave();
    EXPECT_EQ(settings.Amount(), settings.defaultAmount);
  }
  EXPECT_NE(dynamic_cast<const Brindle::PUTimerSettings*>(database.PowerUps()[3].get()), nullptr);
}

TEST_F(ShippedDataTest, ModulesWithoutTheirAssetLogAndLeaveTheSystemsUninitialised) {
  Kiln::LogCapture log;
  Brindle::Initializer* initializer = StartUp({[] { return std::make_unique<CurrencyInitModule>(); },
                                               [] { return std::make_unique<LivesSystemInitModule>(); }});
  EXPECT_TRUE(initializer->AreModulesFinished()) << "start-up goes on";
  EXPECT_TRUE(log.Contains(Kiln::LogLevel::Error, "LivesData is not assigned in Project Init Settings"));
  EXPECT_FALSE(LivesSystem::IsInitialized());
  EXPECT_FALSE(CurrencyController::IsInitialized());
}

TEST_F(ShippedDataTest, BrokenDataIsRefusedWithAReason) {
  struct Case {
    const char* name;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"lives span zero", R"({"oneLifeRestorationDuration":0})", "lives.oneLifeRestorationDuration must be at least 1 second"},
      {"lives count text", R"({"maxLivesCount":"5"})", "lives.maxLivesCount must be a 32-bit integer"},
      {"power-up twice", R"({"powerUps":[{"type":"Timer","price":1,"purchaseAmount":1},{"type":"Timer","price":1,"purchaseAmount":1}]})",
       "powerUps[1]: type Timer appears twice"},
      {"free power-up", R"({"powerUps":[{"type":"Timer","price":0,"purchaseAmount":1}]})",
       "powerUps[0]: price and purchaseAmount must be positive"},
      {"unknown power-up", R"({"powerUps":[{"type":"Hammer"}]})", "powerUps[0].type is missing or unknown"},
      {"currency amount text", R"({"currencies":[{"currencyType":"Coins","defaultAmount":"9"}]})",
       "currencies[0].defaultAmount must be an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sdk::JsonValue root = Sdk::MiniJson::Parse(c.json);
    std::string error;
    LivesData lives;
    Brindle::PUDatabase powerUps;
    CurrencyDatabase currencies;
    bool ok = root.Find("powerUps") ? Brindle::PUDatabase::TryParse(root, powerUps, error)
              : root.Find("currencies") ? CurrencyDatabase::TryParse(root, currencies, error)
                                        : LivesData::TryParse(root, lives, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace Velmora
