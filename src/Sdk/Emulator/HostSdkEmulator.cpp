// The emulator runs every flow as a chain of small steps on its worker: each step does one thing (emit an
// event, ask the snapshot provider, persist state) and posts the next one after the profile's delay. That
// keeps callbacks off the caller's thread, lets tests delay, pause, duplicate or reorder deliveries at one
// seam (Emit), and lets a flow stop and wait for the app (interactive login, manual terms) without a thread
// of its own. State that a restart must keep is written before the event that depends on it is emitted.
//
// This file holds construction, event delivery, the account, telemetry, lifecycle and fault injection; each
// flow has its own file (HostSdkEmulatorBoot, Cloud, Store, Catalog, Redeem).

#include "Sdk/Emulator/HostSdkEmulator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/RandomId.h"
#include "Engine/Application.h"
#include "Engine/Clock.h"
#include "Engine/DurableFileStore.h"
#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Sdk/Emulator/EmulatorFlows.h"
#include "Base/Text/JsonWriter.h"

namespace Velmora::Sdk {

namespace {

// Process-wide settings, read and written under their own mutex. The weak pointer lets Active find
// the newest emulator without keeping it alive.
struct DefaultSettings {
  std::mutex mutex;
  std::string profilePath;
  std::string dataDirectory;
  std::weak_ptr<HostSdkEmulator> active;  // the emulator made from the defaults last
  HostSdkEmulator::RestartHandler restartHandler;
};

// The local static is built on first use, so callers do not depend on the initialization order of
// other globals.
DefaultSettings& Defaults() {
  static DefaultSettings settings;
  return settings;
}

// With data directory "/data", the folder "sdk/../state" becomes "/data/state", while an absolute
// folder ignores the data directory. The normalization works on the text alone and does not need
// the folder to exist.
std::string ResolveFolder(const std::string& dataDirectory, const std::string& folder) {
  std::filesystem::path path(folder);
  if (path.is_relative()) path = std::filesystem::path(dataDirectory) / path;
  return path.lexically_normal().string();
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
    // The error_code overload reports a failed rename through ec instead of throwing, so
    // construction goes on either way.
    std::filesystem::rename(path, path + ".corrupt", ec);
    if (usedBackup) Kiln::Log::Warning(std::string(LogPrefix) + "state file damaged, using its backup: " + error);
    else Kiln::Log::Error(std::string(LogPrefix) + "state file unreadable, starting fresh: " + error);
  }
  // A fresh state has no device id. The new one is held in memory here and reaches the disk with a
  // later SaveState.
  if (state.deviceId.empty()) state.deviceId = NewRandomHexId();
}

// Queued tasks capture this without owning it, so the worker has to be finished while the members
// they use still exist.
HostSdkEmulator::~HostSdkEmulator() { worker.Stop(); }

// Emulators that already exist keep the handler they have; CreateFromDefaults copies this one into
// the next emulator.
void HostSdkEmulator::ConfigureDefaultRestartHandler(RestartHandler handler) {
  std::lock_guard<std::mutex> lock(Defaults().mutex);
  Defaults().restartHandler = std::move(handler);
}

// Gives nullptr before the first emulator is made and again once its last owner has let go.
std::shared_ptr<HostSdkEmulator> HostSdkEmulator::Active() {
  std::lock_guard<std::mutex> lock(Defaults().mutex);
  return Defaults().active.lock();
}

// Builds a copy under the lock, so the screens can draw it without holding anything. A waiting
// bootstrap takes precedence: a pending purchase confirmation shows after the sign-in or terms
// wait is over.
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
    // When the profile lookup finds no product, the prompt still names the product id and leaves
    // price and description empty.
    if (const EmulatorProduct* product = profile.FindProduct(pendingConfirmation->productId)) {
      prompt.price = product->price;
      prompt.description = product->description;
    }
  }
  return prompt;
}

// CurrentPrompt has released the mutex before the switch starts, so the branches may take it
// again. The prompt can change in between, which is why the purchase branch checks once more.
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
        // Taking the confirmation out under the lock makes the answer count once: of two
        // simultaneous answers, the second finds it empty and returns.
        answered.swap(pendingConfirmation);
      }
      if (!answered) return;
      const std::string productId = answered->productId;
      const std::string clientPurchaseId = answered->clientPurchaseId;
      // The ids are copied into the task because it runs after this call has returned. Payment and
      // cancellation both happen on the worker, which keeps their events off the caller's thread.
      worker.Post([this, accept, productId, clientPurchaseId] {
        if (accept) {
          CompletePayment(productId, clientPurchaseId, "");
        } else {
          Emit("PurchaseCanceled",
               JsonWriter().Text("clientPurchaseId", clientPurchaseId).Text("productId", productId).Finish());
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

// The settings are copied and their lock released before the profile is read, so file work does
// not block other users of the defaults.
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
  // If this fallback is empty too, CreateFromFile refuses and the reason is logged below.
  if (dataDirectory.empty()) dataDirectory = Kiln::Application::PersistentDataPath();
  std::string error;
  auto emulator = CreateFromFile(profilePath, dataDirectory, error);
  if (emulator == nullptr) Kiln::Log::Error(std::string(LogPrefix) + "cannot start: " + error);
  HostSdkEmulator::RestartHandler restart;
  {
    std::lock_guard<std::mutex> lock(Defaults().mutex);
    // Assigned on failure as well: a null emulator clears the previous one, so Active then gives
    // nullptr.
    Defaults().active = emulator;
    restart = Defaults().restartHandler;
  }
  if (emulator != nullptr && restart) emulator->SetRestartHandler(restart);
  return emulator;
}

std::shared_ptr<HostSdkEmulator> HostSdkEmulator::CreateFromFile(const std::string& profilePath,
                                                                 const std::string& dataDirectory,
                                                                 std::string& error) {
  // Checked before the profile is read. With an empty data directory, relative state and cloud
  // folders would resolve against the process's working directory.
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
  // One normal delivery plus the injected extras: DuplicateNext with 2 gives 3 deliveries.
  int copies = 1;
  // A negative value means no late delivery was requested. Zero is a real request: the event then
  // goes through the queue instead of being delivered inside this call.
  int64_t lateMs = -1;
  {
    // Each fault is looked up and erased under one lock, so it applies to a single emission. An
    // event with both faults has all its copies posted with the same delay.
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

// The listener is called without the mutex, because it may call back into the emulator and the
// mutex is not recursive. The shared pointer copy keeps it alive if another one is attached during
// the call.
void HostSdkEmulator::Deliver(const std::string& name, const std::string& payload) {
  std::shared_ptr<OrvaneSDK::IKilnEventListener> target;
  {
    std::lock_guard<std::mutex> lock(mutex);
    target = listener;
  }
  if (target == nullptr) return;  // nobody attached: the platform drops events
  // Catching here lets the step that called Emit carry on with its remaining work after a listener
  // throws.
  try {
    target->onKilnEvent(name, payload);
  } catch (const std::exception& error) {
    Kiln::Log::Error(std::string(LogPrefix) + "listener failed on " + name + ": " + error.what());
  }
}

void HostSdkEmulator::EmitSdkLog(const char* level, const std::string& message) {
  Emit("SdkLog", JsonWriter().Text("level", level).Text("message", message).Finish());
}

// The delay is fixed when the step is posted, so a later AddExtraDelay does not move steps already
// queued.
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
  // The extra is clamped before the addition, so the sum stays within 0 and MaxDelayMs and cannot
  // overflow. With a delay of 300, an extra of -500 is cut to -300 and gives 0; an extra of
  // MaxDelayMs is cut by 300 and gives exactly MaxDelayMs.
  return std::clamp<int64_t>(it->second, -delay, EmulatorWorker::MaxDelayMs - delay) + delay;
}

// Consumes one refusal per call. A count of 2 refuses twice and then rests at 0, which lets
// operations through; a negative count is not decremented and keeps refusing.
bool HostSdkEmulator::TakeRefusalLocked(EmulatorRefusal operation) {
  auto it = faults.refusals.find(operation);
  if (it == faults.refusals.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

// A stored user id is not enough to be signed in: the profile must also know the account, and the
// two are loaded from separate files.
const EmulatorAccount* HostSdkEmulator::SignedInAccountLocked() const {
  if (state.signedInUserId.empty()) return nullptr;
  return profile.FindAccount(state.signedInUserId);
}

void HostSdkEmulator::SaveState() {
  // Taken before the copy and held through the write, so a later writer saves a state at least as
  // new and an older copy cannot overwrite it. The main mutex is held just for the copy, which
  // keeps disk work from blocking other calls. Callers must not hold that mutex, or this would
  // deadlock.
  std::lock_guard<std::mutex> writeLock(stateWriteMutex);
  EmulatorState copy;
  {
    std::lock_guard<std::mutex> lock(mutex);
    copy = state;
  }
  std::string error;
  // A failed write is logged and not reported to the caller; the state in memory stays in force.
  if (!copy.TrySave((std::filesystem::path(stateFolder) / EmulatorState::FileName).string(), error)) {
    Kiln::Log::Error(std::string(LogPrefix) + "state write failed: " + error);
  }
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
    // Signing out deletes the account's save on the device (the game's logout), so the device no longer
    // holds what it synced: the next sign-in restores the cloud copy.
    state.cloudRevisionSeen.erase(state.signedInUserId);
    state.signedInUserId.clear();
    cachedRemoteSnapshot.clear();
    if (bootStage != BootStage::Done) bootStage = BootStage::Idle;  // a waiting bootstrap is abandoned
  }
  SaveState();
  worker.Post([this] { Emit("LoginStateChanged", AccountPayload(false, nullptr)); });
  return true;
}

bool HostSdkEmulator::signOutAndRestart() {
  // Queues LoginStateChanged ahead of the restart task. The sign-out stands even when no handler
  // is installed and the answer is false.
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
  // The handler is captured by value, so the one installed at the time of the call runs even if it
  // is replaced before the worker gets there.
  worker.Post([handler] { handler("sign_out"); });
  return true;
}

// True means the restart was queued, not that it has happened.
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
    // A finished bootstrap keeps its stage; an unfinished one returns to Idle. The exit event is
    // sent in both cases.
    if (bootStage != BootStage::Done) bootStage = BootStage::Idle;
  }
  worker.Post([this, reason] { Emit("BootstrapExitRequested", JsonWriter().Text("reason", reason).Finish()); });
}

// ---------------------------------------------------------------------------------------------------------
// Telemetry

std::string HostSdkEmulator::TelemetryPath() const {
  return (std::filesystem::path(stateFolder) / "telemetry.jsonl").string();
}

void HostSdkEmulator::trackEvent(const std::string& name, const std::string& propertiesJson) {
  // Read on the caller's side, so the line carries the time of the event and not the later time of
  // writing.
  const int64_t atUnixMs = Kiln::WallClock::Current().UtcNowUnixMs();
  PostStep("telemetry", [this, name, propertiesJson, atUnixMs] { AppendTelemetry(name, propertiesJson, atUnixMs); });
}

void HostSdkEmulator::AppendTelemetry(const std::string& name, const std::string& propertiesJson, int64_t atUnixMs) {
  std::string userId;
  {
    std::lock_guard<std::mutex> lock(mutex);
    userId = state.signedInUserId;
  }
  JsonWriter line;
  line.Text("name", name).Int("atUnixMs", atUnixMs).Text("userId", userId);
  JsonValue properties;
  std::string error;
  // Properties are embedded as JSON when they parse to an object, such as {"level":3}. An array
  // such as [1,2], or text that does not parse, is stored as a plain string under another key,
  // which keeps the line itself valid JSON.
  if (MiniJson::TryParse(std::string_view(propertiesJson), properties, error) && properties.IsObject()) {
    line.Raw("properties", JsonX::Canonicalize(properties));
  } else {
    line.Text("propertiesText", propertiesJson);  // kept as sent, so nothing is lost
  }
  std::string folderError;
  Kiln::CreateDirectoriesSynced(stateFolder, folderError);  // a failure shows as the failed write below
  // Opened anew for each line and in append mode, so lines from earlier runs stay. Binary mode
  // keeps the line end a single newline on Windows too.
  std::ofstream out(TelemetryPath(), std::ios::app | std::ios::binary);
  out << line.Finish() << '\n';
  // Pushes the buffered text out before the check below; otherwise a write error could surface
  // after it, when the stream closes.
  out.flush();
  if (!out) EmitSdkLog("warn", "telemetry write failed");
}

void HostSdkEmulator::flushTelemetry() {
  if (profile.failures.flushTelemetryRaises) throw std::runtime_error("emulated telemetry flush failure");
  // Telemetry lines are appended in order on the worker; a flush queued behind them reports once they are on
  // disk.
  PostStep("telemetry", [this] { Emit("TelemetryStateChanged", JsonWriter().Text("state", "FLUSHED").Finish()); });
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

void HostSdkEmulator::onHostResume() {
  std::lock_guard<std::mutex> lock(mutex);
  lifecycle = "resumed";
}

void HostSdkEmulator::onHostPause() {
  bool dirty;
  uint64_t superseded = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    lifecycle = "paused";
    dirty = cloudDirty;
    if (dirty) {
      ++cloudDirtyToken;  // the debounced upload is replaced by this one
      superseded = std::exchange(debouncedUpload, 0);
    }
  }
  worker.Cancel(superseded);
  // Going to the background uploads pending progress at once: the app may not come back.
  if (dirty) worker.Post([this] { UploadCloud("host_pause"); });
}

void HostSdkEmulator::onHostStop() {
  std::lock_guard<std::mutex> lock(mutex);
  lifecycle = "stopped";
}

// Records the call and nothing more; the worker keeps running until the destructor stops it.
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
  // Extras add up per kind: 100 followed by 50 gives 150, and a further -150 takes them back.
  faults.extraDelayMs[kind] += ms;
}

void HostSdkEmulator::Refuse(EmulatorRefusal operation, int count) {
  std::lock_guard<std::mutex> lock(mutex);
  // Replaces the remaining count instead of adding to it.
  faults.refusals[operation] = count;
}

void HostSdkEmulator::DuplicateNext(const std::string& eventName, int extraCopies) {
  std::lock_guard<std::mutex> lock(mutex);
  // Stays armed until an event of that name is emitted; a second call before then replaces the
  // number of copies.
  faults.duplicates[eventName] = extraCopies;
}

void HostSdkEmulator::DeliverNextLate(const std::string& eventName, int64_t delayMs) {
  std::lock_guard<std::mutex> lock(mutex);
  faults.late[eventName] = delayMs;
}

// Returns at once. A task already running goes on to its end; the pause holds back the ones after
// it.
void HostSdkEmulator::PauseWorker() { worker.Pause(); }

void HostSdkEmulator::ResumeWorker() { worker.Resume(); }

// Not useful from inside a worker task: that task counts as running, so the wait would last the
// whole time-out. While paused with work queued it also ends in false.
bool HostSdkEmulator::WaitIdle(int64_t timeoutMs) const { return worker.WaitIdle(timeoutMs); }

}  // namespace Velmora::Sdk
