#include "Sdk/Host/SdkHost.h"
#include "Engine/StaticReset.h"

// The boot is a routine on the host component rather than a chain of callbacks: the configuration load, the
// one-frame wait after a failed initialize and the retry wait read in order, and StopSession ends all of them
// by stopping this component's routines. Everything after Bootstrap() is driven by SDK events, handled one at
// a time on the main thread; the flags below decide when the game may be released.

#include <exception>
#include <memory>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Object.h"
#include "Engine/SceneManager.h"
#include "Framework/Initializer.h"
#include "Save/SaveController.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostDiagnostics.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/HostProgressSave.h"
#include "Sdk/Host/HostStaticReset.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHostConfig.h"
#include "Sdk/Host/SdkHostErrorPanel.h"
#include "Sdk/Host/SdkHostServices.h"
#include "Sdk/Host/SdkToast.h"

namespace Velmora::Sdk {

namespace {

constexpr const char* LogPrefix = "[Velmora][SDK] ";

// The payload as a JSON object, or nothing (a payload that is not an object counts as absent).
std::optional<JsonValue> ParseObject(const std::string& payloadJson) {
  JsonValue root;
  std::string error;
  if (!MiniJson::TryParse(payloadJson, root, error) || JsonX::AsObject(&root) == nullptr) return std::nullopt;
  return root;
}

// Gives "" for an absent payload as well as for a member GetString does not find, so callers treat
// "" as "no value".
std::string TextMember(const std::optional<JsonValue>& payload, const char* name) {
  if (!payload) return {};
  const std::string* text = JsonX::GetString(&*payload, name);
  return text != nullptr ? *text : std::string();
}

// True only when the payload exists, the member reads as a bool and that bool is true. A missing
// "ok" therefore counts as a failed initialize, and a missing "retryable" as fatal.
bool IsTrue(const std::optional<JsonValue>& payload, const char* name) {
  bool value = false;
  return payload && JsonX::TryGetBool(JsonX::Get(&*payload, name), value) && value;
}

bool IsPurchaseEvent(const std::string& name) {
  return name == "PurchaseStarted" || name == "PurchasePending" || name == "PurchaseCanceled" ||
         name == "PurchaseStartFailed" || name == "PurchaseVerified" || name == "ServerGrantResult" ||
         name == "PurchaseFinished" || name == "RecoveryStateChanged";
}

bool IsRedeemEvent(const std::string& name) { return name == "RedeemStateChanged" || name == "RedeemResult"; }

void LogEvent(const std::string& eventName) { Kiln::Log::Info(std::string(LogPrefix) + "event: " + eventName); }

// Only the level is taken from the payload; the logged line is fixed text, so the SDK's own
// message never reaches the log here. An unknown or missing level is logged as info.
void LogNativeDiagnostic(const std::string& payloadJson) {
  std::string level = TextMember(ParseObject(payloadJson), "level");
  const std::string line = std::string(LogPrefix) + "Native SDK diagnostic";
  if (level == "error") Kiln::Log::Error(line);
  else if (level == "warn") Kiln::Log::Warning(line);
  else Kiln::Log::Info(line);
}

}  // namespace

// --- session values ---

void SdkHost::UnloadStatic() {
  instance = nullptr;
  generation = 0;
  isReady = false;
}

// --- creation ---

SdkHost* SdkHost::EnsureCreated(bool gateGameStart) {
  if (instance != nullptr) {
    // The gate is ORed so that a later caller passing false cannot lift a gate set earlier: true,
    // then false, stays true.
    instance->gateGameStart = instance->gateGameStart || gateGameStart;
    return instance;
  }
  Kiln::GameObject* object = Kiln::GameObject::Create(ObjectName);
  Kiln::DontDestroyOnLoad(object);
  object->SetHidden(true);
  SdkHost* host = object->AddComponent<SdkHost>();
  host->gateGameStart = gateGameStart;
  return host;
}

void SdkHost::Awake() {
  if (instance != nullptr && instance != this) {
    // The flag makes Start and OnDestroy skip their work for the surplus component. Without it,
    // the surplus one would boot a second session, or cut the first host's SDK subscription when
    // destroyed.
    duplicate = true;
    Kiln::Destroy(&GetGameObject());
    return;
  }
  instance = this;
}

void SdkHost::Start() {
  if (!duplicate) BeginBoot();
}

void SdkHost::OnDestroy() {
  if (duplicate) return;
  if (instance == this) instance = nullptr;
  // Both the save callback and the event handler hold a raw pointer to this component, so they
  // have to be removed before it is gone.
  UnsubscribeFromLocalSaves();
  SdkBridge::RemoveEventHandler(OrvaneSDK::SdkEventHandler::Bind<&SdkHost::HandleEvent>(this));
  eventSubscribed = false;
  SdkBridge::Unsubscribe();
}

// --- boot ---

void SdkHost::BeginBoot() {
  // configAttempt is deliberately not reset below: ConfigRetryRoutine comes back through this
  // method, and zeroing the count each time would keep it at 1 and never reach the error panel.
  if (booting || duplicate) return;
  booting = true;
  SubscribeToLocalSaves();
  // Example: the first boot runs as generation 1; a retry from the panel stops the session (2) and
  // boots again (3), so results recorded under 1 no longer match.
  generation += 1;
  isReady = false;
  lastInitError.reset();
  receivedNativeInitFailure = false;
  ownershipBlocked = false;
  sdkBootstrapReady = false;
  initialCloudSyncCompleted = false;
  HostOwnership::ResetSession();
  SdkHostServices::ResetSaveStoreSession();
  StartRoutine(BootRoutine());
}

Kiln::Routine SdkHost::BootRoutine() {
  SdkBridge::EnsureDispatcher();
  // Subscribed before Initialize, because OnInitResult can be raised during that call and carries
  // the error code read below.
  SubscribeToSdkEvents();

  bool configOk = false;
  std::string configCode;
  // The callback writes into this routine's locals, which stay alive while the routine is
  // suspended on the co_await.
  co_await SdkHostConfig::Load([&](bool ok, const std::string& code) {
    configOk = ok;
    configCode = code;
  });
  if (!configOk) {
    // Cleared before the failure is handled, since the retry started there calls BeginBoot only
    // when no boot is running. Every exit of this routine clears the flag.
    booting = false;
    HostDiagnostics::BootstrapState("config", "failed", configCode);
    HandleConfigFailure();
    co_return;
  }
  // A successful load ends the run of failures, so a later boot has the full number of attempts
  // again.
  configAttempt = 0;
  SdkHostServices::InitializeCatalog(*this, generation);

  SdkHostServices::InstallSnapshotProviderFactory();
  if (!SdkBridge::Initialize(SdkHostConfig::RawJson())) {
    // An OnInitResult queued during the call is delivered during the next frame's update, before this
    // routine resumes, so its error code and native message are known below.
    co_await Kiln::NextFrame();
    booting = false;
    // The fallback applies when no failed OnInitResult has been handled by now.
    const std::string code = lastInitError.value_or("CONFIG_INVALID");
    Kiln::Log::Warning(std::string(LogPrefix) + "initialize failed: " + code);
    HostDiagnostics::BootstrapState("initialize", "failed", code);
    // The native side shows its own failure; the host adds nothing over it.
    if (receivedNativeInitFailure) co_return;
    ShowPanel(SdkToast::ServiceStartFailed, false);
    co_return;
  }
  // The built-in UI and the snapshot provider have to be in place before Bootstrap; if either
  // fails, the bootstrap is not started and the player gets the panel.
  if (!SdkBridge::InstallBuiltinUi()) {
    FailStart("ui", "UI_CREATE_FAILED");
    co_return;
  }
  if (!SdkBridge::SetSnapshotProvider()) {
    FailStart("snapshot_provider", "NOT_READY");
    co_return;
  }
  HostDiagnostics::BootstrapState("bootstrap", "started", "");
  SdkBridge::Bootstrap();
  // Only the routine is over here. The session becomes ready later, when events lead
  // TryFinishStartup to set isReady.
  booting = false;
}

void SdkHost::FailStart(const std::string& phase, const std::string& code) {
  booting = false;
  HostDiagnostics::BootstrapState(phase, "failed", code);
  ShowPanel(SdkToast::ServiceStartFailed, false);
}

void SdkHost::SubscribeToSdkEvents() {
  SdkBridge::Subscribe();
  // The bridge subscription is renewed on each call, but the handler is added once per session.
  // Removing it before adding it keeps a leftover registration from delivering each event twice.
  if (eventSubscribed) return;
  OrvaneSDK::SdkEventHandler handler = OrvaneSDK::SdkEventHandler::Bind<&SdkHost::HandleEvent>(this);
  SdkBridge::RemoveEventHandler(handler);
  SdkBridge::AddEventHandler(handler);
  eventSubscribed = true;
}

// Leaves eventSubscribed as it is; StopSession and OnDestroy clear it themselves. If it stayed
// true, the next boot would not add its handler.
void SdkHost::UnsubscribeFromSdkEvents() {
  SdkBridge::RemoveEventHandler(OrvaneSDK::SdkEventHandler::Bind<&SdkHost::HandleEvent>(this));
  SdkBridge::Unsubscribe();
}

void SdkHost::SubscribeToLocalSaves() {
  // A configuration retry boots again without StopSession, so the earlier callback is removed
  // first; otherwise each retry would add another one.
  UnsubscribeFromLocalSaves();
  saveCompletedToken = SaveController::SaveCompleted.Add(
      [this](bool success, const std::string&) { OnLocalSaveCompleted(success); });
}

void SdkHost::UnsubscribeFromLocalSaves() {
  if (saveCompletedToken) SaveController::SaveCompleted.Remove(*saveCompletedToken);
  saveCompletedToken.reset();
}

void SdkHost::HandleConfigFailure() {
  SdkToast::ShowStartup(SdkToast::ConfigLoadFailed);
  configAttempt += 1;
  if (configAttempt <= MaxConfigAttempts - 1) {
    StartRoutine(ConfigRetryRoutine());
    return;
  }
  ShowPanel(SdkToast::ConfigLoadFailed, false);
}

Kiln::Routine SdkHost::ConfigRetryRoutine() {
  co_await Kiln::WaitRealtime(ConfigRetryDelay);
  if (!booting) BeginBoot();
}

void SdkHost::ShowPanel(const std::string& message, bool restartAction) {
  // The panel can outlive this component, so its action holds an object pointer and does nothing
  // once the host is gone.
  Kiln::ObjectPtr<SdkHost> self(this);
  SdkHostErrorPanel::Show(message, [self, restartAction] {
    SdkHost* host = self.Get();
    if (host == nullptr) return;
    if (restartAction) host->RestartApplication();
    else host->RetryAfterFailure();
  });
}

void SdkHost::RetryAfterFailure() {
  // Stopping comes first: it ends the routines and event delivery before the bridge is reset,
  // clears booting so that BeginBoot is not refused, and zeroes configAttempt for a fresh set of
  // loads.
  StopSession();
  SdkBridge::ResetForColdStart();
  AccountScope::Clear();
  SdkHostErrorPanel::Hide();
  BeginBoot();
}

void SdkHost::RestartApplication() {
  // Pressing the button has already hidden the panel and used up its action, so a refused restart
  // shows it again with the same action.
  if (!SdkBridge::RestartApplication()) ShowPanel(SdkToast::SaveRestorePending, true);
}

// --- events ---

void SdkHost::HandleEvent(const std::string& eventName, const std::string& payloadJson) {
  // Exceptions end here, so a failing handler does not throw into the caller that delivers events.
  // Only the event name and error type are logged, not the payload.
  try {
    if (eventName == "OnInitResult") {
      HandleInitResult(payloadJson);
    } else if (eventName == "BootstrapProgress" || eventName == "LoginStateChanged") {
      // Either event may be the first at which the user id is known, so ownership is tried on
      // both.
      TryResolveOwnership();
      LogEvent(eventName);
    } else if (eventName == "BootstrapReady") {
      HandleReady();
    } else if (eventName == "BootstrapBlocked") {
      HandleBlocked(payloadJson);
    } else if (eventName == "CloudSyncStateChanged") {
      HandleCloudState(payloadJson);
    } else if (IsPurchaseEvent(eventName)) {
      SdkHostServices::HandlePurchaseEvent(eventName, payloadJson);
    } else if (IsRedeemEvent(eventName)) {
      SdkHostServices::HandleRedeemEvent(eventName, payloadJson);
    } else if (eventName == "SdkLog") {
      LogNativeDiagnostic(payloadJson);
    } else {
      LogEvent(eventName);
    }
  } catch (const std::exception& failure) {
    Kiln::Log::Error(std::string(LogPrefix) + "event handling failed: " + eventName + " " +
                     Kiln::ErrorTypeName(failure));
  } catch (...) {
    Kiln::Log::Error(std::string(LogPrefix) + "event handling failed: " + eventName + " UnknownError");
  }
}

void SdkHost::HandleInitResult(const std::string& payloadJson) {
  std::optional<JsonValue> payload = ParseObject(payloadJson);
  if (IsTrue(payload, "ok")) return;
  std::string code = TextMember(payload, "errorCode");
  // A failure without a code gets the general one, which a later code may still replace: "" and
  // then "NOT_READY" leaves NOT_READY, and a further code changes nothing.
  if (code.empty()) code = "CONFIG_INVALID";
  // A more specific code that arrived first is kept.
  if (!lastInitError || *lastInitError == "CONFIG_INVALID") lastInitError = code;
  // Only the member's presence counts, not its content. It makes BootRoutine end without showing
  // the host's panel.
  if (payload && JsonX::Has(&*payload, "message")) receivedNativeInitFailure = true;
}

// Only records the state: no flag changes, so a later BootstrapReady can still finish the startup.
void SdkHost::HandleBlocked(const std::string& payloadJson) {
  std::optional<JsonValue> payload = ParseObject(payloadJson);
  const std::string code = TextMember(payload, "errorCode");
  HostDiagnostics::BootstrapState("blocked", IsTrue(payload, "retryable") ? "retryable" : "fatal", code);
  Kiln::Log::Info(std::string(LogPrefix) + "bootstrap blocked: " + AccountScope::LogSnippet(code, 40));
}

void SdkHost::TryResolveOwnership() {
  // A failed resolution holds until the next BeginBoot clears it, so further events neither try
  // again nor show the panel again.
  if (ownershipBlocked) return;
  const std::string hash = AccountScope::Hash(SdkBridge::GetUserId());
  // Without an account hash nothing is decided yet. This is no failure here; HandleReady reports
  // it if it still holds at the ready event.
  if (hash.empty()) return;
  std::string detail;
  OwnershipResolution resolution = HostOwnership::Resolve(hash, detail);
  switch (resolution) {
    case OwnershipResolution::ClearFailed:
    case OwnershipResolution::PersistFailed:
    case OwnershipResolution::BindingCorrupt:
      ownershipBlocked = true;
      Kiln::Log::Error(std::string(LogPrefix) + "account ownership resolution failed (" +
                       OwnershipResolutionName(resolution) + "): " + detail);
      HostDiagnostics::BootstrapState("ownership", "failed", "ACCOUNT_OWNERSHIP");
      ShowPanel(SdkToast::ServiceStartFailed, false);
      return;
    // This method runs on several events per session, so the repeated outcome is not logged.
    case OwnershipResolution::AlreadyBound:
      return;
    default:
      Kiln::Log::Info(std::string(LogPrefix) + "account ownership: " + OwnershipResolutionName(resolution));
      return;
  }
}

void SdkHost::HandleReady() {
  if (isReady) return;
  // A last try, in case the account became known only with this event.
  TryResolveOwnership();
  // No panel is shown here because TryResolveOwnership showed one when it set the flag.
  if (ownershipBlocked) {
    HostDiagnostics::BootstrapState("ready", "blocked_ownership", "ACCOUNT_OWNERSHIP");
    Kiln::Log::Error(std::string(LogPrefix) + "ready is blocked: local save ownership could not be resolved.");
    return;
  }
  if (HostOwnership::IsResolvedFor(AccountScope::Hash(SdkBridge::GetUserId()))) {
    // Remembered so that a cloud sync settling later can finish the startup without another ready
    // event.
    sdkBootstrapReady = true;
    TryFinishStartup();
    return;
  }
  HostDiagnostics::BootstrapState("ready", "blocked_account", "ACCOUNT_UNKNOWN");
  Kiln::Log::Error(std::string(LogPrefix) + "ready is withheld: the account or its ownership is not resolved.");
  ShowPanel(SdkToast::ServiceStartFailed, false);
}

void SdkHost::HandleCloudState(const std::string& payloadJson) {
  std::optional<JsonValue> payload = ParseObject(payloadJson);
  const std::string state = TextMember(payload, "state");
  const std::string code = TextMember(payload, "errorCode");
  HostDiagnostics::SyncState(state, code);
  // Settled means IDLE or DIRTY with no error code; "DIRTY" with a code does not count. Once set,
  // the flag stays for the session, whatever later sync states report.
  if (!initialCloudSyncCompleted && code.empty() && (state == "IDLE" || state == "DIRTY")) {
    initialCloudSyncCompleted = true;
    TryFinishStartup();
  }
}

void SdkHost::TryFinishStartup() {
  if (isReady || !sdkBootstrapReady || ownershipBlocked) return;
  if (!HostOwnership::IsResolvedFor(AccountScope::Hash(SdkBridge::GetUserId()))) return;
  bool hasLocalProgress = false;
  if (!initialCloudSyncCompleted) {
    try {
      hasLocalProgress = SdkHostServices::HasPersistedLocalProgress();
    } catch (const std::exception& failure) {
      Kiln::Log::Warning(std::string(LogPrefix) + "Unable to verify local progress: " + Kiln::ErrorTypeName(failure));
    }
  }
  if (!initialCloudSyncCompleted && !hasLocalProgress) {
    HostDiagnostics::BootstrapState("ready", "blocked_cloud", "SAVE_RESTORE_PENDING");
    ShowPanel(SdkToast::SaveRestorePending, true);
    return;
  }
  isReady = true;
  SdkHostErrorPanel::Hide();
  AccountScope::Capture();
  SdkHostServices::ResetPurchases();
  SdkHostServices::ResetRedeems();
  HostDiagnostics::BootstrapState("ready", "ok", "");
  SdkHostServices::PrefetchCatalog();
  SdkHostServices::RecoverRedeemReceipts();
  // Telemetry never holds the game: a flush the platform call raises on must not skip the release (a later
  // BootstrapReady finds the session ready and would not release it either).
  try {
    SdkBridge::FlushTelemetry();
  } catch (const std::exception& failure) {
    Kiln::Log::Warning(std::string(LogPrefix) + "telemetry flush skipped: " + Kiln::ErrorTypeName(failure));
  }
  ReleaseGame();
}

void SdkHost::ReleaseGame() {
  if (!gateGameStart) return;
  if (ownershipBlocked) {
    Kiln::Log::Error(std::string(LogPrefix) + "game flow is blocked by unresolved account ownership.");
    return;
  }
  // Cleared before loading, so a second call returns at the top instead of loading the game twice.
  gateGameStart = false;
  Brindle::Initializer* initializer = Brindle::Initializer::Instance();
  if (initializer == nullptr) {
    Kiln::Log::Error(std::string(LogPrefix) + "Initializer was not found; the game flow cannot be released.");
    return;
  }
  initializer->LoadGameWithLoadingScreen();
}

void SdkHost::OnLocalSaveCompleted(bool success) {
  // A save asks for an upload only if it succeeded in a ready session with the SDK initialized,
  // and not while dirty marking is suppressed.
  if (success && isReady && SdkBridge::IsInitialized() && !SaveController::IsDirtyMarkingSuppressed()) {
    HostProgressSave::RequestBusinessSave("local_save_committed", false);
  }
}

// --- stop and reboot ---

void SdkHost::StopSession() {
  // The flags fall and the generation rises before the routines stop and the services reset, so
  // code run by those steps already sees a stopped session.
  isReady = false;
  sdkBootstrapReady = false;
  initialCloudSyncCompleted = false;
  eventSubscribed = false;
  booting = false;
  gateGameStart = true;
  configAttempt = 0;
  generation += 1;
  StopAllRoutines();
  UnsubscribeFromLocalSaves();
  UnsubscribeFromSdkEvents();
  SdkHostServices::ResetPurchases();
  SdkHostServices::ResetRedeems();
  SdkHostServices::CloseGiftCodePanel();
  // The catalog gets the new generation before its reset, so the reset runs under the stopped
  // session's number.
  SdkHostServices::SetCatalogSessionGeneration(generation);
  SdkHostServices::ResetCatalog();
}

void SdkHost::RebootInProcess() {
  // eventSubscribed stands for a session that still needs stopping; after a StopSession it is
  // false and the step is skipped.
  if (eventSubscribed) StopSession();
  AccountScope::Clear();
  SdkBridge::OnHostDestroy();
  SdkBridge::ResetForColdStart();
  HostStaticReset::ResetAll();
  HostStaticReset::ResetInitializer();
  SdkHostErrorPanel::Hide();
  // The scene load comes last, so the first scene starts against a bridge and statics that are
  // already reset.
  Kiln::SceneManager::LoadScene(0);
}

// --- application lifecycle ---

void SdkHost::OnApplicationPause(bool paused) {
  if (!SdkBridge::IsInitialized()) return;
  if (paused) {
    SdkBridge::OnHostPause();
    SdkBridge::OnHostStop();
    return;
  }
  SdkBridge::OnHostResume();
  // The SDK is resumed before the store screen is told, and the store is told only while it is
  // displayed.
  if (SdkHostServices::IsStoreScreenDisplayed()) SdkHostServices::OnStoreResumed();
}

void SdkHost::OnApplicationQuit() {
  // Quitting sends the same pause and stop as going to the background, then the final destroy.
  SdkBridge::OnHostPause();
  SdkBridge::OnHostStop();
  SdkBridge::OnHostDestroy();
}

// The host survives an in-process reboot and boots again; only tests put its session values back.
KILN_STATIC_RESET("SdkHost", Kiln::ResetScope::Process, &SdkHost::UnloadStatic,
                  [] { return Kiln::ResetStateText(SdkHost::Instance() != nullptr, SdkHost::Generation(), SdkHost::IsReady()); })

}  // namespace Velmora::Sdk
