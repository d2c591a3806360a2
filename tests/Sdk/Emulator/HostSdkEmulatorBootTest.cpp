/*
 * Runs a complete HostSdkEmulator over a temporary folder and checks the order, payload and thread
 * of its events, and what happens on restart and destruction. A test describes the platform in
 * profile JSON, boots with a RecordingListener, calls the emulator from the test thread and waits
 * for the worker before it compares. Fault switches such as DuplicateNext, PauseWorker and Refuse
 * are set on a booted emulator. Sign-in and accepted terms are kept in the data folder, so two
 * emulators over one folder act as two launches on one device.
 */
#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"

namespace Velmora::Sdk::Testing {
namespace {

TEST(HostSdkEmulatorBoot, SequenceOrderAndPayloadsOnAFreshDevice) {
  TempFolder dir;
  HostSdkEmulator emulator(ProfileFrom(R"({"accounts":[{"userId":"u-1","displayName":"Ann"}]})"), dir.Sub("data"));
  auto listener = std::make_shared<RecordingListener>();
  Boot(emulator, listener, std::make_shared<MemorySnapshotProvider>());

  // The whole list is compared, so an extra or missing event fails as well as a swapped one. Terms
  // are required and accepted without a call from the test, which is what a profile without a
  // terms member does.
  const std::vector<std::string> expected = {
      "OnInitResult",  "BootstrapProgress", "BootstrapProgress", "LoginStateChanged",
      "BootstrapProgress", "TermsRequired", "TermsAccepted",     "BootstrapProgress",
      "BootstrapReady", "CloudSyncStateChanged"};
  EXPECT_EQ(listener->Names(), expected);

  JsonValue init = ParseJson(listener->Named("OnInitResult")[0].payload);
  bool ok = false;
  // TryGetBool shows that the member exists and is a boolean; the second half checks its value.
  EXPECT_TRUE(JsonX::TryGetBool(JsonX::Get(&init, "ok"), ok) && ok);
  const std::string login = listener->Named("LoginStateChanged")[0].payload;
  EXPECT_EQ(TextMember(login, "userId"), "u-1");
  EXPECT_EQ(TextMember(login, "displayName"), "Ann");
  const std::string cloud = listener->Named("CloudSyncStateChanged")[0].payload;
  EXPECT_EQ(TextMember(cloud, "state"), "IDLE");
  JsonValue cloudValue = ParseJson(cloud);
  // TextMember would give an empty string for a missing code as well as for an empty one, so the
  // pointer is checked instead.
  EXPECT_EQ(JsonX::GetString(&cloudValue, "errorCode"), nullptr) << "a settled sync carries no error code";
  EXPECT_TRUE(emulator.isSignedIn());
  EXPECT_EQ(emulator.getUserId().value_or(""), "u-1");
  EXPECT_EQ(emulator.getDisplayName().value_or(""), "Ann");
}

TEST(HostSdkEmulatorBoot, AcceptedTermsAndSignInSurviveARestart) {
  TempFolder dir;
  const std::string profile = R"({"login":"interactive"})";
  {
    // The inner scope destroys the first emulator before the second opens the same folder.
    HostSdkEmulator first(ProfileFrom(profile), dir.Sub("data"));
    auto listener = std::make_shared<RecordingListener>();
    first.attachKiln(listener);
    first.initialize(nullptr, ValidConfig());
    first.bootstrap();
    // This event marks the point where the boot has stopped for a sign-in. loginInteractive is
    // called only then, and the boot goes on to BootstrapReady.
    ASSERT_TRUE(listener->WaitFor("LoginDiagnostic"));
    first.loginInteractive();
    ASSERT_TRUE(listener->WaitFor("BootstrapReady"));
  }
  // The profile is the same as before, so any difference in the events comes from the state on
  // disk.
  HostSdkEmulator second(ProfileFrom(profile), dir.Sub("data"));
  auto listener = std::make_shared<RecordingListener>();
  Boot(second, listener);
  // The device is still signed in, so the interactive login does not wait again; terms were accepted.
  EXPECT_EQ(listener->Count("LoginDiagnostic"), 0u);
  EXPECT_EQ(listener->Count("TermsRequired"), 0u);
  EXPECT_EQ(listener->Count("BootstrapReady"), 1u);
}

TEST(HostSdkEmulatorBoot, ManualTermsWaitForAcceptance) {
  TempFolder dir;
  HostSdkEmulator emulator(ProfileFrom(R"({"terms":{"mode":"manual","version":"7"}})"), dir.Sub("data"));
  auto listener = std::make_shared<RecordingListener>();
  emulator.attachKiln(listener);
  emulator.initialize(nullptr, ValidConfig());
  emulator.bootstrap();
  ASSERT_TRUE(listener->WaitFor("TermsRequired"));
  // Once the worker is idle no boot step is left to run, so the zero counts below mean that the
  // boot has stopped and is not merely slow.
  ASSERT_TRUE(emulator.WaitIdle());
  EXPECT_EQ(listener->Count("TermsAccepted"), 0u);
  EXPECT_EQ(listener->Count("BootstrapReady"), 0u);
  EXPECT_EQ(TextMember(listener->Named("TermsRequired")[0].payload, "version"), "7");
  // Acceptance resumes the same boot. There is no second bootstrap call, and the events run on to
  // the cloud state.
  emulator.acceptLegalDocuments();
  ASSERT_TRUE(listener->WaitFor("CloudSyncStateChanged"));
  EXPECT_EQ(listener->Count("TermsAccepted"), 1u);
}

TEST(HostSdkEmulatorBoot, FailuresFromTheProfileAndTheConfiguration) {
  struct Case {
    const char* name;
    const char* profile;
    std::string config;
    const char* event;      // the event that reports the failure
    const char* errorCode;  // its errorCode member
  };
  // The first and fourth rows fail through the profile's failures member, the second and third
  // through the configuration text, and the last through an empty account list. A configuration
  // that parses but lacks the app id gets the same code as one that is not JSON.
  const Case cases[] = {
      {"init failure", R"({"failures":{"init":{"errorCode":"APP_DISABLED","message":"no"}}})", ValidConfig(),
       "OnInitResult", "APP_DISABLED"},
      {"config not json", "{}", "not json", "OnInitResult", "CONFIG_INVALID"},
      {"config without app id", "{}", R"({"googleWebClientId":"c","directGameCenter":{"baseUrl":"https://x"}})",
       "OnInitResult", "CONFIG_INVALID"},
      {"bootstrap blocked", R"({"failures":{"bootstrapBlocked":{"errorCode":"REGION_BLOCKED","retryable":true}}})",
       ValidConfig(), "BootstrapBlocked", "REGION_BLOCKED"},
      {"no account", R"({"accounts":[]})", ValidConfig(), "BootstrapBlocked", "NO_ACCOUNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    HostSdkEmulator emulator(ProfileFrom(c.profile), dir.Sub("data"));
    auto listener = std::make_shared<RecordingListener>();
    emulator.attachKiln(listener);
    emulator.initialize(nullptr, c.config);
    // Bootstrap is called even where initialize fails, since the failure is known only from the
    // event. The later check for BootstrapReady shows that such a boot gets nowhere.
    emulator.bootstrap();
    ASSERT_TRUE(listener->WaitFor(c.event));
    ASSERT_TRUE(emulator.WaitIdle());
    const std::string payload = listener->Named(c.event)[0].payload;
    EXPECT_EQ(TextMember(payload, "errorCode"), c.errorCode);
    JsonValue value = ParseJson(payload);
    if (std::string(c.event) == "OnInitResult") {
      // Starting from true means that a value left untouched cannot pass for the expected false.
      bool ok = true;
      EXPECT_TRUE(JsonX::TryGetBool(JsonX::Get(&value, "ok"), ok));
      EXPECT_FALSE(ok);
      EXPECT_TRUE(JsonX::Has(&value, "message")) << "the native side reports its own failures with a message";
      EXPECT_FALSE(emulator.installBuiltinUi());
      EXPECT_FALSE(emulator.canUsePayments());
    }
    EXPECT_EQ(listener->Count("BootstrapReady"), 0u);
    // Only an init failure has to leave the user signed out. A boot that was blocked later makes
    // no such promise here.
    EXPECT_FALSE(emulator.isSignedIn() && std::string(c.event) == "OnInitResult");
  }
}

TEST(HostSdkEmulatorBoot, EveryCallbackArrivesOnTheWorkerThread) {
  TempFolder dir;
  HostSdkEmulator emulator(
      ProfileFrom(R"({"products":[{"id":"p","priceUsd":"1","reward":{"coins":5}}]})"), dir.Sub("data"));
  auto listener = std::make_shared<RecordingListener>();
  // Progress 3 gives the provider something worth saving; with 0 it would report nothing to keep.
  auto provider = std::make_shared<MemorySnapshotProvider>(3);
  auto catalog = std::make_shared<RecordingCatalogCallback>();
  Boot(emulator, listener, provider);
  emulator.requestStoreCatalog("r-1", catalog);
  ASSERT_TRUE(emulator.startConsumablePurchase("p", "c-1"));
  emulator.saveCloudNow("test");
  ASSERT_TRUE(listener->WaitFor("PurchaseVerified"));
  ASSERT_TRUE(catalog->WaitForAnswer());
  // The two waits above cover the purchase and the catalog. Idle also covers the cloud save, whose
  // events are not awaited by name.
  ASSERT_TRUE(emulator.WaitIdle());

  const std::thread::id caller = std::this_thread::get_id();
  // Collects the threads of events, provider calls and catalog answers in one set. The caller must
  // not be in it, and a single member means that one thread made all the calls.
  std::set<std::thread::id> seen;
  for (const RecordedEvent& e : listener->Events()) seen.insert(e.thread);
  for (std::thread::id id : provider->Threads()) seen.insert(id);
  for (const RecordedEvent& a : catalog->Answers()) seen.insert(a.thread);
  EXPECT_EQ(seen.count(caller), 0u);
  EXPECT_EQ(seen.size(), 1u) << "one worker thread delivers everything";
  // If the provider had never been called, its part of the thread check would have passed without
  // testing anything.
  EXPECT_FALSE(provider->Calls().empty());
}

TEST(HostSdkEmulatorFaults, DuplicateLateDelayedAndPausedDeliveries) {
  TempFolder dir;
  HostSdkEmulator emulator(
      ProfileFrom(R"({"products":[{"id":"p","reward":{"coins":5}}],"giftCodes":{"A":{"outcome":"used"}}})"),
      dir.Sub("data"));
  auto listener = std::make_shared<RecordingListener>();
  Boot(emulator, listener);

  // Duplicate: the same verification twice, same key.
  emulator.DuplicateNext("PurchaseVerified", 1);
  ASSERT_TRUE(emulator.startConsumablePurchase("p", "c-1"));
  ASSERT_TRUE(listener->WaitFor("PurchaseVerified", 2));
  auto verified = listener->Named("PurchaseVerified");
  EXPECT_EQ(verified[0].payload, verified[1].payload);

  // Late: the redeem result arrives after the IDLE report that normally follows it.
  listener->Clear();
  // Without the fault the result comes between the two state reports, as the paused part below
  // shows. Held back by 100 ms, it arrives after both.
  emulator.DeliverNextLate("RedeemResult", 100);
  emulator.redeemCode("A");
  ASSERT_TRUE(listener->WaitFor("RedeemResult"));
  const std::vector<std::string> lateOrder = {"RedeemStateChanged", "RedeemStateChanged", "RedeemResult"};
  EXPECT_EQ(listener->Names(), lateOrder);

  // Pause: nothing is delivered while the platform stops calling; everything comes, in order, after resume.
  listener->Clear();
  // Calls are still accepted while the worker is paused: the purchase below returns true although
  // nothing is delivered yet.
  emulator.PauseWorker();
  // The extra 30 ms apply to the purchase alone, so the redeem posted after it overtakes it.
  emulator.AddExtraDelay("purchase", 30);
  ASSERT_TRUE(emulator.startConsumablePurchase("p", "c-2"));
  emulator.redeemCode("A");
  // The wait of 150 ms is longer than the added 30 ms, so the delay alone cannot explain the
  // silence. It returns false because the held work is still pending.
  EXPECT_FALSE(emulator.WaitIdle(150));
  EXPECT_TRUE(listener->Events().empty());
  emulator.ResumeWorker();
  ASSERT_TRUE(listener->WaitFor("PurchaseVerified"));
  ASSERT_TRUE(emulator.WaitIdle());
  const std::vector<std::string> resumed = {"RedeemStateChanged", "RedeemResult", "RedeemStateChanged",
                                            "PurchaseStarted", "PurchaseVerified"};
  EXPECT_EQ(listener->Names(), resumed) << "the delayed purchase comes after the redeem posted later";
}

TEST(HostSdkEmulatorFaults, RefusalsAnswerFailures) {
  TempFolder dir;
  HostSdkEmulator emulator(ProfileFrom(R"({"products":[{"id":"p","reward":{"coins":5}}]})"), dir.Sub("data"));
  auto listener = std::make_shared<RecordingListener>();
  Boot(emulator, listener);
  // A count of 1 refuses a single call and is then spent. Given without a count, as for the
  // built-in UI below, a refusal is lifted by passing 0.
  emulator.Refuse(EmulatorRefusal::StartPurchase, 1);
  EXPECT_FALSE(emulator.startConsumablePurchase("p", "c-1"));
  EXPECT_TRUE(emulator.startConsumablePurchase("p", "c-2")) << "a counted refusal is used up";
  emulator.Refuse(EmulatorRefusal::BuiltinUi);
  EXPECT_FALSE(emulator.installBuiltinUi());
  emulator.Refuse(EmulatorRefusal::BuiltinUi, 0);
  EXPECT_TRUE(emulator.installBuiltinUi());
}

TEST(HostSdkEmulatorLifetime, DestructionWithPendingWorkIsCleanAndSilent) {
  TempFolder dir;
  // The listener and the callback are created outside the inner scope, so they outlive the
  // emulator and can be inspected after it is gone.
  auto listener = std::make_shared<RecordingListener>();
  auto catalog = std::make_shared<RecordingCatalogCallback>();
  {
    HostSdkEmulator emulator(
        ProfileFrom(R"({"products":[{"id":"p","reward":{"coins":5}}],"delaysMs":{"purchase":5000,"catalog":5000}})"),
        dir.Sub("data"));
    Boot(emulator, listener);
    // Drops the boot events, so anything found later must come from the unfinished work.
    listener->Clear();
    // Destruction meets three kinds of open work: a purchase and a catalog request that each wait
    // 5000 ms, and a cloud change posted while the worker is paused.
    ASSERT_TRUE(emulator.startConsumablePurchase("p", "c-1"));
    emulator.requestStoreCatalog("r", catalog);
    emulator.PauseWorker();
    emulator.markCloudDirty("x");
  }
  // Gives a stray delivery from around the time of destruction a chance to show up before the
  // lists are checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(listener->Events().empty());
  EXPECT_TRUE(catalog->Answers().empty());
}

TEST(HostSdkEmulatorLifetime, RestartNeedsAHandlerAndCallsItOffTheCallerThread) {
  TempFolder dir;
  HostSdkEmulator emulator(EmulatorProfile(), dir.Sub("data"));
  auto listener = std::make_shared<RecordingListener>();
  Boot(emulator, listener);
  EXPECT_FALSE(emulator.restartApplication()) << "without a handler nothing restarts, so it must not say done";

  // The handler runs on another thread, so the list it fills needs a lock, both there and in the
  // checks below.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::thread::id>> calls;
  emulator.SetRestartHandler([&](const std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back({reason, std::this_thread::get_id()});
  });
  EXPECT_TRUE(emulator.restartApplication());
  EXPECT_TRUE(emulator.signOutAndRestart());
  // Both calls return before their handler has run. Waiting for idle makes sure that both entries
  // are in the list before it is read.
  ASSERT_TRUE(emulator.WaitIdle());
  EXPECT_FALSE(emulator.isSignedIn());
  EXPECT_FALSE(emulator.getUserId().has_value());
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "restart_application");
  EXPECT_EQ(calls[1].first, "sign_out");
  EXPECT_NE(calls[0].second, std::this_thread::get_id());
  // The last event must carry no user id after the sign-out; TextMember gives an empty string for
  // a missing member as well.
  EXPECT_EQ(TextMember(listener->Events().back().payload, "userId"), "");
}

TEST(HostSdkEmulatorTelemetry, EventsAreRecordedAsJsonLinesBeforeTheFlushReports) {
  TempFolder dir;
  HostSdkEmulator emulator(EmulatorProfile(), dir.Sub("data"));
  auto listener = std::make_shared<RecordingListener>();
  Boot(emulator, listener);
  emulator.trackEvent("host_bootstrap_state", R"({"phase":"ready","result":"ok"})");
  // Properties that do not parse are not lost: the raw text is kept under propertiesText instead
  // of properties.
  emulator.trackEvent("odd", "not json");
  emulator.flushTelemetry();
  // The file is read only after this event, because the lines are on disk by the time the flush
  // reports.
  ASSERT_TRUE(listener->WaitFor("TelemetryStateChanged"));
  std::ifstream in(emulator.TelemetryPath());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two calls give two lines, so the boot adds no entries of its own to the file.
  ASSERT_EQ(lines.size(), 2u);
  JsonValue first = ParseJson(lines[0]);
  EXPECT_EQ(*JsonX::GetString(&first, "name"), "host_bootstrap_state");
  EXPECT_EQ(*JsonX::GetString(JsonX::Get(&first, "properties"), "phase"), "ready");
  EXPECT_EQ(TextMember(lines[1], "propertiesText"), "not json");
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
