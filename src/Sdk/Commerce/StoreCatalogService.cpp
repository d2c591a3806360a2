#include "Sdk/Commerce/StoreCatalogService.h"

#include <memory>

#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Engine/Component.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"
#include "Engine/Time.h"
#include "Save/Serializer.h"
#include "Sdk/Commerce/StoreCatalogParser.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostDiagnostics.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"
#include "Sdk/Host/SdkHostConfig.h"

namespace Velmora::Sdk {

namespace {

struct State {
  Kiln::Component* runner = nullptr;
  std::string cachePath;
  StoreCatalog current = StoreCatalog::Empty("empty");
  // Set when the fallback read starts, not when it succeeds, so a failed read is not repeated
  // until Initialize or Reset clears the flag.
  bool fallbackLoaded = false;
  // Also true while a retry waits, so opening the store in that time does not start a second
  // request.
  bool inFlight = false;
  // Low enough that the first resume passes the cool-down even at real time 0: 0 - (-999) = 999,
  // above 60.
  double lastRequestRealtime = -999;
  int32_t sessionGeneration = 0;
};

State& S() {
  static State state;
  return state;
}

SimpleEvent& ChangedEvent() {
  static SimpleEvent event;
  return event;
}

std::string Snippet(const std::string& text, size_t max) { return AccountScope::LogSnippet(text, max); }

// A 503 is transient and a 404 is not; status 0 counts only together with one of the two network
// codes.
bool IsTransient(int64_t httpStatus, const std::string& errorCode) {
  if (httpStatus >= 500 && httpStatus <= 599) return true;
  return httpStatus == 0 && (errorCode == "NETWORK_ERROR" || errorCode == "AUTH_NETWORK");
}

}  // namespace

// Revision and Source are left out: TryAcceptRemote compares revisions itself, and a cached copy
// differs in source. The same offers in another order count as different.
bool SameOffers(const StoreCatalog& a, const StoreCatalog& b) {
  if (a.Offers.size() != b.Offers.size()) return false;
  for (size_t i = 0; i < a.Offers.size(); ++i) {
    const StoreOffer& x = a.Offers[i];
    const StoreOffer& y = b.Offers[i];
    if (x.ProductId != y.ProductId || x.PriceUsd != y.PriceUsd || x.Layout != y.Layout ||
        x.Description != y.Description || x.Enabled != y.Enabled || x.RewardsJson != y.RewardsJson) {
      return false;
    }
  }
  return true;
}

void StoreCatalogService::Initialize(Kiln::Component* runner, int32_t generation) {
  State& s = S();
  s.runner = runner;
  s.fallbackLoaded = false;
  s.inFlight = false;
  s.lastRequestRealtime = -999;
  s.sessionGeneration = generation;
  // Another base URL or app id gives another file name, so a catalog cached from one server is not
  // loaded for a different one.
  s.cachePath = Serializer::PathOf("store-v1-" +
                                   AccountScope::Hash(std::string(ApplicationIdentifier) + "|" +
                                                      SdkHostConfig::BaseUrl() + "|" + SdkHostConfig::AppId()) +
                                   ".json");
  // Must come before LoadCache, which leaves the current catalog alone when it fails.
  s.current = StoreCatalog::Empty("empty");
  LoadCache();
  // The cache is already in place here, so AdoptFallback can see it. Without a runner the fallback
  // is not read.
  if (s.runner != nullptr) s.runner->StartRoutine(FallbackRoutine());
}

void StoreCatalogService::LoadCache() {
  Bytes bytes;
  std::string error;
  bool usedBackup = false;
  if (!HostAtomicFile::TryReadWithBackup(S().cachePath, bytes, error, usedBackup)) return;
  JsonValue root;
  if (!MiniJson::TryParse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), root, error)) {
    return;
  }
  StoreCatalog cached;
  if (!StoreCatalogParser::TryParse(&root, true, cached, error)) {
    Kiln::Log::Info("[Velmora][SDK] store cache rejected: " + Snippet(error, 64));
    return;
  }
  cached.Source = "cache";
  S().current = std::move(cached);
}

Kiln::Routine StoreCatalogService::FallbackRoutine() {
  if (S().fallbackLoaded) co_return;
  S().fallbackLoaded = true;
  auto text = std::make_shared<std::string>();
  auto failure = std::make_shared<std::string>();
  // Named callbacks: temporaries inside a co_await expression are not safe to rely on with every compiler.
  SdkHostConfig::TextLoaded loaded = [text](const std::string& value) { *text = value; };
  SdkHostConfig::LoadFailed failed = [failure](const std::string& code) { *failure = code.empty() ? "unknown" : code; };
  std::string path = FallbackRelativePath;
  co_await SdkHostConfig::LoadText(std::move(path), 10, std::move(loaded), std::move(failed));
  // An empty file is no catalog either: it is unavailable like a missing one, not broken JSON.
  if (!failure->empty() || text->empty()) {
    Kiln::Log::Info("[Velmora][SDK] store fallback is unavailable: " + Snippet(*failure, 32));
    co_return;
  }
  AdoptFallback(*text);
}

void StoreCatalogService::AdoptFallback(const std::string& text) {
  JsonValue root;
  std::string error;
  if (!MiniJson::TryParse(text, root, error)) {
    Kiln::Log::Warning("[Velmora][SDK] store fallback is not valid json.");
    return;
  }
  StoreCatalog fallback;
  if (!StoreCatalogParser::TryParse(&root, false, fallback, error)) {
    Kiln::Log::Warning("[Velmora][SDK] store fallback rejected: " + Snippet(error, 64));
    return;
  }
  fallback.Source = "fallback";
  const StoreCatalog& current = S().current;
  // Judged after the load, because a server answer may have arrived meanwhile. A remote or cached
  // catalog with no offers is still a real answer and stays in force.
  const bool take = current.Source == "empty" ||
                    (current.Offers.empty() && current.Source != "remote" && current.Source != "cache");
  if (!take) return;
  S().current = std::move(fallback);
  ChangedEvent().Raise();
}

void StoreCatalogService::SetGeneration(int32_t generation) { S().sessionGeneration = generation; }

void StoreCatalogService::Prefetch() { Request("prefetch", MaxRetries); }

void StoreCatalogService::OnStoreOpened() { Request("store_open", MaxRetries); }

void StoreCatalogService::OnStoreResumed() {
  // Any request restarts the cool-down, retries included: after one at 100 s, a resume at 159 s is
  // skipped and one at 160 s goes out.
  if (Kiln::Time::RealtimeSinceStartup() - S().lastRequestRealtime < RefreshCooldownSeconds) return;
  Request("store_resume", MaxRetries);
}

void StoreCatalogService::Request(const char* reason, int retriesLeft) {
  State& s = S();
  // Returning here does not stamp the time, so a request refused because the host is not ready
  // does not use up the cool-down.
  if (s.inFlight || !SdkHost::IsReady()) return;
  s.inFlight = true;
  s.lastRequestRealtime = Kiln::Time::RealtimeSinceStartup();
  const int32_t generation = s.sessionGeneration;
  Kiln::Log::Info(std::string("[Velmora][SDK] store catalog request: ") + reason);
  SdkBridge::RequestStoreCatalog([generation, retriesLeft](const std::string& answer) {
    // A stale answer leaves inFlight alone, since the flag may by now belong to a request of the
    // newer session.
    if (generation != S().sessionGeneration) return;
    // Cleared before the answer is handled, because ScheduleRetry may raise it again; the other
    // order would lose that.
    S().inFlight = false;
    HandleEnvelope(answer, generation, retriesLeft);
  });
}

void StoreCatalogService::HandleEnvelope(const std::string& answer, int32_t generation, int retriesLeft) {
  JsonValue root;
  std::string error;
  if (!MiniJson::TryParse(answer, root, error)) {
    HostDiagnostics::StoreCatalogState("invalid", 0, "RESPONSE_INVALID", -1, 0);
    return;
  }
  int64_t httpStatus = 0;
  JsonX::TryGetLong(JsonX::Get(&root, "httpStatus"), httpStatus);
  int64_t code = 0;
  const bool hasCode = JsonX::TryGetLong(JsonX::Get(&root, "code"), code);
  const JsonValue* errorNode = JsonX::Get(&root, "error_code");
  const bool errorCodeIsText = errorNode != nullptr && errorNode->IsString();
  const std::string errorCode = errorCodeIsText ? errorNode->StringValue() : "";
  // An error_code member that is present must be the empty text; null or another type is a failure.
  const bool errorCodeClear = !JsonX::Has(&root, "error_code") || (errorCodeIsText && errorCode.empty());

  if (hasCode && code == 0 && httpStatus >= 200 && httpStatus <= 299 && errorCodeClear) {
    StoreCatalog remote;
    if (!StoreCatalogParser::TryParse(JsonX::Get(&root, "data"), true, remote, error)) {
      HostDiagnostics::StoreCatalogState("invalid", static_cast<int32_t>(httpStatus), "RESPONSE_INVALID", -1, 0);
      Kiln::Log::Warning("[Velmora][SDK] store catalog rejected: " + Snippet(error, 80));
      return;
    }
    remote.Source = "remote";
    if (TryAcceptRemote(remote)) WriteCache(remote);
    return;
  }

  HostDiagnostics::StoreCatalogState("failed", static_cast<int32_t>(httpStatus), errorCode, -1, 0);
  Kiln::Log::Info("[Velmora][SDK] store catalog request failed: http=" + std::to_string(httpStatus) +
                     " code=" + std::to_string(hasCode ? code : 0) + " error=" + Snippet(errorCode, 32));
  if (IsTransient(httpStatus, errorCode)) ScheduleRetry(retriesLeft, generation);
}

void StoreCatalogService::ScheduleRetry(int retriesLeft, int32_t generation) {
  State& s = S();
  if (retriesLeft <= 0 || s.runner == nullptr) return;
  s.inFlight = true;
  s.runner->StartRoutine(RetryRoutine(retriesLeft, generation));
}

Kiln::Routine StoreCatalogService::RetryRoutine(int retriesLeft, int32_t generation) {
  // With two retries left the wait is 1 s, with one left 2 s, so one trigger leads to at most
  // three requests.
  co_await Kiln::WaitRealtime(retriesLeft > 1 ? 1.0f : 2.0f);
  if (generation != S().sessionGeneration) co_return;
  // Request returns at once while the flag is raised, so it has to be lowered first.
  S().inFlight = false;
  Request("retry", retriesLeft - 1);
}

bool StoreCatalogService::TryAcceptRemote(const StoreCatalog& remote) {
  State& s = S();
  if (s.current.Source != "empty" && s.current.Source != "fallback") {
    if (remote.Revision < s.current.Revision) {
      Kiln::Log::Info("[Velmora][SDK] store catalog revision rolled back; keeping current content.");
      return false;
    }
    if (remote.Revision == s.current.Revision) {
      if (SameOffers(remote, s.current)) {
        HostDiagnostics::StoreCatalogState("unchanged", 200, "", remote.Revision,
                                           static_cast<int32_t>(remote.Offers.size()));
        return true;
      }
      Kiln::Log::Warning("[Velmora][SDK] store catalog has same revision with different content; ignored.");
      return false;
    }
  }
  s.current = remote;
  HostDiagnostics::StoreCatalogState("applied", 200, "", remote.Revision, static_cast<int32_t>(remote.Offers.size()));
  ChangedEvent().Raise();
  return true;
}

bool StoreCatalogService::WriteCache(const StoreCatalog& catalog) {
  const std::string text = StoreCatalogParser::SerializeCache(catalog);
  std::string error;
  if (S().cachePath.empty() ||
      !HostAtomicFile::TryWrite(S().cachePath,
                                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                error)) {
    Kiln::Log::Warning("[Velmora][SDK] store cache write failed.");
    return false;
  }
  return true;
}

// The reference is to the shared slot itself, so its content changes when another catalog is
// adopted.
const StoreCatalog& StoreCatalogService::Current() { return S().current; }

// Returns copies, which stay usable after the catalog is replaced.
std::vector<StoreOffer> StoreCatalogService::GetVisibleOffers() {
  std::vector<StoreOffer> visible;
  for (const StoreOffer& offer : S().current.Offers) {
    if (offer.Enabled) visible.push_back(offer);
  }
  return visible;
}

std::string StoreCatalogService::Describe() {
  const StoreCatalog& c = S().current;
  return c.Source + ":" + std::to_string(c.Revision) + ":" + std::to_string(c.Offers.size());
}

void StoreCatalogService::AddChanged(const SimpleCallback& callback) { ChangedEvent().Add(callback); }

void StoreCatalogService::RemoveChanged(const SimpleCallback& callback) { ChangedEvent().Remove(callback); }

void StoreCatalogService::InjectForDiagnostics(const StoreCatalog& catalog) {
  // Skips the revision check and leaves the cache file untouched.
  S().current = catalog;
  ChangedEvent().Raise();
}

void StoreCatalogService::Reset() {
  // The runner, cache path and generation are kept; UnloadStatic drops those too.
  State& s = S();
  s.lastRequestRealtime = -999;
  s.fallbackLoaded = false;
  s.inFlight = false;
  s.current = StoreCatalog::Empty("empty");
  ChangedEvent().Raise();
}

const std::string& StoreCatalogService::CachePath() { return S().cachePath; }

void StoreCatalogService::UnloadStatic() {
  S() = State{};
  ChangedEvent().Clear();
}

}  // namespace Velmora::Sdk

KILN_STATIC_RESET("StoreCatalogService", Kiln::ResetScope::Session, &Velmora::Sdk::StoreCatalogService::UnloadStatic,
                  [] {
                    return Kiln::ResetStateText(Velmora::Sdk::StoreCatalogService::Describe(),
                                                Velmora::Sdk::StoreCatalogService::CachePath());
                  })
