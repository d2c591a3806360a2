// The emulator runs every flow as a chain of small steps on its worker: each step does one thing (emit an
// event, ask the snapshot provider, persist state) and posts the next one after the profile's delay. That
// keeps callbacks off the caller's thread, lets tests delay, pause, duplicate or reorder deliveries at one
// seam (Emit), and lets a flow stop and wait for the app (interactive login, manual terms) without a thread
// of its own. State that a restart must keep is written before the event that depends on it is emitted.

#include "Sdk/Emulator/HostSdkEmulator.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <span>

#include "Engine/Application.h"
#include "Engine/Clock.h"
#include "Engine/DurableFileStore.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Sdk/Emulator/EmulatorJsonWriter.h"
#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/RandomId.h"

namespace Velmora::Sdk {

namespace {

constexpr const char* AuthorityMode = "DIRECT_GAMECENTER";
constexpr const char* LogPrefix = "[HostSdkEmulator] ";

struct DefaultSettings {
  std::mutex mutex;
  std::string profilePath;
  std::string dataDirectory;
  std::weak_ptr<HostSdkEmulator> active;  // the emulator made from the defaults last
  HostSdkEmulator::RestartHandler restartHandler;
};

DefaultSettings& Defaults() {
  static DefaultSettings settings;
  return settings;
}

std::string ResolveFolder(const std::string& dataDirectory, const std::string& folder) {
  std::filesystem::path path(folder);
  if (path.is_relative()) path = std::filesystem::path(dataDirectory) / path;
  return path.lexically_normal().string();
}

int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& item : list) {
    if (item == value) return true;
  }
  return false;
}

// The light check of the configuration text initialize gets: a JSON object naming the client id and the
// direct game center app. "" when acceptable, else a sentence naming the member (never its value).
std::string CheckConfig(const std::string& configJson) {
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

std::string AccountPayload(bool signedIn, const EmulatorAccount* account) {
  EmulatorJsonWriter writer;
  writer.Bool("signedIn", signedIn);
  if (account != nullptr) writer.Text("userId", account->userId).Text("displayName", account->displayName);
  return writer.Finish();
}

std::string CloudStatePayload(const std::string& state, const std::string& errorCode) {
  EmulatorJsonWriter writer;
  writer.Text("state", state);
  if (!errorCode.empty()) writer.Text("errorCode", errorCode);
  return writer.Finish();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and defaults

HostSdkEmulator::HostSdkEmulator(EmulatorProfile profileIn, std::string dataDirectoryIn)
    : profile(std::move(profileIn)),
      dataDirectory(std::move(dataDirectoryIn)),
      stateFolder(ResolveFolder(dataDirectory, profile.stateFolder)),
      cloudFolder(ResolveFolder(dataDirectory, profile.cloudFolder)),
      cloud(cloudFolder) {
  std::string error;
  const std::string path = (std::filesystem::path(stateFolder) / EmulatorState::FileName).string();
  bool usedBackup = false;
  const bool loaded = EmulatorState::TryLoad(path, state, error, usedBackup);
  if (!loaded || usedBackup) {
    // The damaged file goes aside for inspection; left in place, the next write would turn it into the backup
    // and replace the good copy.
    std::error_code ec;
    std::filesystem::rename(path, path + ".corrupt", ec);
    if (usedBackup) Kiln::Log::Warning(std::string(LogPrefix) + "state file damaged, using its backup: " + error);
    else Kiln::Log::Error(std::string(LogPrefix) + "state file unreadable, starting fresh: " + error);
  }
  if (state.deviceId.empty()) state.deviceId = NewRandomHexId();
}

HostSdkEmulator::~HostSdkEmulator() { worker.Stop(); }

void HostSdkEmulator::ConfigureDefaultRestartHandler(RestartHandler handler) {
  std::lock_guard<std::mutex> lock(Defaults().mutex);
  Defaults().restartHandler = std::move(handler);
}

std::shared_ptr<HostSdkEmulator> HostSdkEmulator::Active() {
  std::lock_guard<std::mutex> lock(Defaults().mutex);
  return Defaults().active.lock();
}

EmulatorPrompt HostSdkEmulator::CurrentPrompt() const {
  std::lock_guard<std::mutex> lock(mutex);
  EmulatorPrompt prompt;
  if (bootStage == BootStage::WaitingLogin) {
    prompt.kind = EmulatorPromptKind::SignIn;
    const EmulatorAccount* account = profile.ActiveAccount();
    prompt.accountName = account != nullptr ? account->displayName : "";
  } else if (bootStage == BootStage::WaitingTerms) {
    prompt.kind = EmulatorPromptKind::Terms;
    prompt.termsVersion = profile.termsVersion;
  } else if (pendingConfirmation) {
    prompt.kind = EmulatorPromptKind::PurchaseConfirmation;
    prompt.productId = pendingConfirmation->productId;
    if (const EmulatorProduct* product = profile.FindProduct(pendingConfirmation->productId)) {
      prompt.price = product->price;
      prompt.description = product->description;
    }
  }
  return prompt;
}

void HostSdkEmulator::AnswerPrompt(bool accept) {
  switch (CurrentPrompt().kind) {
    case EmulatorPromptKind::SignIn:
      if (accept) loginInteractive();
      return;
    case EmulatorPromptKind::Terms:
      if (accept) acceptLegalDocuments();
      return;
    case EmulatorPromptKind::PurchaseConfirmation: {
      std::optional<PendingConfirmation> answered;
      {
        std::lock_guard<std::mutex> lock(mutex);
        answered.swap(pendingConfirmation);
      }
      if (!answered) return;
      const std::string productId = answered->productId;
      const std::string clientPurchaseId = answered->clientPurchaseId;
      worker.Post([this, accept, productId, clientPurchaseId] {
        if (accept) {
          CompletePayment(productId, clientPurchaseId, "");
        } else {
          Emit("PurchaseCanceled",
               EmulatorJsonWriter().Text("clientPurchaseId", clientPurchaseId).Text("productId", productId).Finish());
        }
      });
      return;
    }
    case EmulatorPromptKind::None:
      return;
  }
}

void HostSdkEmulator::ConfigureDefaults(const std::string& profilePath, const std::string& dataDirectory) {
  std::lock_guard<std::mutex> lock(Defaults().mutex);
  Defaults().profilePath = profilePath;
  Defaults().dataDirectory = dataDirectory;
}

std::shared_ptr<HostSdkEmulator> HostSdkEmulator::CreateFromDefaults() {
  std::string profilePath;
  std::string dataDirectory;
  {
    std::lock_guard<std::mutex> lock(Defaults().mutex);
    profilePath = Defaults().profilePath;
    dataDirectory = Defaults().dataDirectory;
  }
  if (profilePath.empty()) {
    profilePath = (std::filesystem::path(Kiln::Application::AssetsPath()) / "sdk" / "emulator_profile.json").string();
  }
  if (dataDirectory.empty()) dataDirectory = Kiln::Application::PersistentDataPath();
  std::string error;
  auto emulator = CreateFromFile(profilePath, dataDirectory, error);
  if (emulator == nullptr) Kiln::Log::Error(std::string(LogPrefix) + "cannot start: " + error);
  HostSdkEmulator::RestartHandler restart;
  {
    std::lock_guard<std::mutex> lock(Defaults().mutex);
    Defaults().active = emulator;
    restart = Defaults().restartHandler;
  }
  if (emulator != nullptr && restart) emulator->SetRestartHandler(restart);
  return emulator;
}

std::shared_ptr<HostSdkEmulator> HostSdkEmulator::CreateFromFile(const std::string& profilePath,
                                                                 const std::string& dataDirectory,
                                                                 std::string& error) {
  if (dataDirectory.empty()) {
    error = "no data directory configured";
    return nullptr;
  }
  EmulatorProfile loaded;
  if (!EmulatorProfile::TryLoadFile(profilePath, loaded, error)) return nullptr;
  return std::make_shared<HostSdkEmulator>(std::move(loaded), dataDirectory);
}

// ---------------------------------------------------------------------------------------------------------
// Event delivery: the one seam where injected duplicates and late deliveries apply.

void HostSdkEmulator::Emit(const std::string& name, const std::string& payload) {
  int copies = 1;
  int64_t lateMs = -1;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = faults.duplicates.find(name); it != faults.duplicates.end()) {
      copies += it->second;
      faults.duplicates.erase(it);
    }
    if (auto it = faults.late.find(name); it != faults.late.end()) {
      lateMs = it->second;
      faults.late.erase(it);
    }
  }
  for (int i = 0; i < copies; ++i) {
    if (lateMs >= 0) {
      worker.Post([this, name, payload] { Deliver(name, payload); }, lateMs);
    } else {
      Deliver(name, payload);
    }
  }
}

void HostSdkEmulator::Deliver(const std::string& name, const std::string& payload) {
  std::shared_ptr<OrvaneSDK::IKilnEventListener> target;
  {
    std::lock_guard<std::mutex> lock(mutex);
    target = listener;
  }
  if (target == nullptr) return;  // nobody attached: the platform drops events
  try {
    target->onKilnEvent(name, payload);
  } catch (const std::exception& error) {
    Kiln::Log::Error(std::string(LogPrefix) + "listener failed on " + name + ": " + error.what());
  }
}

void HostSdkEmulator::EmitSdkLog(const char* level, const std::string& message) {
  Emit("SdkLog", EmulatorJsonWriter().Text("level", level).Text("message", message).Finish());
}

void HostSdkEmulator::PostStep(const std::string& delayKind, std::function<void()> step) {
  int64_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex);
    delay = DelayLocked(delayKind);
  }
  worker.Post(std::move(step), delay);
}

int64_t HostSdkEmulator::DelayLocked(const std::string& kind) const {
  // Saturates at the worker's limit: injected extra delays add up, and the sum feeds a due time.
  const int64_t delay = std::min(profile.DelayMs(kind), EmulatorWorker::MaxDelayMs);
  auto it = faults.extraDelayMs.find(kind);
  if (it == faults.extraDelayMs.end()) return delay;
  return std::clamp<int64_t>(it->second, -delay, EmulatorWorker::MaxDelayMs - delay) + delay;
}

bool HostSdkEmulator::TakeRefusalLocked(EmulatorRefusal operation) {
  auto it = faults.refusals.find(operation);
  if (it == faults.refusals.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

const EmulatorAccount* HostSdkEmulator::SignedInAccountLocked() const {
  if (state.signedInUserId.empty()) return nullptr;
  return profile.FindAccount(state.signedInUserId);
}

void HostSdkEmulator::SaveState() {
  std::lock_guard<std::mutex> writeLock(stateWriteMutex);
  EmulatorState copy;
  {
    std::lock_guard<std::mutex> lock(mutex);
    copy = state;
  }
  std::string error;
  if (!copy.TrySave((std::filesystem::path(stateFolder) / EmulatorState::FileName).string(), error)) {
    Kiln::Log::Error(std::string(LogPrefix) + "state write failed: " + error);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Initialize and boot

void HostSdkEmulator::attachKiln(std::shared_ptr<OrvaneSDK::IKilnEventListener> newListener) {
  std::lock_guard<std::mutex> lock(mutex);
  listener = std::move(newListener);
}

void HostSdkEmulator::initialize(void* /*activity*/, const std::string& configJson) {
  std::string payload;
  int64_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const std::string problem = CheckConfig(configJson);
    if (profile.failures.initErrorCode || TakeRefusalLocked(EmulatorRefusal::Initialize)) {
      initState = InitState::Failed;
      payload = EmulatorJsonWriter()
                    .Bool("ok", false)
                    .Text("errorCode", profile.failures.initErrorCode.value_or("INIT_FAILED"))
                    .Text("message", profile.failures.initMessage)
                    .Finish();
    } else if (!problem.empty()) {
      initState = InitState::Failed;
      payload =
          EmulatorJsonWriter().Bool("ok", false).Text("errorCode", "CONFIG_INVALID").Text("message", problem).Finish();
    } else {
      initState = InitState::Ok;
      payload = EmulatorJsonWriter().Bool("ok", true).Finish();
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
      auto delivered = std::make_shared<std::promise<void>>();
      std::future<void> done = delivered->get_future();
      worker.Post([this, payload, delivered] {
        Emit("OnInitResult", payload);
        delivered->set_value();
      });
      done.wait_for(std::chrono::seconds(2));
    }
    throw Kiln::InvalidOperationError("emulated native initialize failure");
  }
  worker.Post([this, payload] { Emit("OnInitResult", payload); }, delay);
}

bool HostSdkEmulator::installBuiltinUi() {
  std::lock_guard<std::mutex> lock(mutex);
  if (initState != InitState::Ok) return false;
  return profile.builtinUi && !TakeRefusalLocked(EmulatorRefusal::BuiltinUi);
}

void HostSdkEmulator::bootstrap() {
  int64_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (bootStage == BootStage::Running || bootStage == BootStage::WaitingLogin ||
        bootStage == BootStage::WaitingTerms) {
      return;  // one bootstrap at a time; the running one reports the outcome
    }
    bootStage = BootStage::Running;
    delay = std::max(DelayLocked("bootstrapStep"), initResultDueMs - SteadyNowMs());
  }
  worker.Post([this] { BootStart(); }, delay);
}

void HostSdkEmulator::BootStart() {
  bool initialized;
  {
    std::lock_guard<std::mutex> lock(mutex);
    initialized = initState == InitState::Ok;
    if (!initialized) bootStage = BootStage::Idle;
  }
  if (!initialized) {
    Emit("BootstrapBlocked", EmulatorJsonWriter()
                                 .Text("errorCode", "SDK_NOT_INITIALIZED")
                                 .Bool("retryable", true)
                                 .Text("message", "initialize did not succeed")
                                 .Finish());
    return;
  }
  Emit("BootstrapProgress", EmulatorJsonWriter().Text("stage", "start").Finish());
  if (profile.failures.bootstrapBlockedCode) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      bootStage = BootStage::Idle;
    }
    Emit("BootstrapBlocked", EmulatorJsonWriter()
                                 .Text("errorCode", *profile.failures.bootstrapBlockedCode)
                                 .Bool("retryable", profile.failures.bootstrapBlockedRetryable)
                                 .Text("message", "bootstrap blocked by the platform")
                                 .Finish());
    return;
  }
  PostStep("bootstrapStep", [this] { BootLogin(); });
}

void HostSdkEmulator::BootLogin() {
  Emit("BootstrapProgress", EmulatorJsonWriter().Text("stage", "login").Finish());
  if (profile.failures.readyWithoutAccount) {
    // A platform that reports ready before anyone signed in: nobody is signed in on this device.
    {
      std::lock_guard<std::mutex> lock(mutex);
      state.signedInUserId.clear();
    }
    SaveState();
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
    Emit("BootstrapBlocked", EmulatorJsonWriter()
                                 .Text("errorCode", "NO_ACCOUNT")
                                 .Bool("retryable", true)
                                 .Text("message", "the profile has no account")
                                 .Finish());
    return;
  }
  if (wait) {
    Emit("LoginDiagnostic", EmulatorJsonWriter().Text("state", "WAITING_FOR_USER").Finish());
    return;
  }
  SignIn(*account);
  PostStep("bootstrapStep", [this] { BootTerms(); });
}

void HostSdkEmulator::SignIn(const EmulatorAccount& account) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    state.signedInUserId = account.userId;
    cachedRemoteSnapshot.clear();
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
      continueBoot = bootStage == BootStage::WaitingLogin;
      if (continueBoot) bootStage = BootStage::Running;
      alreadySignedIn = account != nullptr && state.signedInUserId == account->userId;
    }
    if (account == nullptr) {
      Emit("LoginDiagnostic", EmulatorJsonWriter().Text("state", "NO_ACCOUNT").Finish());
      return;
    }
    if (!alreadySignedIn) SignIn(*account);
    if (continueBoot) PostStep("bootstrapStep", [this] { BootTerms(); });
  });
}

void HostSdkEmulator::BootTerms() {
  Emit("BootstrapProgress", EmulatorJsonWriter().Text("stage", "terms").Finish());
  bool accepted;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = state.termsAccepted.find(state.signedInUserId);
    accepted = it != state.termsAccepted.end() && it->second == profile.termsVersion;
    if (!accepted && profile.manualTerms) bootStage = BootStage::WaitingTerms;
  }
  if (!accepted) {
    Emit("TermsRequired", EmulatorJsonWriter().Text("version", profile.termsVersion).Finish());
    if (profile.manualTerms) return;  // acceptLegalDocuments continues
    AcceptTerms(true);
  }
  PostStep("bootstrapStep", [this] { BootRestore(); });
}

void HostSdkEmulator::AcceptTerms(bool automatic) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    state.termsAccepted[state.signedInUserId] = profile.termsVersion;
  }
  SaveState();
  Emit("TermsAccepted",
       EmulatorJsonWriter().Text("version", profile.termsVersion).Bool("automatic", automatic).Finish());
}

void HostSdkEmulator::acceptLegalDocuments() {
  worker.Post([this] {
    bool waiting;
    {
      std::lock_guard<std::mutex> lock(mutex);
      waiting = bootStage == BootStage::WaitingTerms;
      if (waiting) bootStage = BootStage::Running;
    }
    if (!waiting) return;  // nothing is asking for the terms
    AcceptTerms(false);
    PostStep("bootstrapStep", [this] { BootRestore(); });
  });
}

void HostSdkEmulator::BootRestore() {
  Emit("BootstrapProgress", EmulatorJsonWriter().Text("stage", "cloud_restore").Finish());
  const std::string errorCode = RestoreCloud();
  PostStep("bootstrapStep", [this, errorCode] { BootReady(errorCode); });
}

void HostSdkEmulator::BootReady(const std::string& cloudErrorCode) {
  const EmulatorAccount* account;
  {
    std::lock_guard<std::mutex> lock(mutex);
    account = SignedInAccountLocked();
    bootStage = BootStage::Done;
  }
  Emit("BootstrapReady", AccountPayload(account != nullptr, account));
  Emit("CloudSyncStateChanged", CloudStatePayload(cloudErrorCode.empty() ? "IDLE" : "ERROR", cloudErrorCode));
  PostStep("verify", [this] { RecoverPurchases(); });
}

// ---------------------------------------------------------------------------------------------------------
// Cloud

// The first sync of a session. The cloud wins when another device uploaded since this device last synced
// (its revision is newer than the one recorded here) and the remote snapshot holds real progress; otherwise
// this device's progress is the newest and is uploaded when it differs from the cloud copy. Returns "" when
// the sync settled, else an error code for CloudSyncStateChanged.
std::string HostSdkEmulator::RestoreCloud() {
  std::string userId;
  std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> snapshots;
  int64_t seenRevision = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    userId = state.signedInUserId;
    snapshots = provider;
    if (auto it = state.cloudRevisionSeen.find(userId); it != state.cloudRevisionSeen.end()) seenRevision = it->second;
  }
  if (userId.empty()) return "NOT_SIGNED_IN";
  EmulatorCloudRecord remote;
  std::string error;
  const bool hasRemote = cloud.TryLoad(userId, remote, error);
  if (!hasRemote && !error.empty()) {
    EmitSdkLog("error", "cloud read failed: " + error);
    return "CLOUD_READ_FAILED";
  }
  if (hasRemote) {
    std::lock_guard<std::mutex> lock(mutex);
    cachedRemoteSnapshot = remote.snapshot;
  }
  if (snapshots == nullptr) return "";  // nothing to restore into; the game set no provider
  try {
    if (hasRemote && remote.revision > seenRevision) {
      const std::string migrated = snapshots->migrateSnapshot(remote.snapshot);
      if (snapshots->hasPersistableData(migrated)) {
        std::string local;
        try {
          local = snapshots->buildSnapshot();
        } catch (const std::exception& buildError) {
          EmitSdkLog("warn", std::string("local snapshot unavailable; applying cloud: ") + buildError.what());
        }
        if (local != migrated) {
          if (local.empty()) {
            snapshots->applySnapshot(migrated);
          } else if (!snapshots->tryApplySnapshot(local, migrated)) {
            EmitSdkLog("warn", "local progress changed during restore; cloud copy not applied");
            return "CLOUD_RESTORE_CONFLICT";
          }
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        state.cloudRevisionSeen[userId] = remote.revision;
      }
      SaveState();
      return "";
    }
    // This device is up to date with the cloud: push local progress the cloud does not have yet.
    const std::string local = snapshots->buildSnapshot();
    if ((!hasRemote || local != remote.snapshot) && snapshots->hasPersistableData(local)) {
      EmulatorCloudRecord stored;
      if (!cloud.TryStore(userId, local, state.deviceId, "initial_sync", Kiln::WallClock::Current().UtcNowUnixMs(),
                          stored, error)) {
        EmitSdkLog("error", "cloud write failed: " + error);
        return "CLOUD_WRITE_FAILED";
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        state.cloudRevisionSeen[userId] = stored.revision;
        cachedRemoteSnapshot = local;
      }
      SaveState();
    }
    return "";
  } catch (const std::exception& failure) {
    EmitSdkLog("error", std::string("cloud restore failed: ") + failure.what());
    return "CLOUD_RESTORE_FAILED";
  }
}

void HostSdkEmulator::UploadCloud(const std::string& reason) {
  std::string userId;
  std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> snapshots;
  bool refused;
  {
    std::lock_guard<std::mutex> lock(mutex);
    userId = state.signedInUserId;
    snapshots = provider;
    cloudDirty = false;
    refused = profile.failures.cloudSaveFails || TakeRefusalLocked(EmulatorRefusal::CloudSave);
  }
  if (userId.empty() || snapshots == nullptr) {
    EmitSdkLog("warn", "cloud save skipped: " + std::string(userId.empty() ? "not signed in" : "no snapshot provider"));
    return;
  }
  if (refused) {
    Emit("CloudSyncStateChanged", CloudStatePayload("ERROR", "CLOUD_SAVE_FAILED"));
    return;
  }
  Emit("CloudSyncStateChanged", CloudStatePayload("SYNCING", ""));
  std::string snapshot;
  try {
    snapshot = snapshots->buildSnapshot();
  } catch (const std::exception& failure) {
    EmitSdkLog("error", std::string("snapshot build failed: ") + failure.what());
    Emit("CloudSyncStateChanged", CloudStatePayload("ERROR", "SNAPSHOT_BUILD_FAILED"));
    return;
  }
  JsonValue parsed;
  std::string error;
  if (!MiniJson::TryParse(std::string_view(snapshot), parsed, error) || !parsed.IsObject()) {
    EmitSdkLog("error", "snapshot is not a JSON object");
    Emit("CloudSyncStateChanged", CloudStatePayload("ERROR", "SNAPSHOT_INVALID"));
    return;
  }
  EmulatorCloudRecord stored;
  if (!cloud.TryStore(userId, snapshot, state.deviceId, reason, Kiln::WallClock::Current().UtcNowUnixMs(), stored,
                      error)) {
    EmitSdkLog("error", "cloud write failed: " + error);
    Emit("CloudSyncStateChanged", CloudStatePayload("ERROR", "CLOUD_WRITE_FAILED"));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    state.cloudRevisionSeen[userId] = stored.revision;
    cachedRemoteSnapshot = snapshot;
  }
  SaveState();
  Emit("CloudSyncStateChanged", CloudStatePayload("IDLE", ""));
}

void HostSdkEmulator::setSnapshotProvider(std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> newProvider) {
  std::lock_guard<std::mutex> lock(mutex);
  provider = std::move(newProvider);
}

void HostSdkEmulator::markCloudDirty(const std::string& reason) {
  uint64_t token;
  bool first;
  int64_t delay;
  {
    std::lock_guard<std::mutex> lock(mutex);
    first = !cloudDirty;
    cloudDirty = true;
    token = ++cloudDirtyToken;
    delay = DelayLocked("cloudDebounce");
  }
  if (first) worker.Post([this] { Emit("CloudSyncStateChanged", CloudStatePayload("DIRTY", "")); });
  // Debounced: only the last mark of a burst uploads.
  worker.Post(
      [this, token, reason] {
        {
          std::lock_guard<std::mutex> lock(mutex);
          if (token != cloudDirtyToken || !cloudDirty) return;
        }
        UploadCloud(reason);
      },
      delay);
}

void HostSdkEmulator::saveCloudNow(const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    ++cloudDirtyToken;  // a pending debounced upload is superseded by this one
  }
  PostStep("cloudSave", [this, reason] { UploadCloud(reason); });
}

bool HostSdkEmulator::checkpointCloudLocal() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (state.signedInUserId.empty() || provider == nullptr) return false;
  }
  worker.Post([this] {
    std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> snapshots;
    {
      std::lock_guard<std::mutex> lock(mutex);
      snapshots = provider;
    }
    if (snapshots == nullptr) return;
    std::string snapshot;
    try {
      snapshot = snapshots->buildSnapshot();
    } catch (const std::exception& failure) {
      EmitSdkLog("warn", std::string("local checkpoint failed: ") + failure.what());
      return;
    }
    std::string error;
    const std::string path = (std::filesystem::path(stateFolder) / "local-checkpoint.json").string();
    if (!HostAtomicFile::TryWrite(
            path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(snapshot.data()), snapshot.size()), error)) {
      EmitSdkLog("warn", "local checkpoint write failed: " + error);
    }
  });
  return true;
}

std::optional<std::string> HostSdkEmulator::getCachedRemoteSnapshot() {
  std::lock_guard<std::mutex> lock(mutex);
  return cachedRemoteSnapshot.empty() ? std::string("{}") : cachedRemoteSnapshot;
}

// ---------------------------------------------------------------------------------------------------------
// Account

bool HostSdkEmulator::isSignedIn() {
  std::lock_guard<std::mutex> lock(mutex);
  return SignedInAccountLocked() != nullptr;
}

std::optional<std::string> HostSdkEmulator::getUserId() {
  std::lock_guard<std::mutex> lock(mutex);
  const EmulatorAccount* account = SignedInAccountLocked();
  if (account == nullptr) return std::nullopt;
  return account->userId;
}

std::optional<std::string> HostSdkEmulator::getDisplayName() {
  std::lock_guard<std::mutex> lock(mutex);
  const EmulatorAccount* account = SignedInAccountLocked();
  if (account == nullptr) return std::nullopt;
  return account->displayName;
}

bool HostSdkEmulator::signOut() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    state.signedInUserId.clear();
    cachedRemoteSnapshot.clear();
    if (bootStage != BootStage::Done) bootStage = BootStage::Idle;  // a waiting bootstrap is abandoned
  }
  SaveState();
  worker.Post([this] { Emit("LoginStateChanged", AccountPayload(false, nullptr)); });
  return true;
}

bool HostSdkEmulator::signOutAndRestart() {
  signOut();
  RestartHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex);
    handler = restartHandler;
  }
  if (!handler) {
    Kiln::Log::Warning(std::string(LogPrefix) + "signed out; no restart handler installed, restart not done");
    return false;
  }
  worker.Post([handler] { handler("sign_out"); });
  return true;
}

bool HostSdkEmulator::restartApplication() {
  RestartHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex);
    handler = restartHandler;
  }
  if (!handler) {
    Kiln::Log::Warning(std::string(LogPrefix) + "no restart handler installed; restart not done");
    return false;
  }
  worker.Post([handler] { handler("restart_application"); });
  return true;
}

void HostSdkEmulator::SetRestartHandler(RestartHandler handler) {
  std::lock_guard<std::mutex> lock(mutex);
  restartHandler = std::move(handler);
}

void HostSdkEmulator::requestBootstrapExit(const std::string& reason) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (bootStage != BootStage::Done) bootStage = BootStage::Idle;
  }
  worker.Post([this, reason] { Emit("BootstrapExitRequested", EmulatorJsonWriter().Text("reason", reason).Finish()); });
}

// ---------------------------------------------------------------------------------------------------------
// Store

bool HostSdkEmulator::canUsePayments() {
  std::lock_guard<std::mutex> lock(mutex);
  return initState == InitState::Ok && profile.payments;
}

std::optional<std::string> HostSdkEmulator::getLocalizedProductPrice(const std::string& productId) {
  const EmulatorProduct* product = profile.FindProduct(productId);
  if (product == nullptr) return std::nullopt;
  return product->price;
}

void HostSdkEmulator::registerConsumableProducts(const std::string& productsJson) {
  worker.Post([this, productsJson] {
    JsonValue root;
    std::string error;
    if (!MiniJson::TryParse(std::string_view(productsJson), root, error) || !root.IsArray()) {
      EmitSdkLog("warn", "registerConsumableProducts expects a JSON array");
      return;
    }
    std::vector<std::string> ids;
    for (const JsonValue& item : root.Items()) {
      const std::string* id = JsonX::GetString(&item, "productId");
      if (id == nullptr) continue;
      if (profile.FindProduct(*id) == nullptr) EmitSdkLog("warn", "registered product is unknown to the store: " + *id);
      ids.push_back(*id);
    }
    std::lock_guard<std::mutex> lock(mutex);
    registeredProducts = std::move(ids);
  });
}

void HostSdkEmulator::startPurchase(const std::string& productId) { startConsumablePurchase(productId, NewRandomHexId()); }

bool HostSdkEmulator::startConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (initState != InitState::Ok || SignedInAccountLocked() == nullptr || !profile.payments || productId.empty() ||
        clientPurchaseId.empty() || TakeRefusalLocked(EmulatorRefusal::StartPurchase)) {
      return false;
    }
  }
  PostStep("purchase", [this, productId, clientPurchaseId] { RunPurchase(productId, clientPurchaseId, ""); });
  return true;
}

void HostSdkEmulator::RunPurchase(const std::string& productId, const std::string& clientPurchaseId,
                                  const std::string& transactionKey) {
  const std::string ids =
      EmulatorJsonWriter().Text("clientPurchaseId", clientPurchaseId).Text("productId", productId).Finish();
  Emit("PurchaseStarted", ids);
  const EmulatorProduct* product = profile.FindProduct(productId);
  const EmulatorFailures& f = profile.failures;
  std::string failure;  // the event that ends the flow unpaid, if any
  std::string errorCode;
  int billingCode = 0;
  if (product == nullptr || !product->enabled) {
    failure = "PurchaseStartFailed";
    errorCode = "PRODUCT_NOT_FOUND";
    billingCode = 4;
  } else if (f.startFailAllPurchases || Contains(f.startFailedProducts, productId)) {
    failure = "PurchaseStartFailed";
    errorCode = "BILLING_UNAVAILABLE";
    billingCode = 3;
  } else if (f.cancelAllPurchases || Contains(f.canceledProducts, productId)) {
    failure = "PurchaseCanceled";
  }
  if (!failure.empty()) {
    // Nothing was paid: an order recorded ahead of the flow goes away again.
    if (!transactionKey.empty()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(state.purchases, [&](const EmulatorPurchaseRecord& r) { return r.transactionKey == transactionKey; });
      }
      SaveState();
    }
    if (errorCode.empty()) {
      Emit(failure, ids);
    } else {
      Emit(failure, EmulatorJsonWriter()
                        .Text("clientPurchaseId", clientPurchaseId)
                        .Text("productId", productId)
                        .Text("errorCode", errorCode)
                        .Int("billingResponseCode", billingCode)
                        .Finish());
    }
    return;
  }
  // A purchase the player started waits for the confirmation screen when the profile asks for it.
  if (profile.manualPurchaseConfirmation && transactionKey.empty()) {
    std::lock_guard<std::mutex> lock(mutex);
    pendingConfirmation = PendingConfirmation{productId, clientPurchaseId};
    return;
  }
  CompletePayment(productId, clientPurchaseId, transactionKey);
}

void HostSdkEmulator::CompletePayment(const std::string& productId, const std::string& clientPurchaseId,
                                      const std::string& transactionKey) {
  const EmulatorProduct* product = profile.FindProduct(productId);
  // Paid: the store keeps the order from here on until the game finishes it, so a kill before the
  // verification still delivers it after the next bootstrap.
  std::string key = transactionKey;
  if (key.empty()) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      key = RecordOrderLocked(productId, clientPurchaseId).transactionKey;
    }
    SaveState();
  }
  if (product != nullptr && product->pending) {
    Emit("PurchasePending",
         EmulatorJsonWriter().Text("clientPurchaseId", clientPurchaseId).Text("productId", productId).Finish());
    // The payment waits at the platform's proxy; its recovery chain reports that before the verification.
    Emit("RecoveryStateChanged", EmulatorJsonWriter().Text("chain", "proxy_pending").Int("attempt", 0).Finish());
  }
  PostStep("verify", [this, key] { VerifyPurchase(key); });
}

EmulatorPurchaseRecord& HostSdkEmulator::RecordOrderLocked(const std::string& productId,
                                                           const std::string& clientPurchaseId) {
  const EmulatorProduct* product = profile.FindProduct(productId);
  EmulatorPurchaseRecord record;
  record.transactionKey = "emu-txn-" + NewRandomHexId();
  record.productId = productId;
  record.clientPurchaseId = clientPurchaseId;
  record.rewardJson = product != nullptr ? product->rewardJson : "{}";
  record.userId = state.signedInUserId;
  record.verified = false;
  state.purchases.push_back(record);
  return state.purchases.back();
}

void HostSdkEmulator::VerifyPurchase(const std::string& transactionKey) {
  EmulatorPurchaseRecord record;
  {
    std::lock_guard<std::mutex> lock(mutex);
    EmulatorPurchaseRecord* stored = state.FindPurchase(transactionKey);
    if (stored == nullptr || stored->finished) return;
    stored->verified = true;
    record = *stored;
  }
  // The verification reaches disk before the game hears of it.
  SaveState();
  Emit(IsServerGrant(record) ? "ServerGrantResult" : "PurchaseVerified", PurchaseVerifiedPayload(record));
}

bool HostSdkEmulator::IsServerGrant(const EmulatorPurchaseRecord& record) {
  return record.transactionKey.rfind("emu-grant-", 0) == 0;
}

std::string HostSdkEmulator::PurchaseVerifiedPayload(const EmulatorPurchaseRecord& record) const {
  return EmulatorJsonWriter()
      .Text("transactionKey", record.transactionKey)
      .Text("productId", record.productId)
      .Text("clientPurchaseId", record.clientPurchaseId)
      .Text("authorityMode", AuthorityMode)
      .Text("source", IsServerGrant(record) ? "server_grant" : "purchase")
      .Text("rewardJson", record.rewardJson)
      .Finish();
}

void HostSdkEmulator::finishPurchase(const std::string& transactionKey, bool localHandled) {
  worker.Post([this, transactionKey, localHandled] {
    bool known;
    {
      std::lock_guard<std::mutex> lock(mutex);
      EmulatorPurchaseRecord* record = state.FindPurchase(transactionKey);
      known = record != nullptr;
      if (known) {
        record->finished = true;
        record->localHandled = localHandled;
      }
    }
    if (known) SaveState();
    // A finish the game did not handle ends the order on the device; the platform keeps it for its own
    // (server-side) handling instead of delivering it again.
    const char* finalization = !known ? "UNKNOWN_TRANSACTION" : localHandled ? "CONSUMED" : "KEPT_FOR_SERVER";
    Emit("PurchaseFinished", EmulatorJsonWriter()
                                 .Text("transactionKey", transactionKey)
                                 .Bool("localHandled", localHandled)
                                 .Text("finalizationState", finalization)
                                 .Finish());
  });
}

// After each bootstrap: orders the game never finished come again (as a real store redelivers them), so do
// finished ones when the profile loses finish acknowledgements; orders paid but not yet verified when the last
// run stopped are verified now; then the profile's own purchases start once. A profile purchase is recorded as
// an order in the same state write that marks it started, so no kill can leave it started but lost.
void HostSdkEmulator::RecoverPurchases() {
  std::vector<EmulatorPurchaseRecord> redeliver;
  std::vector<std::string> toVerify;
  std::vector<EmulatorPurchaseRecord> toStart;
  std::vector<std::string> grantsToVerify;
  int64_t attempt = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const std::string userId = state.signedInUserId;
    if (userId.empty()) return;
    for (const EmulatorPurchaseRecord& record : state.purchases) {
      if (record.userId != userId) continue;
      if (!record.verified) toVerify.push_back(record.transactionKey);
      else if (!record.finished || (record.localHandled && profile.loseFinishAcknowledgement)) redeliver.push_back(record);
    }
    for (const EmulatorPendingPurchase& pending : profile.pendingPurchases) {
      if (state.startedPendingPurchases.insert(userId + "\n" + pending.id).second) {
        toStart.push_back(RecordOrderLocked(pending.productId, NewRandomHexId()));
      }
    }
    // Server grants: the server has granted these to the account; each is an order recorded once, delivered
    // as a ServerGrantResult until the game finishes it.
    for (const EmulatorServerGrant& grant : profile.serverGrants) {
      if (!state.startedPendingPurchases.insert(userId + "\ngrant:" + grant.id).second) continue;
      EmulatorPurchaseRecord record;
      record.transactionKey = "emu-grant-" + NewRandomHexId();
      record.productId = grant.productId;
      record.rewardJson = grant.rewardJson;
      record.userId = userId;
      record.verified = false;
      state.purchases.push_back(record);
      grantsToVerify.push_back(record.transactionKey);
    }
    if (!redeliver.empty()) attempt = recoveryAttempt++;
  }
  if (!toStart.empty() || !grantsToVerify.empty()) SaveState();
  if (!redeliver.empty()) {
    Emit("RecoveryStateChanged", EmulatorJsonWriter().Text("chain", "purchase").Int("attempt", attempt).Finish());
  }
  for (const EmulatorPurchaseRecord& record : redeliver) {
    Emit(IsServerGrant(record) ? "ServerGrantResult" : "PurchaseVerified", PurchaseVerifiedPayload(record));
  }
  for (const std::string& key : grantsToVerify) PostStep("verify", [this, key] { VerifyPurchase(key); });
  for (const std::string& key : toVerify) PostStep("verify", [this, key] { VerifyPurchase(key); });
  for (const EmulatorPurchaseRecord& order : toStart) {
    PostStep("purchase", [this, order] { RunPurchase(order.productId, order.clientPurchaseId, order.transactionKey); });
  }
}

// ---------------------------------------------------------------------------------------------------------
// Catalog

std::string HostSdkEmulator::CatalogEnvelopeLocked() {
  if (initState != InitState::Ok) {
    return EmulatorJsonWriter()
        .Int("httpStatus", 0)
        .Int("code", -1)
        .Text("message", "sdk not initialized")
        .Raw("data", "{}")
        .Text("error_code", "SDK_NOT_READY")
        .Finish();
  }
  const EmulatorFailures& f = profile.failures;
  if (f.catalogFails || TakeRefusalLocked(EmulatorRefusal::Catalog)) {
    const bool injected = !f.catalogFails;
    return EmulatorJsonWriter()
        .Int("httpStatus", injected ? 503 : f.catalogHttpStatus)
        .Int("code", injected ? -1 : f.catalogCode)
        .Text("message", injected ? "emulated catalog failure" : f.catalogMessage)
        .Raw("data", "{}")
        .Text("error_code", injected ? "SERVER_ERROR" : f.catalogErrorCode)
        .Finish();
  }
  std::string iap = "[";
  for (const EmulatorProduct& product : profile.products) {
    if (iap.size() > 1) iap += ',';
    EmulatorJsonWriter offer;
    offer.Text("productId", product.id).Text("priceUsd", product.priceUsd).Raw("rewards", product.rewardJson);
    offer.Text("layout", product.layout);
    if (!product.description.empty()) offer.Text("description", product.description);
    offer.Bool("enabled", product.enabled);
    iap += offer.Finish();
  }
  iap += ']';
  return EmulatorJsonWriter()
      .Int("httpStatus", 200)
      .Int("code", 0)
      .Text("message", "ok")
      .Text("error_code", "")
      .Raw("data", EmulatorJsonWriter().Int("revision", profile.catalogRevision).Raw("iap", iap).Finish())
      .Finish();
}

void HostSdkEmulator::requestStoreCatalog(const std::string& requestId,
                                          std::shared_ptr<OrvaneSDK::IKilnStoreCatalogCallback> callback) {
  if (callback == nullptr) return;
  PostStep("catalog", [this, requestId, callback] { AnswerCatalog(requestId, callback); });
}

void HostSdkEmulator::AnswerCatalog(const std::string& requestId,
                                    std::shared_ptr<OrvaneSDK::IKilnStoreCatalogCallback> callback) {
  std::string envelope;
  {
    std::lock_guard<std::mutex> lock(mutex);
    envelope = CatalogEnvelopeLocked();
  }
  try {
    callback->onStoreCatalogResult(requestId, envelope);
  } catch (const std::exception& error) {
    Kiln::Log::Error(std::string(LogPrefix) + "catalog callback failed: " + error.what());
  }
  Emit("StoreCatalogResult", EmulatorJsonWriter().Text("requestId", requestId).Finish());
}

// ---------------------------------------------------------------------------------------------------------
// Gift codes

void HostSdkEmulator::redeemCode(const std::string& code) {
  bool busy;
  {
    std::lock_guard<std::mutex> lock(mutex);
    busy = redeemInFlight;
    redeemInFlight = true;
  }
  if (busy) {
    worker.Post([this] {
      Emit("RedeemResult", EmulatorJsonWriter()
                               .Bool("ok", false)
                               .Text("errorCode", "REDEEM_BUSY")
                               .Text("message", "another gift code is being redeemed")
                               .Text("transactionKey", "")
                               .Text("authorityMode", AuthorityMode)
                               .Finish());
    });
    return;
  }
  worker.Post([this] { Emit("RedeemStateChanged", EmulatorJsonWriter().Text("state", "REDEEMING").Finish()); });
  PostStep("redeem", [this, code] { FinishRedeem(code); });
}

void HostSdkEmulator::FinishRedeem(const std::string& rawCode) {
  const std::string code = Trim(rawCode);
  std::string errorCode;
  std::string message;
  std::string transactionKey;
  std::string rewardJson;
  bool answer = true;
  bool persist = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    redeemInFlight = false;
    const std::string& userId = state.signedInUserId;
    auto entry = profile.giftCodes.find(code);
    const bool termsOk = state.termsAccepted.count(userId) != 0;
    if (code.empty()) {
      errorCode = "EMPTY_INPUT";
      message = "code cannot be empty";
    } else if (initState != InitState::Ok) {
      errorCode = "SDK_NOT_READY";
      message = "sdk not initialized";
    } else if (SignedInAccountLocked() == nullptr) {
      errorCode = "UNAUTHORIZED";
      message = "not signed in";
    } else if (!termsOk) {
      errorCode = "TERMS_NOT_ACCEPTED";
      message = "terms not accepted";
    } else if (TakeRefusalLocked(EmulatorRefusal::Redeem)) {
      errorCode = "NETWORK_ERROR";
      message = "emulated network failure";
    } else if (entry == profile.giftCodes.end() || entry->second.outcome == GiftCodeOutcome::Invalid) {
      errorCode = "REDEEM_INVALID_CODE";
      message = "gift code not found";
    } else {
      const EmulatorGiftCode& gift = entry->second;
      auto& used = state.usedCodes[userId];
      switch (gift.outcome) {
        case GiftCodeOutcome::Timeout:
          answer = false;  // the server never answers
          break;
        case GiftCodeOutcome::Used:
          errorCode = "SERVER_REJECTED";
          message = "gift code already used";
          break;
        case GiftCodeOutcome::Expired:
          errorCode = "SERVER_REJECTED";
          message = "gift code expired";
          break;
        case GiftCodeOutcome::Error:
          errorCode = gift.errorCode.empty() ? "SERVER_REJECTED" : gift.errorCode;
          message = gift.message;
          break;
        case GiftCodeOutcome::Success:
          if (used.count(code) != 0) {
            errorCode = "SERVER_REJECTED";
            message = "gift code already used";
          } else {
            transactionKey = "emu-redeem-" + NewRandomHexId();
            rewardJson = gift.rewardJson;
            used[code] = transactionKey;
            persist = true;
          }
          break;
        case GiftCodeOutcome::Invalid:
          break;
      }
      if (!gift.errorCode.empty() && gift.outcome != GiftCodeOutcome::Success) errorCode = gift.errorCode;
      if (!gift.message.empty() && gift.outcome != GiftCodeOutcome::Success) message = gift.message;
    }
  }
  if (!answer) return;
  // The code counts as used before the answer leaves, as on a server: a lost answer never frees it again.
  if (persist) SaveState();
  EmulatorJsonWriter result;
  result.Bool("ok", errorCode.empty())
      .Text("errorCode", errorCode)
      .Text("message", errorCode.empty() ? "ok" : message)
      .Text("transactionKey", transactionKey)
      .Text("authorityMode", AuthorityMode);
  if (!rewardJson.empty()) result.Text("rewardJson", rewardJson);
  Emit("RedeemResult", result.Finish());
  Emit("RedeemStateChanged", EmulatorJsonWriter().Text("state", "IDLE").Finish());
}

// ---------------------------------------------------------------------------------------------------------
// Telemetry

std::string HostSdkEmulator::TelemetryPath() const {
  return (std::filesystem::path(stateFolder) / "telemetry.jsonl").string();
}

void HostSdkEmulator::trackEvent(const std::string& name, const std::string& propertiesJson) {
  const int64_t atUnixMs = Kiln::WallClock::Current().UtcNowUnixMs();
  PostStep("telemetry", [this, name, propertiesJson, atUnixMs] { AppendTelemetry(name, propertiesJson, atUnixMs); });
}

void HostSdkEmulator::AppendTelemetry(const std::string& name, const std::string& propertiesJson, int64_t atUnixMs) {
  std::string userId;
  {
    std::lock_guard<std::mutex> lock(mutex);
    userId = state.signedInUserId;
  }
  EmulatorJsonWriter line;
  line.Text("name", name).Int("atUnixMs", atUnixMs).Text("userId", userId);
  JsonValue properties;
  std::string error;
  if (MiniJson::TryParse(std::string_view(propertiesJson), properties, error) && properties.IsObject()) {
    line.Raw("properties", JsonX::Canonicalize(properties));
  } else {
    line.Text("propertiesText", propertiesJson);  // kept as sent, so nothing is lost
  }
  std::string folderError;
  Kiln::CreateDirectoriesSynced(stateFolder, folderError);  // a failure shows as the failed write below
  std::ofstream out(TelemetryPath(), std::ios::app | std::ios::binary);
  out << line.Finish() << '\n';
  out.flush();
  if (!out) EmitSdkLog("warn", "telemetry write failed");
}

void HostSdkEmulator::flushTelemetry() {
  // Telemetry lines are appended in order on the worker; a flush queued behind them reports once they are on
  // disk.
  PostStep("telemetry", [this] { Emit("TelemetryStateChanged", EmulatorJsonWriter().Text("state", "FLUSHED").Finish()); });
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

void HostSdkEmulator::onHostResume() {
  std::lock_guard<std::mutex> lock(mutex);
  lifecycle = "resumed";
}

void HostSdkEmulator::onHostPause() {
  bool dirty;
  {
    std::lock_guard<std::mutex> lock(mutex);
    lifecycle = "paused";
    dirty = cloudDirty;
    if (dirty) ++cloudDirtyToken;  // the debounced upload is replaced by this one
  }
  // Going to the background uploads pending progress at once: the app may not come back.
  if (dirty) worker.Post([this] { UploadCloud("host_pause"); });
}

void HostSdkEmulator::onHostStop() {
  std::lock_guard<std::mutex> lock(mutex);
  lifecycle = "stopped";
}

void HostSdkEmulator::onHostDestroy() {
  std::lock_guard<std::mutex> lock(mutex);
  lifecycle = "destroyed";
}

std::string HostSdkEmulator::LifecycleState() const {
  std::lock_guard<std::mutex> lock(mutex);
  return lifecycle;
}

// ---------------------------------------------------------------------------------------------------------
// Fault injection

void HostSdkEmulator::AddExtraDelay(const std::string& kind, int64_t ms) {
  std::lock_guard<std::mutex> lock(mutex);
  faults.extraDelayMs[kind] += ms;
}

void HostSdkEmulator::Refuse(EmulatorRefusal operation, int count) {
  std::lock_guard<std::mutex> lock(mutex);
  faults.refusals[operation] = count;
}

void HostSdkEmulator::DuplicateNext(const std::string& eventName, int extraCopies) {
  std::lock_guard<std::mutex> lock(mutex);
  faults.duplicates[eventName] = extraCopies;
}

void HostSdkEmulator::DeliverNextLate(const std::string& eventName, int64_t delayMs) {
  std::lock_guard<std::mutex> lock(mutex);
  faults.late[eventName] = delayMs;
}

void HostSdkEmulator::PauseWorker() { worker.Pause(); }

void HostSdkEmulator::ResumeWorker() { worker.Resume(); }

bool HostSdkEmulator::WaitIdle(int64_t timeoutMs) const { return worker.WaitIdle(timeoutMs); }

}  // namespace Velmora::Sdk
