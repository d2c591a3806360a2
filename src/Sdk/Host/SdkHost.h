#pragma once
// The host component: boots the SDK session before the game may start and keeps it alive. It holds the game
// behind the framework's loading screen until the SDK is configured and initialized, the player's account is
// known, the local save is bound to that account, and either the first cloud sync has settled or the device
// already holds saved progress; only then does it release the game. It is the only subscriber to SDK events
// and routes purchase and gift-code events to their services. Every failure on the way shows the host error
// panel with a recovery action, or the startup toast and a retry, or (for failures the SDK reports itself)
// records diagnostics and shows nothing.
//
// It also keeps the three process-wide session values the rest of the game reads. The boot is their only
// writer. Readers follow one rule: record Generation() when an operation starts and drop its result (or refuse
// to apply it) when the value has changed by the time the result arrives. Online features check IsReady().
//
// Threading: main thread only; SDK events arrive through the dispatcher one at a time. The boot routine and
// the configuration retry wait run as routines on this component, and StopSession stops all of them at once.

#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Component.h"

namespace Velmora::Sdk {

class SdkHost : public Kiln::Component {
 public:
  // Configuration loads before the error panel is shown.
  static constexpr int32_t MaxConfigAttempts = 5;
  // Wait between configuration loads, seconds of real time.
  static constexpr float ConfigRetryDelay = 2.0f;
  // The persistent object the host lives on.
  static constexpr const char* ObjectName = "[OrvaneSdk Host]";

  // The one host component, or nullptr. Set when it is created (a second component destroys its own object
  // and leaves this alone), cleared when that component is destroyed.
  static SdkHost* Instance() { return instance; }
  // The session generation: +1 at every boot start and +1 at every session stop.
  static int32_t Generation() { return generation; }
  // True while the session is up and the game has been (or is being) released; false again at every boot
  // start and session stop.
  static bool IsReady() { return isReady; }

  // The live host with gateGameStart ORed in, or a new one on a persistent hidden object.
  static SdkHost* EnsureCreated(bool gateGameStart);

  // Starts a boot unless one is running: new generation, session state forgotten, boot routine started.
  void BeginBoot();
  // Ends the session: not ready, new generation, routines stopped, SDK events no longer received, purchase,
  // gift-code and catalog services reset. The game is held again until the next boot releases it.
  void StopSession();
  // An in-process restart as good as a cold start: stops the session, resets the SDK bridge and every
  // registered static, and loads the first scene again; this object survives and boots again from there.
  void RebootInProcess();

  // True while the game flow waits for this host to release it.
  bool IsGameStartGated() const { return gateGameStart; }
  // True while a boot routine is running.
  bool IsBooting() const { return booting; }
  // True when resolving the account binding failed in this session.
  bool IsOwnershipBlocked() const { return ownershipBlocked; }
  // Failed configuration loads in a row.
  int32_t ConfigAttempt() const { return configAttempt; }
  // The SDK's initialize error code of this boot, if any.
  const std::optional<std::string>& LastInitError() const { return lastInitError; }

  // Puts the three values back to their initial state (no instance, generation 0, not ready). For the static
  // reset of an in-process reboot and for tests; the live component, if any, is not destroyed.
  static void UnloadStatic();
  // Sets the generation and the ready flag directly, so that readers can be tested against a session that is
  // up, stopped or replaced without running a boot. Tests only.
  static void SetSessionForTests(int32_t generationValue, bool ready) {
    generation = generationValue;
    isReady = ready;
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  Kiln::Routine BootRoutine();
  Kiln::Routine ConfigRetryRoutine();
  void SubscribeToSdkEvents();
  void UnsubscribeFromSdkEvents();
  void SubscribeToLocalSaves();
  void UnsubscribeFromLocalSaves();
  void FailStart(const std::string& phase, const std::string& code);
  void HandleConfigFailure();
  void RetryAfterFailure();
  void RestartApplication();
  void ShowPanel(const std::string& message, bool restartAction);

  void HandleEvent(const std::string& eventName, const std::string& payloadJson);
  void HandleInitResult(const std::string& payloadJson);
  void HandleBlocked(const std::string& payloadJson);
  void HandleReady();
  void HandleCloudState(const std::string& payloadJson);
  void TryResolveOwnership();
  void TryFinishStartup();
  void ReleaseGame();
  void OnLocalSaveCompleted(bool success);

  static inline SdkHost* instance = nullptr;
  static inline int32_t generation = 0;
  static inline bool isReady = false;

  bool gateGameStart = false;
  bool booting = false;
  bool eventSubscribed = false;
  bool ownershipBlocked = false;
  bool sdkBootstrapReady = false;
  bool initialCloudSyncCompleted = false;
  int32_t configAttempt = 0;
  std::optional<std::string> lastInitError;
  bool receivedNativeInitFailure = false;
  bool duplicate = false;
  std::optional<uint64_t> saveCompletedToken;
};

}  // namespace Velmora::Sdk
