#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Engine/GameObject.h"
#include "Engine/Prefab.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/UIController.h"
#include "Framework/UI/UIPage.h"
#include "Game/PowerUps/PUBehavior.h"
#include "Progression/PUDestroyPlankSettings.h"
#include "Progression/PURemoveScrewSettings.h"
#include "Progression/PUSave.h"
#include "Progression/PUTimer.h"
#include "Progression/PUTimerSettings.h"
#include "Progression/PUUIClient.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/Text.h"
#include "ProgressionFixture.h"
#include "UI/Screens/PURewardPanel.h"
#include "UI/Screens/PUUIBehavior.h"
#include "UI/Screens/PUUIController.h"
#include "UI/Services/Haptic/BaseHapticWrapper.h"
#include "UI/Services/Haptic/Haptic.h"

namespace Brindle {
namespace {

// A power-up that waits for a tap and takes effect when told to.
class TapBehavior final : public PUBehavior {
 public:
  // The result ApplyToElement hands back to the controller; false plays the part of a wrong
  // target.
  bool accept = true;
  int applied = 0;
  void Init() override {}
  bool Activate() override { return true; }
  bool ApplyToElement(Velmora::IClickableObject*, Kiln::Vector3) override {
    // Counted before the result is returned, so refused attempts count as well.
    ++applied;
    return accept;
  }
  // Makes the controller keep this power-up selected until a target is given.
  bool IsSelectable() override { return true; }
};

// A power-up that acts at once.
class InstantBehavior final : public PUBehavior {
 public:
  bool works = true;
  int resets = 0;
  void Init() override {}
  // The result decides whether the use counts: with works set to false the controller must neither
  // spend nor play a sound.
  bool Activate() override { return works; }
  bool ApplyToElement(Velmora::IClickableObject*, Kiln::Vector3) override { return false; }
  void ResetBehavior() override { ++resets; }
};

// A bar that records what the controller told it.
class RecordingBar final : public PUUIClient {
 public:
  int built = 0;
  int redraws = 0;
  std::vector<PUType> usedTypes;
  // Reads the active list during the call, so the expected 3 also proves that the controller
  // registers its behaviours before it hands itself to the bar.
  void Initialise(PUController&) override { built = static_cast<int>(PUController::ActivePowerUps().size()); }
  void RedrawPanels() override { ++redraws; }
  void OnPowerUpUsed(PUBehavior& behavior) override { usedTypes.push_back(behavior.Settings().type); }
};

// Counts the pulses the haptic facade hands to the platform.
class CountingHaptics final : public BaseHapticWrapper {
 public:
  int pulses = 0;
  void Init() override {}
  void Play(float, float) override { ++pulses; }
  void Play(const std::string&) override {}
  void RegisterPattern(const HapticPattern&) override {}
};

// Pairs a settings class with a fake behaviour. Price and pack size are the same for each entry,
// 100 coins for 3 pieces, so tests differ only in type and starting amount.
template <class Settings, class Behavior>
std::shared_ptr<PUSettings> Entry(PUType type, int32_t defaultAmount) {
  auto settings = std::make_shared<Settings>();
  settings->type = type;
  settings->defaultAmount = defaultAmount;
  settings->price = 100;
  settings->purchaseAmount = 3;
  // The prefab adds the behaviour when it is instantiated, so the settings hold a recipe and no
  // live component.
  settings->behaviorPrefab = Kiln::Prefab(PUTypeName(type), [](Kiln::GameObject& root) { root.AddComponent<Behavior>(); });
  return settings;
}

class PUControllerTest : public Velmora::Testing::ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    Velmora::CurrencyController::Init(*CoinsDatabase(100));
    // Has to exist before StartController, because Init is where the controller introduces itself
    // to the bar.
    bar = Kiln::GameObject::Create("Bar")->AddComponent<RecordingBar>();
    RecordSounds();
    StartController();
  }
  void StartController() {
    auto database = std::make_shared<PUDatabase>();
    database->powerUps = {Entry<PUDestroyPlankSettings, TapBehavior>(PUType::DestroyPlank, 2),
                          Entry<PURemoveScrewSettings, TapBehavior>(PUType::RemoveScrew, 1),
                          Entry<PUTimerSettings, InstantBehavior>(PUType::Timer, 0)};
    // Index 2 is the Timer entry in the list above; reordering that list would move the custom
    // sound to another type.
    database->powerUps[2]->customAudioClip = {true, "Level Complete"};
    controller = Kiln::GameObject::Create("Game")->AddComponent<PUController>();
    // The database and the sound name must be in place before Init, which builds the behaviours
    // from them.
    controller->database = database;
    controller->activateSound = "Plank Complete";
    controller->Init();
  }
  // For registered types only: GetPowerUpBehavior returns null for others, and the result is
  // dereferenced here.
  static int32_t Count(PUType type) { return PUController::GetPowerUpBehavior(type)->Settings().Amount(); }
  // The cast is unchecked. It holds for DestroyPlank and RemoveScrew, which StartController
  // registers with TapBehavior; Timer needs Instant() instead.
  static TapBehavior& Tap(PUType type) { return *static_cast<TapBehavior*>(PUController::GetPowerUpBehavior(type)); }
  static InstantBehavior& Instant() { return *static_cast<InstantBehavior*>(PUController::GetPowerUpBehavior(PUType::Timer)); }

  RecordingBar* bar = nullptr;
  PUController* controller = nullptr;
};

TEST_F(PUControllerTest, FreshSaveGivesDefaultsOnceAndTheBarGetsEveryBehaviour) {
  EXPECT_EQ(bar->built, 3);
  EXPECT_NE(Kiln::GameObject::Find(PUController::ContainerName), nullptr);
  EXPECT_EQ(Count(PUType::DestroyPlank), 2);
  EXPECT_EQ(Count(PUType::RemoveScrew), 1);
  EXPECT_EQ(Velmora::SaveController::GetSaveObject<PUSave>("powerUp_DestroyPlank")->Amount, 2);

  PUController::SetPowerUpAmount(PUType::DestroyPlank, 0);
  // The record exists with amount 0, so the refresh must keep 0. Defaults are given for a missing
  // record, not for an empty count.
  PUController::RefreshFromSave();
  EXPECT_EQ(Count(PUType::DestroyPlank), 0) << "a count spent to 0 is not a new record";

  Velmora::SaveController::ClearInMemoryProjection();  // a snapshot without power-up records
  PUController::RefreshFromSave();
  EXPECT_EQ(Count(PUType::DestroyPlank), 2);
  EXPECT_GE(bar->redraws, 2);
}

TEST_F(PUControllerTest, PurchaseTakesThePriceOrOpensTheStore) {
  // The wallet holds exactly the price, 100, and the pack adds 3 to the default 2, giving 5.
  PUController::PurchasePowerUp(PUType::DestroyPlank);
  EXPECT_EQ(Velmora::CurrencyController::Get(Velmora::CurrencyType::Coins), 0) << "exactly the price succeeds";
  EXPECT_EQ(Count(PUType::DestroyPlank), 5);

  Kiln::GameObject* canvas = Kiln::GameObject::Create("Main Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<UIController>();
  Kiln::GameObject* store = Kiln::GameObject::Create(PUController::StorePageName, &canvas->GetTransform());
  store->AddComponent<Canvas>();
  UIPage* page = store->AddComponent<UIPage>();
  // Initialised after the store page has been added under the canvas, so that the page can be
  // found by its name.
  UIController::Init();

  // One coin below the price: the purchase must fail without touching the wallet or the count.
  Velmora::CurrencyController::Set(Velmora::CurrencyType::Coins, 99);
  EXPECT_FALSE(PUController::PurchasePowerUp(PUType::DestroyPlank));
  EXPECT_EQ(Velmora::CurrencyController::Get(Velmora::CurrencyType::Coins), 99);
  EXPECT_EQ(Count(PUType::DestroyPlank), 5);
  EXPECT_TRUE(UIController::IsDisplayed(page)) << "short of coins, the store opens";
}

TEST_F(PUControllerTest, CountsBeyondTheInt32RangeStopAtItsEdgeInsteadOfWrapping) {
  // A restored save can hold any count; a level reward on top must not turn it negative.
  PUController::SetPowerUpAmount(PUType::DestroyPlank, std::numeric_limits<int32_t>::max() - 1);
  // The count is one below the maximum, so adding 5 would pass the limit by 4. It is held at the
  // maximum.
  PUController::AddPowerUp(PUType::DestroyPlank, 5);
  EXPECT_EQ(Count(PUType::DestroyPlank), std::numeric_limits<int32_t>::max());
}

TEST_F(PUControllerTest, SelectionTogglesMovesAndRefusesBusyPowerUps) {
  // The return value says whether the type is selected after the call: true for a new or moved
  // selection, false when the press toggles it off or the power-up is busy.
  EXPECT_TRUE(PUController::SelectPowerUp(PUType::DestroyPlank));
  EXPECT_EQ(PUController::SelectedPU(), &Tap(PUType::DestroyPlank));
  EXPECT_TRUE(PUController::SelectPowerUp(PUType::RemoveScrew));
  EXPECT_FALSE(Tap(PUType::DestroyPlank).IsSelected()) << "the selection moves";
  EXPECT_TRUE(Tap(PUType::RemoveScrew).IsSelected());
  EXPECT_FALSE(PUController::SelectPowerUp(PUType::RemoveScrew)) << "a second press toggles it off";
  EXPECT_EQ(PUController::SelectedPU(), nullptr);
  EXPECT_FALSE(Tap(PUType::RemoveScrew).IsSelected());

  Tap(PUType::DestroyPlank).SetIsBusy(true);
  EXPECT_FALSE(PUController::SelectPowerUp(PUType::DestroyPlank));
  EXPECT_EQ(PUController::SelectedPU(), nullptr);
}

TEST_F(PUControllerTest, ApplicationSpendsOnlyWhenItTookEffectAndAlwaysEndsTheSelection) {
  std::vector<PUType> used;
  PUController::Used().Add([&](PUType type) { used.push_back(type); });

  Tap(PUType::DestroyPlank).accept = false;
  PUController::SelectPowerUp(PUType::DestroyPlank);
  // The fake ignores its target, so null is enough here; only the returned flag matters.
  PUController::ApplyToElement(nullptr, {1, 2, 0});
  EXPECT_EQ(Count(PUType::DestroyPlank), 2) << "a wrong target spends nothing";
  EXPECT_EQ(PUController::SelectedPU(), nullptr);
  EXPECT_TRUE(used.empty());

  Tap(PUType::DestroyPlank).accept = true;
  // Selected again because the refused attempt has already ended the selection.
  PUController::SelectPowerUp(PUType::DestroyPlank);
  PUController::ApplyToElement(nullptr, {1, 2, 0});
  EXPECT_EQ(Count(PUType::DestroyPlank), 1);
  EXPECT_EQ(PUController::SelectedPU(), nullptr);
  EXPECT_FALSE(Tap(PUType::DestroyPlank).IsSelected());
  EXPECT_EQ(used, std::vector<PUType>{PUType::DestroyPlank});
  EXPECT_EQ(bar->usedTypes, std::vector<PUType>{PUType::DestroyPlank});
  // One sound for two attempts: the refused one stayed silent.
  EXPECT_EQ(sounds, std::vector<std::string>{"Plank Complete"});

  int before = Tap(PUType::DestroyPlank).applied;
  PUController::ApplyToElement(nullptr, {0, 0, 0});
  EXPECT_EQ(Tap(PUType::DestroyPlank).applied, before) << "nothing selected, nothing applied";
}

TEST_F(PUControllerTest, ImmediateUseRefusesBusyOrIneffectivePowerUps) {
  // Timer starts at 0 by default, so a stock of 2 is set to make any spending visible.
  PUController::SetPowerUpAmount(PUType::Timer, 2);
  Instant().SetIsBusy(true);
  EXPECT_FALSE(PUController::UsePowerUp(PUType::Timer));
  Instant().SetIsBusy(false);
  // The busy flag is cleared first, so this refusal comes from the behaviour's own result and not
  // from the busy check.
  Instant().works = false;
  EXPECT_FALSE(PUController::UsePowerUp(PUType::Timer));
  EXPECT_EQ(Count(PUType::Timer), 2);
  EXPECT_TRUE(sounds.empty());

  Instant().works = true;
  EXPECT_TRUE(PUController::UsePowerUp(PUType::Timer));
  EXPECT_EQ(Count(PUType::Timer), 1);
  EXPECT_EQ(sounds, std::vector<std::string>{"Level Complete"}) << "the custom clip replaces the default";

  PUController::ResetBehaviors();
  EXPECT_EQ(Instant().resets, 1);
}

TEST_F(PUControllerTest, UnlockIsAnnouncedOnceAndKeptInTheSave) {
  int unlocks = 0;
  PUController::Unlocked().Add([&](PUType) { ++unlocks; });
  PUController::UnlockPowerUp(PUType::RemoveScrew);
  // The second call finds the type already unlocked and must not raise the event again.
  PUController::UnlockPowerUp(PUType::RemoveScrew);
  EXPECT_EQ(unlocks, 1);
  EXPECT_TRUE(Velmora::SaveController::GetSaveObject<PUSave>("powerUp_RemoveScrew")->IsUnlocked);
  PUController::UnlockPowerUp(PUType::AddExtraHole);
  EXPECT_EQ(Logs().Count("isn't registered"), 0u) << "unlocking an unknown type stays silent";
}

TEST_F(PUControllerTest, UnregisteredTypesWarnAndChangeNothing) {
  const std::string warning = "[Power Ups]: Power up with type AddExtraHole isn't registered.";
  EXPECT_FALSE(PUController::PurchasePowerUp(PUType::AddExtraHole));
  EXPECT_FALSE(PUController::SelectPowerUp(PUType::AddExtraHole));
  EXPECT_FALSE(PUController::UsePowerUp(PUType::AddExtraHole));
  PUController::AddPowerUp(PUType::AddExtraHole, 1);
  PUController::SetPowerUpAmount(PUType::AddExtraHole, 1);
  PUController::ResetPowerUp(PUType::AddExtraHole);
  EXPECT_EQ(PUController::GetPowerUpBehavior(PUType::AddExtraHole), nullptr);
  // One warning for each of the seven calls above, the lookup through GetPowerUpBehavior included.
  EXPECT_EQ(Logs().Count(warning), 7u);
  EXPECT_EQ(Velmora::CurrencyController::Get(Velmora::CurrencyType::Coins), 100);
}

TEST_F(PUControllerTest, DebugAmountsAndUnloadStatic) {
  PUController::GiveDebugAmount();
  EXPECT_EQ(Count(PUType::RemoveScrew), 999);
  PUController::ResetDebugAmount();
  EXPECT_EQ(Count(PUType::RemoveScrew), 0);
  // Selects something first, so that UnloadStatic has a selection to clear.
  PUController::SelectPowerUp(PUType::DestroyPlank);
  PUController::UnloadStatic();
  EXPECT_TRUE(PUController::ActivePowerUps().empty());
  EXPECT_EQ(PUController::SelectedPU(), nullptr);
  EXPECT_EQ(PUController::PowerUpsUIController(), nullptr);
  // Unloading empties the lists and drops the bar, yet the controller component stays registered
  // as the instance.
  EXPECT_EQ(PUController::Instance(), controller);
}

TEST_F(PUControllerTest, TimerFiresAfterItsGameTimeUnlessDisabled) {
  int fired = 0;
  PUTimer timer(1.0f, [&] { ++fired; });
  EXPECT_TRUE(timer.IsActive());
  EXPECT_EQ(timer.Seconds(), "1");
  StepSeconds(0.5);
  EXPECT_NEAR(timer.State(), 0.5f, 0.05f);
  // Brings the total to 1.1 seconds of game time, just past the timer's one second.
  StepSeconds(0.6);
  EXPECT_EQ(fired, 1);

  PUTimer stopped(1.0f, [&] { ++fired; });
  stopped.Disable();
  // The count stays at 1 over a further 1.5 seconds, so the disabled timer did not fire and the
  // first one did not repeat.
  StepSeconds(1.5);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(stopped.IsActive());
}

// A reward screen's power-up piece: icons and "x{0}" amounts at set-up; applying it adds the counts and
// floats "+n" 100 units up while it fades, then puts the text back and hides it.
TEST_F(PUControllerTest, BarButtonPulsesWhenThePressGetsToSelectingButNotWhenItOpensThePurchase) {
  auto haptics = std::make_shared<CountingHaptics>();
  Haptic::SetPlatformWrapper(haptics);
  Haptic::Init();
  Kiln::GameObject* barObject = Kiln::GameObject::Create("Power Up Bar");
  RectTransform::Ensure(*barObject);
  auto* owner = barObject->AddComponent<PUUIController>();
  PUUIBehavior* button = PUUIBehavior::Build(barObject->GetTransform(), {100.0f, 100.0f});
  PUBehavior* plank = PUController::GetPowerUpBehavior(PUType::DestroyPlank);
  button->Initialise(*plank, *owner);

  button->OnButtonClicked();
  EXPECT_EQ(PUController::SelectedPU(), plank);
  button->OnButtonClicked();
  EXPECT_EQ(PUController::SelectedPU(), nullptr) << "a second press disarms it";
  EXPECT_EQ(haptics->pulses, 2) << "both presses got to the selection, taken or not";

  PUController::SetPowerUpAmount(PUType::DestroyPlank, 0);
  button->OnButtonClicked();
  EXPECT_EQ(haptics->pulses, 2) << "with none left the press opens the purchase pop-up instead";
}

// A reward screen's power-up piece: icons and "x{0}" amounts at set-up; applying it adds the counts and
// floats "+n" 100 units up while it fades, then puts the text back and hides it.
TEST_F(PUControllerTest, RewardPieceShowsItsItemsAndAddsThemWithARisingText) {
  Kiln::GameObject* screen = Kiln::GameObject::Create("Reward Screen");
  RectTransform::Ensure(*screen);
  auto* reward = screen->AddComponent<PUReward>();
  auto label = [&](const char* name) {
    Kiln::GameObject* object = Kiln::GameObject::Create(name, &screen->GetTransform());
    RectTransform::Ensure(*object);
    return object->AddComponent<Text>();
  };
  PUReward::PUData plank;
  plank.powerUpType = PUType::DestroyPlank;
  plank.amount = 3;
  plank.amountText = label("Plank Amount");
  plank.purchaseFloatingText = label("Plank Float");
  // A start away from zero shows that the text rises from its own position and returns to it, here
  // y = 20.
  plank.purchaseFloatingText->Rect().SetAnchoredPosition({10.0f, 20.0f});
  PUReward::PUData screw;
  screw.powerUpType = PUType::RemoveScrew;
  screw.amount = 1;
  screw.textFormating = "";
  screw.amountText = label("Screw Amount");
  // The entries are copied, but the copies point to the same Text objects, so plank and screw can
  // still be used for the checks below. Changes to their plain fields must be made before this
  // line.
  reward->powerUps = {plank, screw};
  reward->Init();
  EXPECT_EQ(plank.amountText->text, "x3");
  EXPECT_EQ(screw.amountText->text, "1") << "an empty pattern writes the plain number";
  EXPECT_FALSE(plank.purchaseFloatingText->GetGameObject().ActiveSelf());

  reward->ApplyReward();
  // The screw entry sets no floating text, and its count is still added.
  EXPECT_EQ(Count(PUType::DestroyPlank), 2 + 3);
  EXPECT_EQ(Count(PUType::RemoveScrew), 1 + 1);
  Text& rising = *plank.purchaseFloatingText;
  EXPECT_EQ(rising.text, "+3");
  EXPECT_TRUE(rising.GetGameObject().ActiveSelf());
  // About halfway through the movement: the text is above its start and partly transparent. By 1.1
  // seconds it is hidden and back in place.
  StepSeconds(0.5);
  EXPECT_GT(rising.Rect().AnchoredPosition().y, 20.0f);
  EXPECT_LT(rising.GetColor().a, 1.0f);
  StepSeconds(0.6);
  EXPECT_FALSE(rising.GetGameObject().ActiveSelf());
  EXPECT_EQ(rising.Rect().AnchoredPosition().y, 20.0f) << "back at its start for the next time";
}

// After a use the power-up's message floats above the bar: from its authored place 50 units up, then hidden;
// a second use while it rises starts it again from that place.
TEST_F(PUControllerTest, FloatingMessageRisesAboveTheBarAndASecondUseRestartsIt) {
  Kiln::GameObject* barObject = Kiln::GameObject::Create("Power Up Bar");
  RectTransform::Ensure(*barObject);
  auto* owner = barObject->AddComponent<PUUIController>();
  Kiln::GameObject* messageObject = Kiln::GameObject::Create("Floating Text", &barObject->GetTransform());
  RectTransform* rect = RectTransform::Ensure(*messageObject);
  rect->SetAnchoredPosition({0.0f, 200.0f});
  rect->SetSizeDelta({400.0f, 60.0f});
  owner->floatingText = messageObject->AddComponent<Text>();
  owner->floatingTextRectTransform = rect;
  owner->floatingTextDelay = 1.0f;
  owner->floatingTextEasing = Ease::Type::Linear;
  messageObject->SetActive(false);
  owner->Initialise(*controller);

  PUBehavior& plank = Tap(PUType::DestroyPlank);
  plank.Settings().floatingMessage = "Plank gone!";
  owner->OnPowerUpUsed(plank);
  EXPECT_TRUE(messageObject->ActiveSelf());
  EXPECT_EQ(owner->floatingText->text, "Plank gone!");
  StepSeconds(0.5);
  const float halfWay = rect->AnchoredPosition().y;
  EXPECT_GT(halfWay, 210.0f);
  EXPECT_LT(halfWay, 240.0f);

  owner->OnPowerUpUsed(plank);
  EXPECT_FLOAT_EQ(rect->AnchoredPosition().y, 200.0f) << "a second use starts the rise again";
  StepSeconds(0.8);
  EXPECT_TRUE(messageObject->ActiveSelf()) << "the first rise's end does not hide the second";
  StepSeconds(0.4);
  EXPECT_FALSE(messageObject->ActiveSelf());
  EXPECT_FLOAT_EQ(rect->AnchoredPosition().y, 250.0f);

  plank.Settings().floatingMessage = "";
  owner->OnPowerUpUsed(plank);
  EXPECT_FALSE(messageObject->ActiveSelf()) << "an empty message floats nothing";
}

}  // namespace
}  // namespace Brindle
