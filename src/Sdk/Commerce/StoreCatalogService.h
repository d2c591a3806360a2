#pragma once
// The catalog in force for the store: requested from the server through the host SDK, retried on transient
// failures (after 1 s and 2 s more), never replaced by an older revision, kept in a per-installation cache file
// (atomic, with backup), and seeded from the catalog shipped with the game when nothing better is known.
// Sources over a session: "empty" → "cache" → "fallback" (only while still empty) → "remote" → newer remote.
//
// Every failure keeps the catalog in force and is only logged and reported to telemetry; the store screen
// shows whatever Current holds. Answers and retries of an older session generation are dropped.
//
// Main thread only (the SDK's completion and the routines run there), except Changed's add and remove.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Routine.h"
#include "Sdk/Commerce/StoreCatalog.h"
#include "Sdk/Host/SimpleCallback.h"

namespace Kiln {
class Component;
}

namespace Velmora::Sdk {

class JsonValue;

class StoreCatalogService {
 public:
  static constexpr const char* FallbackRelativePath = "config/store_fallback.json";
  static constexpr double RefreshCooldownSeconds = 60;
  static constexpr int MaxRetries = 2;
  // Identifies this application in the cache file's name (with the host configuration's base URL and app id).
  static constexpr const char* ApplicationIdentifier = "com.velmora.screwpuzzle";

  // Keeps runner for the timed routines, loads the cache and starts the fallback read. Called by the host boot
  // after the host configuration loaded and before the SDK is initialized.
  static void Initialize(Kiln::Component* runner, int32_t generation);
  // The generation whose answers are accepted.
  static void SetGeneration(int32_t generation);
  // Requests with reason "prefetch" (the host, when it becomes ready).
  static void Prefetch();
  // Requests with reason "store_open"; no cool-down (the store screen, when shown).
  static void OnStoreOpened();
  // Requests with reason "store_resume" when 60 s of real time passed since the last request.
  static void OnStoreResumed();

  // The catalog in force.
  static const StoreCatalog& Current();
  // The enabled offers of Current, in catalog order.
  static std::vector<StoreOffer> GetVisibleOffers();
  // source:revision:offers, e.g. "remote:7:3".
  static std::string Describe();
  // Raised when Current is replaced. Any thread may subscribe.
  static void AddChanged(const SimpleCallback& callback);
  static void RemoveChanged(const SimpleCallback& callback);
  // Replaces Current and raises Changed (support and tests).
  static void InjectForDiagnostics(const StoreCatalog& catalog);
  // Session stop: forgets the catalog (source "empty"), clears the flags, raises Changed. The cache file stays.
  static void Reset();
  // The cache file's full path ("" before Initialize).
  static const std::string& CachePath();
  // In-process restart: Reset without the event, no runner, no subscribers.
  static void UnloadStatic();
  // Writes catalog as the cache file (crash-safe, the previous cache becomes its backup); false, logged, when it
  // could not be written. An accepted remote catalog is cached through here.
  static bool WriteCache(const StoreCatalog& catalog);

 private:
  static void Request(const char* reason, int retriesLeft);
  static void HandleEnvelope(const std::string& answer, int32_t generation, int retriesLeft);
  static void ScheduleRetry(int retriesLeft, int32_t generation);
  static bool TryAcceptRemote(const StoreCatalog& remote);
  static void LoadCache();
  static void AdoptFallback(const std::string& text);
  static Kiln::Routine FallbackRoutine();
  static Kiln::Routine RetryRoutine(int retriesLeft, int32_t generation);
};

// Same number of offers and, position by position, equal product, price, layout, description, enabled flag
// and reward snapshot.
bool SameOffers(const StoreCatalog& a, const StoreCatalog& b);

}  // namespace Velmora::Sdk
