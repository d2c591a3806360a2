/*
 * Runs the emulated store through purchases, gift codes and the product catalog, and checks the
 * events and JSON the game receives. A purchase is started, verified under a transaction key, and
 * stays open until finishPurchase names that key; an open one returns at a later bootstrap.
 * Several tests therefore build one emulator after another over the same data directory, whose
 * state file carries purchases from run to run. Answers arrive after the call has returned, so the
 * tests wait for an event, and for WaitIdle where it matters that nothing more follows.
 */
#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"
#include "Engine/Log.h"

namespace Velmora::Sdk::Testing {
namespace {

// The order of the products matters, because the catalog test reads them by position: 0 has a
// description, 1 has none and 2 is disabled. coins.slow leaves out the price text, so the price
// shown for it has to come from priceUsd.
const char* const StoreProfile = R"({
  "accounts":[{"userId":"buyer","displayName":"B"}],
  "products":[
    {"id":"coins.small","price":"$0.99","priceUsd":"0.99","reward":{"coins":500},"layout":"small","description":"Few"},
    {"id":"coins.slow","priceUsd":"4.99","reward":{"coins":3000},"pending":true},
    {"id":"coins.off","priceUsd":"1","reward":{"coins":1},"enabled":false}],
  "catalogRevision":4,
  "giftCodes":{
    "GIFT":{"outcome":"success","reward":{"coins":100}},
    "USED":{"outcome":"used"},
    "OLD":{"outcome":"expired"},
    "SLOW":{"outcome":"timeout"},
    "BUSYSERVER":{"outcome":"error","errorCode":"AUTH_SERVER","message":"try later"}}
})";

class StoreTest : public ::testing::Test {
 protected:
  // Boots an emulator over the fixture's data directory. keepBootEvents keeps what the bootstrap delivered
  // (redelivered purchases come right after it); otherwise the listener starts empty.
  std::unique_ptr<HostSdkEmulator> Start(const std::string& profile = StoreProfile, bool keepBootEvents = false) {
    // Each call opens the same data directory, so a second Start in a test carries on from the
    // state the first one left. The listener is replaced as well and holds the newest emulator's
    // events.
    auto emulator = std::make_unique<HostSdkEmulator>(ProfileFrom(profile), folder.Sub("data"));
    listener = std::make_shared<RecordingListener>();
    Boot(*emulator, listener);
    if (!keepBootEvents) listener->Clear();
    return emulator;
  }
  TempFolder folder;
  std::shared_ptr<RecordingListener> listener;
};

TEST_F(StoreTest, VerifiedPurchaseCarriesWhatThePurchaseServiceReads) {
  auto emulator = Start();
  EXPECT_TRUE(emulator->canUsePayments());
  // The first price is the profile's own text, the second is made from priceUsd, 4.99 becoming
  // $4.99. An unknown product gives no value at all, which a caller can tell from an empty price.
  EXPECT_EQ(emulator->getLocalizedProductPrice("coins.small").value_or(""), "$0.99");
  EXPECT_EQ(emulator->getLocalizedProductPrice("coins.slow").value_or(""), "$4.99");
  EXPECT_FALSE(emulator->getLocalizedProductPrice("nope").has_value());

  ASSERT_TRUE(emulator->startConsumablePurchase("coins.small", "cp-1"));
  ASSERT_TRUE(listener->WaitFor("PurchaseVerified"));
  const std::vector<std::string> order = {"PurchaseStarted", "PurchaseVerified"};
  // The whole list is compared, so an extra event, such as a pending or recovery notice for this
  // plain product, would fail here.
  EXPECT_EQ(listener->Names(), order);
  const std::string started = listener->Named("PurchaseStarted")[0].payload;
  EXPECT_EQ(TextMember(started, "clientPurchaseId"), "cp-1");
  const std::string verified = listener->Named("PurchaseVerified")[0].payload;
  EXPECT_FALSE(TextMember(verified, "transactionKey").empty());
  EXPECT_EQ(TextMember(verified, "productId"), "coins.small");
  EXPECT_EQ(TextMember(verified, "clientPurchaseId"), "cp-1");
  EXPECT_EQ(TextMember(verified, "authorityMode"), "DIRECT_GAMECENTER");
  EXPECT_EQ(TextMember(verified, "rewardJson"), "{\"coins\":500}");

  // The order is named by its transaction key, not by the client purchase id. Passing true reports
  // that the game has handled the reward, which leads to the state CONSUMED.
  emulator->finishPurchase(TextMember(verified, "transactionKey"), true);
  ASSERT_TRUE(listener->WaitFor("PurchaseFinished"));
  JsonValue finished = ParseJson(listener->Named("PurchaseFinished")[0].payload);
  // Starts as false and is read again after the call, so a missing member, one of the wrong type
  // and a false value all fail the check.
  bool handled = false;
  EXPECT_TRUE(JsonX::TryGetBool(JsonX::Get(&finished, "localHandled"), handled) && handled);
  EXPECT_EQ(*JsonX::GetString(&finished, "finalizationState"), "CONSUMED");
}

TEST_F(StoreTest, PurchaseOutcomesOtherThanAPlainVerification) {
  struct Case {
    const char* name;
    const char* profile;
    const char* product;
    std::vector<std::string> events;
  };
  // A piece of a profile that is not valid JSON by itself. The failure cases put an opening such
  // as {"failures":{...}, before it and a closing brace after it.
  const std::string base = R"("products":[{"id":"p","reward":{"coins":5}},{"id":"slow","reward":{"coins":5},"pending":true}])";
  const Case cases[] = {
      {"pending first", StoreProfile, "coins.slow", {"PurchaseStarted", "PurchasePending", "RecoveryStateChanged", "PurchaseVerified"}},
      {"unknown product", StoreProfile, "coins.none", {"PurchaseStarted", "PurchaseStartFailed"}},
      {"disabled product", StoreProfile, "coins.off", {"PurchaseStarted", "PurchaseStartFailed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each case: purchases are not finished here, and in a shared one an
    // open order would come back in the next case.
    TempFolder dir;
    HostSdkEmulator emulator(ProfileFrom(c.profile), dir.Sub("data"));
    auto events = std::make_shared<RecordingListener>();
    Boot(emulator, events);
    events->Clear();
    // The call returns true even for an unknown or disabled product. The request is accepted, and
    // the refusal follows as a PurchaseStartFailed event.
    ASSERT_TRUE(emulator.startConsumablePurchase(c.product, "cp"));
    ASSERT_TRUE(emulator.WaitIdle());
    EXPECT_EQ(events->Names(), c.events);
  }
  // One switch takes a list of product ids and the other a plain true; both reach the product p.
  const Case failures[] = {
      {"canceled", R"({"failures":{"purchaseCanceled":["p"]},)", "p", {"PurchaseStarted", "PurchaseCanceled"}},
      {"start failed", R"({"failures":{"purchaseStartFailed":true},)", "p", {"PurchaseStarted", "PurchaseStartFailed"}},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    HostSdkEmulator emulator(ProfileFrom(std::string(c.profile) + base + "}"), dir.Sub("data"));
    auto events = std::make_shared<RecordingListener>();
    Boot(emulator, events);
    events->Clear();
    ASSERT_TRUE(emulator.startConsumablePurchase(c.product, "cp"));
    ASSERT_TRUE(emulator.WaitIdle());
    EXPECT_EQ(events->Names(), c.events);
    // The last event is the one that reports the failure, and it must carry the id the game chose,
    // so that the game can tell which purchase ended.
    EXPECT_EQ(TextMember(events->Events().back().payload, "clientPurchaseId"), "cp");
  }
  // The platform refuses outright before initialize or without sign-in.
  TempFolder dir;
  HostSdkEmulator idle(ProfileFrom(StoreProfile), dir.Sub("data"));
  EXPECT_FALSE(idle.startConsumablePurchase("coins.small", "cp"));
  EXPECT_FALSE(idle.canUsePayments());
}

TEST_F(StoreTest, UnfinishedPurchaseIsDeliveredAgainAtTheNextBootstrapAndAFinishedOneIsNot) {
  std::string unfinishedKey;
  std::string finishedKey;
  {
    auto emulator = Start();
    ASSERT_TRUE(emulator->startConsumablePurchase("coins.small", "cp-1"));
    ASSERT_TRUE(emulator->startConsumablePurchase("coins.small", "cp-2"));
    // Keys are taken by position below, so both purchases must have been verified. The first event
    // belongs to cp-1, as the loop further down confirms.
    ASSERT_TRUE(listener->WaitFor("PurchaseVerified", 2));
    auto verified = listener->Named("PurchaseVerified");
    unfinishedKey = TextMember(verified[0].payload, "transactionKey");
    finishedKey = TextMember(verified[1].payload, "transactionKey");
    emulator->finishPurchase(finishedKey, true);
    ASSERT_TRUE(listener->WaitFor("PurchaseFinished"));
  }
  // Two runs show that delivery alone does not close an order: it comes back with the same key
  // until finishPurchase is called for it.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto emulator = Start(StoreProfile, true);
    auto again = listener->Named("PurchaseVerified");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(TextMember(again[0].payload, "transactionKey"), unfinishedKey);
    EXPECT_EQ(TextMember(again[0].payload, "clientPurchaseId"), "cp-1");
  }
  {
    auto emulator = Start(StoreProfile, true);
    emulator->finishPurchase(unfinishedKey, false);  // not handled: kept for the server, not redelivered
    ASSERT_TRUE(listener->WaitFor("PurchaseFinished"));
    EXPECT_EQ(TextMember(listener->Named("PurchaseFinished")[0].payload, "finalizationState"), "KEPT_FOR_SERVER");
  }
  // Both orders are closed by now, one with true and one with false, so there is nothing left to
  // deliver.
  auto emulator = Start(StoreProfile, true);
  EXPECT_EQ(listener->Count("PurchaseVerified"), 0u);
}

// Each run gets the purchase again although the run before finished it as handled, which sets this
// profile apart from the ones used above. The key stays the same across runs, and that is how a
// repeat can be recognised.
TEST_F(StoreTest, SampleProfileVerifiesOnePurchaseAndRedeliversItOncePerBootstrap) {
  EmulatorProfile profile;
  std::string error;
  ASSERT_TRUE(EmulatorProfile::TryLoadFile(std::string(VELMORA_SOURCE_ASSETS) + "/sample/emulator_profile.json",
                                           profile, error))
      << error;
  std::string firstKey;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    HostSdkEmulator emulator(profile, folder.Sub("sample"));
    auto events = std::make_shared<RecordingListener>();
    // The sample finishes every verified purchase, as handled.
    HostSdkEmulator* self = &emulator;
    // Set before Boot, because the purchase can be verified as soon as the bootstrap is through.
    // The handler calls back into the emulator while an event is being delivered, so
    // finishPurchase has to work from inside a listener.
    events->onEvent = [self](const std::string& name, const std::string& payload) {
      if (name == "PurchaseVerified") self->finishPurchase(TextMember(payload, "transactionKey"), true);
    };
    Boot(emulator, events);
    ASSERT_TRUE(events->WaitFor("PurchaseFinished"));
    ASSERT_TRUE(emulator.WaitIdle());
    auto verified = events->Named("PurchaseVerified");
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(TextMember(verified[0].payload, "rewardJson"), "{\"gold\":50}");
    // The first run supplies the key, so the comparison below gains its meaning in runs 1 and 2.
    if (run == 0) firstKey = TextMember(verified[0].payload, "transactionKey");
    EXPECT_EQ(TextMember(verified[0].payload, "transactionKey"), firstKey);
  }
}

// The purchase under pendingPurchases is started by the emulator itself, without a call from the
// game, and its id is remembered in the state file so that a restart does not buy it again.
const char* const PendingProfile = R"({
  "accounts":[{"userId":"buyer","displayName":"B"}],
  "products":[{"id":"gold","priceUsd":"0.99","reward":{"gold":50}}],
  "pendingPurchases":[{"id":"first","productId":"gold"}]
})";

// A file that cannot be opened gives an empty string, so WaitForStateText just tries again while
// the state file does not exist yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until the state file holds the text (real time, bounded).
bool WaitForStateText(const std::string& statePath, const std::string& text) {
  // 500 tries 10 ms apart make about 5 seconds, plus the time spent reading.
  for (int i = 0; i < 500; ++i) {
    if (ReadFile(statePath).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A purchase the store has taken payment for is kept until it is finished: an emulator that goes away (as a
// killed game does) after the purchase started and before it was verified delivers it after the next bootstrap.
TEST_F(StoreTest, PaidPurchaseKilledBeforeItsVerificationIsDeliveredAfterTheRestart) {
  std::string slowStart = PendingProfile;
  // The last closing brace ends the outer object, so the text put before it becomes one more
  // member of the profile. It starts with a comma because pendingPurchases comes before it.
  slowStart.insert(slowStart.rfind('}'), R"(,"delaysMs":{"purchase":60000})");
  struct Case {
    const char* name;
    std::string firstProfile;
    // Chooses which purchase is cut off: the game's own, or the one the profile starts.
    bool startedByTheGame;
  };
  const Case cases[] = {{"profile purchase waiting to start", slowStart, false},
                        {"game purchase waiting for verification", PendingProfile, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder data;
    const std::string statePath = data.Sub("data/host-sdk-emulator/emulator-state.json");
    {
      HostSdkEmulator emulator(ProfileFrom(c.firstProfile), data.Sub("data"));
      auto events = std::make_shared<RecordingListener>();
      emulator.attachKiln(events);
      emulator.initialize(nullptr, ValidConfig());
      emulator.bootstrap();
      ASSERT_TRUE(events->WaitFor("CloudSyncStateChanged"));
      // The doubled backslash leaves a backslash and an n in the searched text, which is how JSON
      // writes a newline. The raw file is thus searched for the account id and the purchase id
      // joined by one. Once they are there, the profile's purchase is recorded on disk.
      ASSERT_TRUE(WaitForStateText(statePath, "buyer\\nfirst"));
      if (c.startedByTheGame) {
        // Let the profile's own purchase through first, then slow the game's verification down.
        ASSERT_TRUE(events->WaitFor("PurchaseVerified"));
        emulator.finishPurchase(TextMember(events->Named("PurchaseVerified")[0].payload, "transactionKey"), true);
        ASSERT_TRUE(events->WaitFor("PurchaseFinished"));
        emulator.AddExtraDelay("verify", 60000);
        ASSERT_TRUE(emulator.startConsumablePurchase("gold", "cp-game"));
        // The profile's purchase accounts for the first PurchaseStarted, so the second one is the
        // game's.
        ASSERT_TRUE(events->WaitFor("PurchaseStarted", 2));
        // The event does not show that the order has reached the disk. The emulator is destroyed
        // right after this, and the next run knows what the file holds and nothing more.
        ASSERT_TRUE(WaitForStateText(statePath, "cp-game"));
      }
    }
    // The second run has no delays.
    HostSdkEmulator emulator(ProfileFrom(PendingProfile), data.Sub("data"));
    auto events = std::make_shared<RecordingListener>();
    emulator.attachKiln(events);
    emulator.initialize(nullptr, ValidConfig());
    emulator.bootstrap();
    ASSERT_TRUE(events->WaitFor("PurchaseVerified"));
    ASSERT_TRUE(emulator.WaitIdle());
    const auto verified = events->Named("PurchaseVerified");
    // In the game's case the profile purchase was finished in the first run, so a second event
    // here would mean that it had come back.
    ASSERT_EQ(verified.size(), 1u);
    if (c.startedByTheGame) {
      EXPECT_EQ(TextMember(verified[0].payload, "clientPurchaseId"), "cp-game");
    }
    EXPECT_EQ(TextMember(verified[0].payload, "rewardJson"), "{\"gold\":50}");
    EXPECT_EQ(events->Count("PurchaseStarted"), 0u) << "the order is delivered, not bought again";
  }
}

// A state file that does not read, or reads with members of the wrong kind, is replaced by its backup, so the
// profile's purchase is not bought a second time; with no usable copy the emulator says so and starts fresh.
TEST_F(StoreTest, DamagedStateFileFallsBackToItsBackup) {
  struct Case {
    const char* name;
    const char* mainText;
    bool damageBackup;
  };
  // The first text ends inside a string and does not parse. The next two parse, but hold an object
  // or a string where a list belongs, or a number as a transaction key. The last is valid JSON
  // that is not an object, and there the backup is broken as well.
  const Case cases[] = {{"torn main file", "{\"version\":1,\"deviceId\":\"", false},
                        {"wrong shapes", "{\"version\":1,\"purchases\":{},\"startedPendingPurchases\":\"first\"}", false},
                        {"wrong shape inside a purchase", "{\"purchases\":[{\"transactionKey\":7}]}", false},
                        {"both copies damaged", "[]", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder data;
    const std::string statePath = data.Sub("data/host-sdk-emulator/emulator-state.json");
    std::string firstKey;
    {
      HostSdkEmulator emulator(ProfileFrom(PendingProfile), data.Sub("data"));
      auto events = std::make_shared<RecordingListener>();
      Boot(emulator, events);
      ASSERT_TRUE(events->WaitFor("PurchaseVerified"));
      firstKey = TextMember(events->Named("PurchaseVerified")[0].payload, "transactionKey");
      emulator.finishPurchase(firstKey, true);
      ASSERT_TRUE(events->WaitFor("PurchaseFinished"));
      ASSERT_TRUE(emulator.WaitIdle());
    }
    // Without a backup the fallback cases would have nothing to fall back to, so the test stops
    // here if there is none.
    ASSERT_TRUE(std::filesystem::exists(statePath + ".bak"));
    std::ofstream(statePath, std::ios::binary | std::ios::trunc) << c.mainText;
    if (c.damageBackup) std::ofstream(statePath + ".bak", std::ios::binary | std::ios::trunc) << "{";

    // In place before the emulator is built, so the message is caught at whatever point the state
    // file is read.
    Kiln::LogCapture log;
    HostSdkEmulator emulator(ProfileFrom(PendingProfile), data.Sub("data"));
    auto events = std::make_shared<RecordingListener>();
    Boot(emulator, events);
    // The damaged main file is set aside under this name in all the cases, whether the backup
    // could be used or not.
    EXPECT_TRUE(std::filesystem::exists(statePath + ".corrupt"));
    if (c.damageBackup) {
      EXPECT_TRUE(log.ContainsFragment(Kiln::LogLevel::Error, "state file unreadable, starting fresh: "));
      // With no memory of the earlier run the profile's purchase starts as if for the first time.
      // This is the one case where that is expected, so the checks for the backup are skipped.
      EXPECT_TRUE(events->WaitFor("PurchaseStarted"));
      continue;
    }
    EXPECT_TRUE(log.ContainsFragment(Kiln::LogLevel::Warning, "state file damaged, using its backup: "));
    EXPECT_EQ(events->Count("PurchaseStarted"), 0u) << "the profile's purchase must not start again";
    // A loop and not a fixed count: the backup can be older than the lost main file and still show
    // the purchase as unfinished. It may then be delivered again, but under its old key.
    for (const RecordedEvent& e : events->Named("PurchaseVerified")) EXPECT_EQ(TextMember(e.payload, "transactionKey"), firstKey);
  }
}

TEST_F(StoreTest, GiftCodeOutcomes) {
  struct Case {
    const char* code;
    bool ok;
    const char* errorCode;
    const char* message;  // "" when not checked
  };
  // The order matters: the first entry uses the code up, so the same code must be refused in the
  // second. The spaces around it show that input is trimmed, and an input of spaces alone counts
  // as empty instead of as an unknown code.
  const Case cases[] = {
      {" GIFT ", true, "", ""},
      {"GIFT", false, "SERVER_REJECTED", "gift code already used"},
      {"USED", false, "SERVER_REJECTED", "gift code already used"},
      {"OLD", false, "SERVER_REJECTED", "gift code expired"},
      {"NOSUCH", false, "REDEEM_INVALID_CODE", ""},
      {"   ", false, "EMPTY_INPUT", ""},
      {"BUSYSERVER", false, "AUTH_SERVER", "try later"},
  };
  // One emulator serves the whole table, since the second case depends on what the first one did.
  auto emulator = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    listener->Clear();
    emulator->redeemCode(c.code);
    ASSERT_TRUE(listener->WaitFor("RedeemResult"));
    // The result is followed by one more state event. Waiting for idle makes sure it is there
    // before the list of three is compared.
    ASSERT_TRUE(emulator->WaitIdle());
    const std::vector<std::string> order = {"RedeemStateChanged", "RedeemResult", "RedeemStateChanged"};
    EXPECT_EQ(listener->Names(), order);
    EXPECT_EQ(TextMember(listener->Events().back().payload, "state"), "IDLE");
    const std::string payload = listener->Named("RedeemResult")[0].payload;
    JsonValue result = ParseJson(payload);
    // Starts as the opposite of the expected value, so a member that could not be read cannot pass
    // the comparison below by chance.
    bool ok = !c.ok;
    EXPECT_TRUE(JsonX::TryGetBool(JsonX::Get(&result, "ok"), ok));
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(TextMember(payload, "errorCode"), c.errorCode);
    EXPECT_EQ(TextMember(payload, "authorityMode"), "DIRECT_GAMECENTER");
    if (*c.message) {
      EXPECT_EQ(TextMember(payload, "message"), c.message);
    }
    if (c.ok) {
      EXPECT_FALSE(TextMember(payload, "transactionKey").empty());
      EXPECT_EQ(TextMember(payload, "rewardJson"), "{\"coins\":100}");
    }
  }
  listener->Clear();
  emulator->redeemCode("SLOW");
  // There is no result event to wait for, so idleness marks the end. The one event is the state
  // change at the start; the closing change to IDLE that the other codes get is absent too.
  ASSERT_TRUE(emulator->WaitIdle());
  const std::vector<std::string> noAnswer = {"RedeemStateChanged"};
  EXPECT_EQ(listener->Names(), noAnswer) << "a timed-out code gets no answer at all";

  // The used code stays used after a restart.
  emulator.reset();
  // The old emulator is gone by now, so the refusal below can come only from what was stored in
  // the data directory.
  emulator = Start();
  emulator->redeemCode("GIFT");
  ASSERT_TRUE(listener->WaitFor("RedeemResult"));
  EXPECT_EQ(TextMember(listener->Named("RedeemResult")[0].payload, "message"), "gift code already used");
}

TEST_F(StoreTest, CatalogAnswerEnvelope) {
  auto emulator = Start();
  auto callback = std::make_shared<RecordingCatalogCallback>();
  emulator->requestStoreCatalog("req-7", callback);
  ASSERT_TRUE(callback->WaitForAnswer());
  // Waiting for idle gives a second answer the time to show up, which makes the count of one below
  // meaningful.
  ASSERT_TRUE(emulator->WaitIdle());
  auto answers = callback->Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].name, "req-7");
  JsonValue envelope = ParseJson(answers[0].payload);
  // Each variable starts with a value the answer must not contain, so a member that was not read
  // is noticed.
  int64_t httpStatus = 0, code = -5, revision = -1;
  EXPECT_TRUE(JsonX::TryGetLong(JsonX::Get(&envelope, "httpStatus"), httpStatus));
  EXPECT_TRUE(JsonX::TryGetLong(JsonX::Get(&envelope, "code"), code));
  EXPECT_EQ(httpStatus, 200);
  EXPECT_EQ(code, 0);
  // The member must be present on success too, with an empty text. The check stops the test before
  // the result of Find is dereferenced.
  ASSERT_TRUE(JsonX::Has(&envelope, "error_code"));
  EXPECT_EQ(envelope.Find("error_code")->StringValue(), "");
  const JsonValue* data = JsonX::AsObject(JsonX::Get(&envelope, "data"));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(JsonX::TryGetLong(JsonX::Get(data, "revision"), revision));
  EXPECT_EQ(revision, 4);
  const JsonValue* iap = JsonX::AsArray(JsonX::Get(data, "iap"));
  ASSERT_NE(iap, nullptr);
  // The disabled product is listed as well, marked by its enabled member, so the count is three
  // and not two.
  ASSERT_EQ(iap->Items().size(), 3u);
  const JsonValue& first = iap->Items()[0];
  EXPECT_EQ(*JsonX::GetString(&first, "productId"), "coins.small");
  EXPECT_EQ(*JsonX::GetString(&first, "priceUsd"), "0.99");
  EXPECT_EQ(*JsonX::GetString(&first, "layout"), "small");
  EXPECT_EQ(*JsonX::GetString(&first, "description"), "Few");
  EXPECT_EQ(JsonX::Canonicalize(JsonX::Get(&first, "rewards")), "{\"coins\":500}");
  bool enabled = false;
  EXPECT_TRUE(JsonX::TryGetBool(JsonX::Get(&iap->Items()[2], "enabled"), enabled));
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(JsonX::Has(&iap->Items()[1], "description")) << "no description member when there is none";

  // Failure envelopes: the profile's server failure, an injected one, and the not-ready answer.
  struct Case {
    const char* name;
    // A factory, so each emulator is built when its turn comes in the loop and destroyed before
    // the next one.
    std::function<std::unique_ptr<HostSdkEmulator>()> make;
    int64_t httpStatus;
    const char* errorCode;
  };
  // Gives the emulator that is not initialized a directory without state from the booted ones.
  TempFolder other;
  const Case cases[] = {
      {"profile failure",
       [&] { return Start(R"({"failures":{"catalog":{"httpStatus":500,"code":7,"errorCode":"BOOM"}}})"); }, 500,
       "BOOM"},
      {"injected",
       [&] {
         auto e = Start();
         // Counts for one request, so the next catalog request is the one that gets the 503
         // answer.
         e->Refuse(EmulatorRefusal::Catalog, 1);
         return e;
       },
       503, "SERVER_ERROR"},
      {"not initialized",
       [&] { return std::make_unique<HostSdkEmulator>(ProfileFrom(StoreProfile), other.Sub("data")); }, 0,
       "SDK_NOT_READY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto failing = c.make();
    auto cb = std::make_shared<RecordingCatalogCallback>();
    // An emulator that is not ready also answers through the callback, so one wait covers all
    // three cases.
    failing->requestStoreCatalog("r", cb);
    ASSERT_TRUE(cb->WaitForAnswer());
    JsonValue answer = ParseJson(cb->Answers()[0].payload);
    // Starts at -1 because 0 is a real answer here: it is the status expected from the emulator
    // that is not initialized.
    int64_t status = -1;
    EXPECT_TRUE(JsonX::TryGetLong(JsonX::Get(&answer, "httpStatus"), status));
    EXPECT_EQ(status, c.httpStatus);
    EXPECT_EQ(*JsonX::GetString(&answer, "error_code"), c.errorCode);
    // The data member stays an object in failures too, so the envelope keeps the same shape for
    // whoever reads it.
    EXPECT_NE(JsonX::AsObject(JsonX::Get(&answer, "data")), nullptr);
  }
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
