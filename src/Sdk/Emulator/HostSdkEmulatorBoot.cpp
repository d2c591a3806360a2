// The emulator's initialize and boot flow: configuration check, login, terms, cloud restore, ready.

#include "Sdk/Emulator/HostSdkEmulator.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Engine/Errors.h"
#include "Sdk/Emulator/EmulatorFlows.h"
#include "Base/Text/JsonWriter.h"

namespace Velmora::Sdk {

namespace {

// Walks a game through start-up as a chain of posted steps: start, login, terms, cloud restore,
// ready. initialize stores initState, which BootStart checks, so it has to succeed before
// bootstrap can get past its first step. bootStage, guarded by mutex, tells whether the chain is
// idle, running, waiting for the player or done; loginInteractive and acceptLegalDocuments resume
// the two waits. The steps report through Emit after releasing the lock, and sign-in and terms
// acceptance are saved with SaveState before their events go out.
int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The light check of the configuration text initialize gets: a JSON object naming the client id and the
// direct game center app. "" when acceptable, else a sentence naming the member (never its value).
std::string CheckConfig(const std::string& configJson) {
  // The checks stop at the first problem, so a text with several reports only one: "[]" ends at
  // the root check and "{}" at googleWebClientId.
  JsonValue root;
  std::string error;
  if (!MiniJson::TryParse(std::string_view(configJson), root, error)) return "configuration is not valid json";
  if (!root.IsObject()) return "configuration root must be an object";
  if (JsonX::GetString(&root, "googleWebClientId") == nullptr) return "googleWebClientId is required";
  const JsonValue* center = JsonX::AsObject(JsonX::Get(&root, "directGameCenter"));
  if (center == nullptr) return "directGameCenter is required";
  if (JsonX::GetString(center, "baseUrl") == nullptr) return "directGameCenter.baseUrl is required";
  if (JsonX::GetString(center, "appId") == nullptr) return "directGameCenter.appId is required";
  return "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Initialize and boot

void HostSdkEmulator::attachKiln(std::shared_ptr<OrvaneSDK::IKilnEventListener> newListener) {
  std::lock_guard<std::mutex> lock(mutex);
  listener = std::move(newListener);
}

// Failures are ranked: a profile error or refusal hides a configuration problem. With
// initErrorCode set, initMode picks the form: "event" only sends OnInitResult, "throw" sends it
// and then throws, and any other value throws without sending it.
void HostSdkEmulator::initialize(void* /*activity*/, const std::string& configJson) {
  std::string payload;
  int64_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const std::string problem = CheckConfig(configJson);
    // The refusal is asked for only when the profile has no init error of its own. It carries no
    // code, so it is reported as INIT_FAILED.
    if (profile.failures.initErrorCode || TakeRefusalLocked(EmulatorRefusal::Initialize)) {
      initState = InitState::Failed;
      payload = JsonWriter()
                    .Bool("ok", false)
                    .Text("errorCode", profile.failures.initErrorCode.value_or("INIT_FAILED"))
                    .Text("message", profile.failures.initMessage)
                    .Finish();
    } else if (!problem.empty()) {
      initState = InitState::Failed;
      payload =
          JsonWriter().Bool("ok", false).Text("errorCode", "CONFIG_INVALID").Text("message", problem).Finish();
    } else {
      initState = InitState::Ok;
      payload = JsonWriter().Bool("ok", true).Finish();
    }
    delay = DelayLocked("init");
    // The outcome is known at once (so installBuiltinUi and canUsePayments answer right after this call);
    // only its event waits for the profile's delay, and bootstrap's events never overtake it.
    initResultDueMs = SteadyNowMs() + delay;
  }
  const std::string& mode = profile.failures.initMode;
  if (profile.failures.initErrorCode && mode != "event") {
    // The native call itself fails. With "throw" the platform has queued its own failure report first; wait
    // (bounded) until the worker has handed it on, so the caller finds it queued when the call returns.
    if (mode == "throw") {
      // The promise is shared because the wait below can give up before the worker runs the job; a
      // promise on this stack frame would then be gone when set_value is called.
      auto delivered = std::make_shared<std::promise<void>>();
      std::future<void> done = delivered->get_future();
      worker.Post([this, payload, delivered] {
        Emit("OnInitResult", payload);
        delivered->set_value();
      });
      // The result of the wait is ignored: after two seconds the exception is thrown even if the
      // event has not been emitted yet.
      done.wait_for(std::chrono::seconds(2));
    }
    throw Kiln::InvalidOperationError("emulated native initialize failure");
  }
  worker.Post([this, payload] { Emit("OnInitResult", payload); }, delay);
}

bool HostSdkEmulator::installBuiltinUi() {
  std::lock_guard<std::mutex> lock(mutex);
  if (initState != InitState::Ok) return false;
  // Without builtinUi in the profile the answer is false and no refusal is taken.
  return profile.builtinUi && !TakeRefusalLocked(EmulatorRefusal::BuiltinUi);
}

void HostSdkEmulator::bootstrap() {
  int64_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Idle and Done both let a new run start, so a call after a finished boot goes through the
    // whole chain again.
    if (bootStage == BootStage::Running || bootStage == BootStage::WaitingLogin ||
        bootStage == BootStage::WaitingTerms) {
      return;  // one bootstrap at a time; the running one reports the outcome
    }
    // Set before the job is posted, so a second call made before BootStart runs already returns
    // above.
    bootStage = BootStage::Running;
    // Waits for the step delay or the rest of the init delay, whichever is longer. With the init
    // event due at 1500, a call at 1100 with a step delay of 50 waits 400; at 2000 the difference
    // is -500 and the 50 applies.
    delay = std::max(DelayLocked("bootstrapStep"), initResultDueMs - SteadyNowMs());
  }
  worker.Post([this] { BootStart(); }, delay);
}

void HostSdkEmulator::BootStart() {
  bool initialized;
  {
    std::lock_guard<std::mutex> lock(mutex);
    initialized = initState == InitState::Ok;
    // Back to Idle before the event leaves, so a game that answers BootstrapBlocked with another
    // bootstrap call is not turned away as already running.
    if (!initialized) bootStage = BootStage::Idle;
  }
  if (!initialized) {
    Emit("BootstrapBlocked", JsonWriter()
                                 .Text("errorCode", "SDK_NOT_INITIALIZED")
                                 .Bool("retryable", true)
                                 .Text("message", "initialize did not succeed")
                                 .Finish());
    return;
  }
  Emit("BootstrapProgress", JsonWriter().Text("stage", "start").Finish());
  // A configured block comes after the "start" progress event, so the game sees a boot that began
  // and then stopped.
  if (profile.failures.bootstrapBlockedCode) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      bootStage = BootStage::Idle;
    }
    Emit("BootstrapBlocked", JsonWriter()
                                 .Text("errorCode", *profile.failures.bootstrapBlockedCode)
                                 .Bool("retryable", profile.failures.bootstrapBlockedRetryable)
                                 .Text("message", "bootstrap blocked by the platform")
                                 .Finish());
    return;
  }
  PostStep("bootstrapStep", [this] { BootLogin(); });
}

void HostSdkEmulator::BootLogin() {
  Emit("BootstrapProgress", JsonWriter().Text("stage", "login").Finish());
  if (profile.failures.readyWithoutAccount) {
    // A platform that reports ready before anyone signed in: nobody is signed in on this device.
    {
      std::lock_guard<std::mutex> lock(mutex);
      state.signedInUserId.clear();
    }
    SaveState();
    // Goes straight to ready, past terms and restore, which both work on a signed-in user.
    PostStep("bootstrapStep", [this] { BootReady(""); });
    return;
  }
  const EmulatorAccount* account = profile.ActiveAccount();
  bool wait = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (account == nullptr) {
      bootStage = BootStage::Idle;
    } else if (profile.interactiveLogin && state.signedInUserId != account->userId) {
      // Interactive sign-in: a device that is still signed in continues silently; otherwise wait for the
      // player (loginInteractive).
      bootStage = BootStage::WaitingLogin;
      wait = true;
    }
  }
  if (account == nullptr) {
    Emit("BootstrapBlocked", JsonWriter()
                                 .Text("errorCode", "NO_ACCOUNT")
                                 .Bool("retryable", true)
                                 .Text("message", "the profile has no account")
                                 .Finish());
    return;
  }
  if (wait) {
    Emit("LoginDiagnostic", JsonWriter().Text("state", "WAITING_FOR_USER").Finish());
    return;
  }
  // Runs for a device that was already signed in too, so LoginStateChanged is sent on this path as
  // well.
  SignIn(*account);
  PostStep("bootstrapStep", [this] { BootTerms(); });
}

void HostSdkEmulator::SignIn(const EmulatorAccount& account) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    state.signedInUserId = account.userId;
    cachedRemoteSnapshot.clear();
    // The game keeps one account's progress on a device and clears it when another account signs in, so what
    // this device synced for the others is no longer here: when one of them comes back, its cloud copy must
    // win over the fresh save the game starts.
    std::erase_if(state.cloudRevisionSeen, [&](const auto& seen) { return seen.first != account.userId; });
  }
  SaveState();
  Emit("LoginStateChanged", AccountPayload(true, &account));
}

void HostSdkEmulator::loginInteractive() {
  worker.Post([this] {
    const EmulatorAccount* account = profile.ActiveAccount();
    bool continueBoot = false;
    bool alreadySignedIn = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Testing and leaving WaitingLogin under one lock lets only one of several calls continue
      // the boot. Outside that wait the call only signs in.
      continueBoot = bootStage == BootStage::WaitingLogin;
      if (continueBoot) bootStage = BootStage::Running;
      alreadySignedIn = account != nullptr && state.signedInUserId == account->userId;
    }
    if (account == nullptr) {
      Emit("LoginDiagnostic", JsonWriter().Text("state", "NO_ACCOUNT").Finish());
      return;
    }
    // An account that is already signed in gets no second LoginStateChanged.
    if (!alreadySignedIn) SignIn(*account);
    if (continueBoot) PostStep("bootstrapStep", [this] { BootTerms(); });
  });
}

void HostSdkEmulator::BootTerms() {
  Emit("BootstrapProgress", JsonWriter().Text("stage", "terms").Finish());
  bool accepted;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = state.termsAccepted.find(state.signedInUserId);
    // Only the exact version counts: a user who accepted "1" is asked again once the profile says
    // "2".
    accepted = it != state.termsAccepted.end() && it->second == profile.termsVersion;
    // The wait is recorded before TermsRequired goes out; otherwise an acceptLegalDocuments
    // prompted by that event could find nothing waiting and be dropped.
    if (!accepted && profile.manualTerms) bootStage = BootStage::WaitingTerms;
  }
  if (!accepted) {
    Emit("TermsRequired", JsonWriter().Text("version", profile.termsVersion).Finish());
    if (profile.manualTerms) return;  // acceptLegalDocuments continues
    AcceptTerms(true);
  }
  PostStep("bootstrapStep", [this] { BootRestore(); });
}

void HostSdkEmulator::AcceptTerms(bool automatic) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // One entry per user, so accepting a new version replaces the old one. The user must be signed
    // in by now, as the entry is filed under signedInUserId.
    state.termsAccepted[state.signedInUserId] = profile.termsVersion;
  }
  SaveState();
  Emit("TermsAccepted",
       JsonWriter().Text("version", profile.termsVersion).Bool("automatic", automatic).Finish());
}

void HostSdkEmulator::acceptLegalDocuments() {
  worker.Post([this] {
    bool waiting;
    {
      std::lock_guard<std::mutex> lock(mutex);
      waiting = bootStage == BootStage::WaitingTerms;
      // A repeated call finds Running here and returns, so the restore is not posted twice.
      if (waiting) bootStage = BootStage::Running;
    }
    if (!waiting) return;  // nothing is asking for the terms
    AcceptTerms(false);
    PostStep("bootstrapStep", [this] { BootRestore(); });
  });
}

void HostSdkEmulator::BootRestore() {
  Emit("BootstrapProgress", JsonWriter().Text("stage", "cloud_restore").Finish());
  // A failed restore does not stop the boot; its code travels on to BootReady.
  const std::string errorCode = RestoreCloud();
  PostStep("bootstrapStep", [this, errorCode] { BootReady(errorCode); });
}

void HostSdkEmulator::BootReady(const std::string& cloudErrorCode) {
  const EmulatorAccount* account;
  {
    std::lock_guard<std::mutex> lock(mutex);
    account = SignedInAccountLocked();
    // Done is set before BootstrapReady, so a listener may start a new bootstrap from that event.
    bootStage = BootStage::Done;
  }
  Emit("BootstrapReady", AccountPayload(account != nullptr, account));
  // An empty code means the sync settled and gives IDLE; a code such as CLOUD_READ_FAILED gives
  // ERROR.
  Emit("CloudSyncStateChanged", CloudStatePayload(cloudErrorCode.empty() ? "IDLE" : "ERROR", cloudErrorCode));
  // Posted after both events, so recovered orders follow BootstrapReady. RecoverPurchases returns
  // at once when nobody is signed in.
  PostStep("verify", [this] { RecoverPurchases(); });
}

}  // namespace Velmora::Sdk
