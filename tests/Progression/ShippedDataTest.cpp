/*
 * Checks the data the game ships with and how its parsers answer broken input. The first two tests
 * run the currency and lives modules through the framework's initializer, once with their assets
 * and once without, and read the results from the static services. The power-up database is loaded
 * directly, without a module. The last two feed small JSON texts to the parsers: a bad lives or
 * currency value refuses the whole data, whereas a bad power-up entry is dropped alone and
 * reported in refusedEntries.
 */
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
    // Gives scene index 1 an empty builder, so loading it during start-up would add no objects to
    // the test.
    Kiln::SceneManager::RegisterScene(1, "Game", [] {});
  }
  // Runs the modules through the framework's initializer, as the start scene does.
  Brindle::Initializer* StartUp(std::vector<Brindle::InitializerSettings::ModuleFactory> modules) {
    Brindle::InitializerSettings settings;
    settings.modules = std::move(modules);
    auto* initializer = Kiln::GameObject::Create("Initializer")->AddComponent<Brindle::Initializer>();
    initializer->Configure(std::move(settings));
    // Start-up is spread over frames; five are enough for these modules to finish.
    StepFrames(5);
    return initializer;
  }
};

TEST_F(ShippedDataTest, FreshSaveStartsFromTheShippedData) {
  Brindle::Initializer* initializer = StartUp({[] { return CurrencyInitModule::FromShippedAssets(); },
                                               [] { return LivesSystemInitModule::FromShippedAssets(); }});
  // The names appear in the order of the factories passed in, so this also fixes the start order.
  EXPECT_EQ(initializer->CreatedModuleNames(), (std::vector<std::string>{"Currencies", "Lives System"}));
  EXPECT_TRUE(initializer->AreModulesFinished());
  EXPECT_EQ(CurrencyController::Get(CurrencyType::Coins), 300);
  EXPECT_EQ(LivesSystem::Lives(), 5);
  // 1200 seconds are the 20 minutes one life takes to return.
  EXPECT_EQ(LivesSystem::OneLifeSpan(), 1200 * Kiln::TicksPerSecond);

  Brindle::PUDatabase database;
  std::string error;
  ASSERT_TRUE(Brindle::PUDatabase::TryLoadShipped(database, error)) << error;
  const Brindle::PUType order[] = {Brindle::PUType::DestroyPlank, Brindle::PUType::AddExtraHole,
                                   Brindle::PUType::RemoveScrew, Brindle::PUType::Timer};
  // An assertion that ends the test, because the loop below indexes four entries.
  ASSERT_EQ(database.PowerUps().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    auto& settings = *database.PowerUps()[i];
    EXPECT_EQ(settings.type, order[i]);
    // The required levels are 2, 4, 6 and 8, following the order of the list.
    EXPECT_EQ(settings.requiredLevel, static_cast<int32_t>(2 * (i + 1))) << "each is announced in turn";
    EXPECT_GT(settings.price, 0);
    EXPECT_GT(settings.purchaseAmount, 0);
    EXPECT_FALSE(settings.description.empty());
    // The save is fresh, so setting up the record must give the default amount.
    settings.InitialiseSave();
    EXPECT_EQ(settings.Amount(), settings.defaultAmount);
  }
  // The entry has to be created as the timer's own settings class, which a comparison of its type
  // field alone would not show.
  EXPECT_NE(dynamic_cast<const Brindle::PUTimerSettings*>(database.PowerUps()[3].get()), nullptr);
}

TEST_F(ShippedDataTest, ModulesWithoutTheirAssetLogAndLeaveTheSystemsUninitialised) {
  // Created before StartUp so that it catches what the modules log while starting.
  Kiln::LogCapture log;
  // Modules constructed directly carry no data asset, unlike those from FromShippedAssets.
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
  // Each row breaks one value. The expected text carries the path to the field, with the index for
  // list entries, so a data author can find it.
  const Case cases[] = {
      {"lives span zero", R"({"oneLifeRestorationDuration":0})", "lives.oneLifeRestorationDuration must be at least 1 second"},
      {"lives count text", R"({"maxLivesCount":"5"})", "lives.maxLivesCount must be a 32-bit integer"},
      {"power-ups not a list", R"({"powerUps":{"type":"Timer"}})", "powerUps must be an array"},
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
    // The top-level key picks the parser: "powerUps", then "currencies", and anything else is read
    // as lives data.
    bool ok = root.Find("powerUps") ? Brindle::PUDatabase::TryParse(root, powerUps, error)
              : root.Find("currencies") ? CurrencyDatabase::TryParse(root, currencies, error)
                                        : LivesData::TryParse(root, lives, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
  }
}

// A broken power-up entry is left out with one line naming its field; the entries around it still load.
TEST_F(ShippedDataTest, ABrokenPowerUpEntryIsLeftOutAndTheOthersLoad) {
  struct Case {
    const char* name;
    const char* entry;
    const char* refusal;
  };
  // The index in each message is the position in the source list, where the broken entry is
  // second. In the last row the first DestroyPlank is kept and the repeated one is refused.
  const Case cases[] = {
      {"missing type", R"({"price":1,"purchaseAmount":1})", "powerUps[1].type is missing or unknown"},
      {"unknown type", R"({"type":"Hammer","price":1,"purchaseAmount":1})", "powerUps[1].type is missing or unknown"},
      {"free", R"({"type":"RemoveScrew","price":0,"purchaseAmount":1})", "powerUps[1].price must be positive"},
      {"negative price", R"({"type":"RemoveScrew","price":-5,"purchaseAmount":1})", "powerUps[1].price must be positive"},
      {"empty pack", R"({"type":"RemoveScrew","price":5,"purchaseAmount":0})", "powerUps[1].purchaseAmount must be positive"},
      {"negative duration", R"({"type":"Timer","price":5,"purchaseAmount":1,"timeFreezeDuration":-10})",
       "powerUps[1].timeFreezeDuration must be positive"},
      {"negative default", R"({"type":"RemoveScrew","price":5,"purchaseAmount":1,"defaultAmount":-1})",
       "powerUps[1].defaultAmount must not be negative"},
      {"negative level", R"({"type":"RemoveScrew","price":5,"purchaseAmount":1,"requiredLevel":-2})",
       "powerUps[1].requiredLevel must not be negative"},
      {"twice", R"({"type":"DestroyPlank","price":5,"purchaseAmount":1})", "powerUps[1]: type DestroyPlank appears twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the broken entry between two good ones, so the test shows that parsing continues after
    // it and keeps what came before.
    const std::string json = std::string(R"({"powerUps":[{"type":"DestroyPlank","price":1,"purchaseAmount":1},)") + c.entry +
                             R"(,{"type":"AddExtraHole","price":2,"purchaseAmount":1}]})";
    Brindle::PUDatabase powerUps;
    std::string error;
    // Parsing succeeds as a whole even with a refused entry; the refusal is found in
    // refusedEntries, not in error.
    ASSERT_TRUE(Brindle::PUDatabase::TryParse(Sdk::MiniJson::Parse(json), powerUps, error)) << error;
    ASSERT_EQ(powerUps.PowerUps().size(), 2u);
    EXPECT_EQ(powerUps.PowerUps()[0]->type, Brindle::PUType::DestroyPlank);
    // AddExtraHole was third in the source and moves up to index 1, so positions in the result can
    // differ from those in the messages.
    EXPECT_EQ(powerUps.PowerUps()[1]->type, Brindle::PUType::AddExtraHole);
    ASSERT_EQ(powerUps.refusedEntries.size(), 1u);
    EXPECT_EQ(powerUps.refusedEntries[0], c.refusal);
  }
}

}  // namespace
}  // namespace Velmora
