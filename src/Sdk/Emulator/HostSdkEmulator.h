#pragma once
// The desktop stand-in for the platform-side host SDK: a real, small implementation of every bridge
// operation, driven by a profile (EmulatorProfile.h documents its members; README.md beside this file
// explains the flows). It signs the player in, has the terms accepted, restores and uploads cloud snapshots
// through the game's snapshot provider, sells consumable products with server verification, redeems gift
// codes, answers store catalog requests and records telemetry.
//
// Threading: the operations may be called from any thread and never call back on the caller's thread.
// Every listener, snapshot-provider and catalog callback (and the restart handler) runs on the emulator's
// own worker thread, one at a time, in the order the emulator produced them. Snapshot-provider calls may
// block that thread (the game answers them on its main thread). The destructor drops every task that has
// not started, waits for a running one, and joins: no callback happens after it returns. A running
// snapshot-provider call is waited for too (the client bounds those at 10 s when the main thread is the one
// destroying the emulator). Destroying the emulator from inside one of its own callbacks is not allowed.
//
// Durable state: the emulator's own state (accounts signed in, accepted terms, unfinished and finished
// purchases, used gift codes, telemetry) lives in the profile's state folder, and cloud saves in its cloud
// folder (relative folders resolve against the data directory given at construction), so a new emulator
// over the same data directory continues where the last one stopped — as a restart of the game would.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Sdk/Client/NativeHostSdk.h"
#include "Sdk/Emulator/EmulatorCloud.h"
#include "Sdk/Emulator/EmulatorProfile.h"
#include "Sdk/Emulator/EmulatorState.h"
#include "Sdk/Emulator/EmulatorWorker.h"

namespace Velmora::Sdk {

// Operations a test can make the emulator refuse (fault injection).
enum class EmulatorRefusal {
  Initialize,     // OnInitResult answers a failure
  BuiltinUi,      // installBuiltinUi answers false
  StartPurchase,  // startConsumablePurchase answers false
  Catalog,        // the catalog answer is an HTTP 503 failure envelope
  CloudSave,      // uploads fail with CloudSyncStateChanged "ERROR"
  Redeem,         // redeemCode answers a "NETWORK_ERROR" failure
};

// What the emulator's built-in screens ask the player right now.
enum class EmulatorPromptKind { None, SignIn, Terms, PurchaseConfirmation };

struct EmulatorPrompt {
  EmulatorPromptKind kind = EmulatorPromptKind::None;
  std::string accountName;   // sign-in: the account that signs in
  std::string termsVersion;  // terms: the version to accept
  std::string productId;     // purchase confirmation: what is bought
  std::string price;         // its localized price
  std::string description;   // its description
};

class HostSdkEmulator final : public OrvaneSDK::INativeHostSdk {
 public:
  // Handler of restartApplication / signOutAndRestart, called on the worker thread with the reason
  // ("restart_application" or "sign_out"). It must hand the restart to the app's main thread and return.
  using RestartHandler = std::function<void(const std::string& reason)>;

  // profile: the behaviour; dataDirectory: the folder relative profile folders resolve against.
  HostSdkEmulator(EmulatorProfile profile, std::string dataDirectory);
  ~HostSdkEmulator() override;
  HostSdkEmulator(const HostSdkEmulator&) = delete;
  HostSdkEmulator& operator=(const HostSdkEmulator&) = delete;

  // Sets the process-wide defaults CreateNativeHostSdk uses: the profile file (empty: the shipped default
  // profile "sdk/emulator_profile.json" in the assets folder) and the data directory (--data-dir).
  static void ConfigureDefaults(const std::string& profilePath, const std::string& dataDirectory);
  // The restart handler every emulator made from the defaults starts with (nullptr: none).
  static void ConfigureDefaultRestartHandler(RestartHandler handler);
  // Makes an emulator from the defaults; nullptr (with the reason logged) when the profile cannot be read
  // or no data directory is configured.
  static std::shared_ptr<HostSdkEmulator> CreateFromDefaults();
  // Makes an emulator from a profile file; nullptr with error set when the profile cannot be read.
  static std::shared_ptr<HostSdkEmulator> CreateFromFile(const std::string& profilePath,
                                                         const std::string& dataDirectory, std::string& error);

  // --- INativeHostSdk ---
  void attachKiln(std::shared_ptr<OrvaneSDK::IKilnEventListener> listener) override;
  void initialize(void* activity, const std::string& configJson) override;
  bool installBuiltinUi() override;
  void bootstrap() override;
  void loginInteractive() override;
  void acceptLegalDocuments() override;
  bool isSignedIn() override;
  std::optional<std::string> getUserId() override;
  std::optional<std::string> getDisplayName() override;
  void startPurchase(const std::string& productId) override;
  bool startConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId) override;
  void registerConsumableProducts(const std::string& productsJson) override;
  bool canUsePayments() override;
  std::optional<std::string> getLocalizedProductPrice(const std::string& productId) override;
  void finishPurchase(const std::string& transactionKey, bool localHandled) override;
  void setSnapshotProvider(std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> provider) override;
  void markCloudDirty(const std::string& reason) override;
  void saveCloudNow(const std::string& reason) override;
  bool checkpointCloudLocal() override;
  std::optional<std::string> getCachedRemoteSnapshot() override;
  void redeemCode(const std::string& code) override;
  void trackEvent(const std::string& name, const std::string& propertiesJson) override;
  void flushTelemetry() override;
  void requestStoreCatalog(const std::string& requestId,
                           std::shared_ptr<OrvaneSDK::IKilnStoreCatalogCallback> callback) override;
  bool signOut() override;
  bool signOutAndRestart() override;
  bool restartApplication() override;
  void requestBootstrapExit(const std::string& reason) override;
  void onHostResume() override;
  void onHostPause() override;
  void onHostStop() override;
  void onHostDestroy() override;

  // --- App integration ---
  // Installs the restart handler (nullptr removes it). Without one, restarts answer false.
  void SetRestartHandler(RestartHandler handler);
  // The last lifecycle call received: "none", "resumed", "paused", "stopped" or "destroyed".
  std::string LifecycleState() const;
  // Full paths of the state folder, the cloud folder and the telemetry file.
  std::string StateFolder() const { return stateFolder; }
  std::string CloudFolder() const { return cloudFolder; }
  std::string TelemetryPath() const;
  const EmulatorProfile& Profile() const { return profile; }

  // --- Built-in screens ---
  // The emulator CreateFromDefaults made last, while it lives (the window's screens draw its prompts).
  static std::shared_ptr<HostSdkEmulator> Active();
  // What the player is being asked: sign-in (interactive login waiting), terms (manual terms waiting) or a
  // purchase confirmation (manual confirmation waiting); None when nothing waits. Any thread.
  EmulatorPrompt CurrentPrompt() const;
  // The player's answer to the current prompt: sign in, accept the terms, confirm (true) or cancel (false)
  // the purchase. Declining sign-in or terms leaves the prompt up. Any thread.
  void AnswerPrompt(bool accept);

  // --- Fault injection (tests); all thread-safe ---
  // Adds ms to every delay of a profile delay kind ("purchase", "verify", "redeem", "catalog", ...).
  void AddExtraDelay(const std::string& kind, int64_t ms);
  // Refuses the operation the next count times (count < 0: always; 0: clears the refusal).
  void Refuse(EmulatorRefusal operation, int count = -1);
  // Delivers the next event of that name 1 + extraCopies times.
  void DuplicateNext(const std::string& eventName, int extraCopies = 1);
  // Delivers the next event of that name delayMs later, while later events go on (they overtake it).
  void DeliverNextLate(const std::string& eventName, int64_t delayMs);
  // Stops the worker from running anything (a platform that stops calling) until ResumeWorker.
  void PauseWorker();
  // Lets the worker run again; work that fell due meanwhile runs at once, in order.
  void ResumeWorker();
  // Waits until the worker has nothing queued or running (delayed work included), up to timeoutMs.
  bool WaitIdle(int64_t timeoutMs = 5000) const;

 private:
  enum class BootStage { Idle, Running, WaitingLogin, WaitingTerms, Done };
  enum class InitState { None, Ok, Failed };

  struct Faults {
    std::map<std::string, int64_t> extraDelayMs;
    std::map<EmulatorRefusal, int> refusals;
    std::map<std::string, int> duplicates;
    std::map<std::string, int64_t> late;
  };

  // Worker-thread steps.
  void Emit(const std::string& name, const std::string& payload);
  void Deliver(const std::string& name, const std::string& payload);
  void PostStep(const std::string& delayKind, std::function<void()> step);
  void BootStart();
  void BootLogin();
  void SignIn(const EmulatorAccount& account);
  void BootTerms();
  void AcceptTerms(bool automatic);
  void BootRestore();
  void BootReady(const std::string& cloudErrorCode);
  void RecoverPurchases();
  std::string RestoreCloud();
  void UploadCloud(const std::string& reason);
  // Runs the store's purchase flow. transactionKey names the order already recorded for a profile purchase
  // ("" for a purchase the game started: the order is recorded once it is paid).
  void RunPurchase(const std::string& productId, const std::string& clientPurchaseId, const std::string& transactionKey);
  // The paid part of a purchase: the order is recorded (when new), pending reported, verification queued.
  void CompletePayment(const std::string& productId, const std::string& clientPurchaseId,
                       const std::string& transactionKey);
  void VerifyPurchase(const std::string& transactionKey);
  // A new unverified order of the signed-in account; the caller holds the lock and saves the state.
  EmulatorPurchaseRecord& RecordOrderLocked(const std::string& productId, const std::string& clientPurchaseId);
  void FinishRedeem(const std::string& code);
  void AnswerCatalog(const std::string& requestId, std::shared_ptr<OrvaneSDK::IKilnStoreCatalogCallback> callback);
  void AppendTelemetry(const std::string& name, const std::string& propertiesJson, int64_t atUnixMs);
  void EmitSdkLog(const char* level, const std::string& message);

  // Helpers (lock held where named *Locked).
  bool TakeRefusalLocked(EmulatorRefusal operation);
  int64_t DelayLocked(const std::string& kind) const;
  const EmulatorAccount* SignedInAccountLocked() const;
  void SaveState();
  std::string PurchaseVerifiedPayload(const EmulatorPurchaseRecord& record) const;
  // A server grant's order is delivered as ServerGrantResult, every other order as PurchaseVerified.
  static bool IsServerGrant(const EmulatorPurchaseRecord& record);
  std::string CatalogEnvelopeLocked();

  const EmulatorProfile profile;
  const std::string dataDirectory;
  const std::string stateFolder;
  const std::string cloudFolder;
  const EmulatorCloud cloud;

  mutable std::mutex mutex;  // guards everything below
  std::mutex stateWriteMutex;  // orders state file writes
  std::shared_ptr<OrvaneSDK::IKilnEventListener> listener;
  std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider> provider;
  RestartHandler restartHandler;
  EmulatorState state;
  InitState initState = InitState::None;
  int64_t initResultDueMs = 0;  // steady ms when OnInitResult is delivered
  BootStage bootStage = BootStage::Idle;
  bool redeemInFlight = false;
  bool cloudDirty = false;
  uint64_t cloudDirtyToken = 0;
  // The worker's number for the debounced upload still waiting, if any: an upload that supersedes it takes
  // it off the queue, so a quit waiting for the worker to finish does not wait for a task with nothing to do.
  uint64_t debouncedUpload = 0;
  std::string cachedRemoteSnapshot;
  std::vector<std::string> registeredProducts;
  std::string lifecycle = "none";
  int64_t recoveryAttempt = 0;  // bootstraps that redelivered orders in this run
  struct PendingConfirmation {
    std::string productId;
    std::string clientPurchaseId;
  };
  std::optional<PendingConfirmation> pendingConfirmation;
  Faults faults;

  EmulatorWorker worker;  // last: joined in the destructor before anything above goes away
};

}  // namespace Velmora::Sdk
