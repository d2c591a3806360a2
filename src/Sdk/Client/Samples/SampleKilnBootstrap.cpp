/*
 * Brings the SDK up from a configuration file and reacts to its events until the component is
 * destroyed. Awake starts a routine that polls the file read once per frame; its text goes to
 * InitializeWith, which initializes the facade, adds the event handler, hands over the snapshot
 * provider and only then calls Bootstrap. Purchase events come back through HandleEvent to
 * HandlePurchase, which grants through the provider and finishes the order. The static catalog
 * functions touch no component state and reach the SDK through the facade alone.
 */
#include "Sdk/Client/Samples/SampleKilnBootstrap.h"

#include <stdexcept>
#include <vector>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/PlayerPrefs.h"
#include "Engine/Routine.h"
#include "Engine/Time.h"
#include "Engine/WebRequest.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkKiln.h"
#include "Sdk/Client/Samples/PurchaseResult.h"
#include "Sdk/Client/Samples/SampleSnapshotProvider.h"
#include "Base/JsonX.h"
#include "Base/Sha256.h"
#include "Base/MiniJson.h"
#include "Base/Text/JsonWriter.h"

namespace OrvaneSDK::Samples {
namespace {

using Velmora::Sdk::JsonValue;

// Aborts a read that is still pending when the routine reading it ends, however it ends.
struct RequestRelease {
  std::shared_ptr<Kiln::WebRequest> request;
  ~RequestRelease() {
    // The request may still be running when the timeout ends the routine, or when the routine is
    // destroyed while it waits; a finished request is left alone.
    if (request && !request->IsDone()) request->Abort();
  }
};

// The products array of a catalog text as registration JSON; raises std::runtime_error with the reason.
std::string ConsumablesJson(const std::string& catalogJson) {
  // Stands in for an empty text, which therefore gives "[]" rather than an error.
  JsonValue root = JsonValue::MakeObject({{"products", JsonValue::MakeArray({})}});
  if (!catalogJson.empty()) {
    std::string error;
    if (!Velmora::Sdk::MiniJson::TryParse(std::string_view(catalogJson), root, error)) throw std::runtime_error(error);
  }
  const JsonValue* products = root.Find("products");
  if (products == nullptr || !products->IsArray()) throw std::runtime_error("store catalog has no products array");

  Velmora::Sdk::JsonWriter out;
  out.BeginArray();
  for (const JsonValue& entry : products->Items()) {
    const JsonValue* id = entry.Find("productId");
    const JsonValue* kind = entry.Find("productKind");
    const bool valid = id != nullptr && id->IsString() && !id->StringValue().empty() && kind != nullptr &&
                       kind->IsString() &&
                       (kind->StringValue() == "consumable" || kind->StringValue() == "non_consumable");
    // Checked before the enabled flag and the kind filter, so one malformed entry rejects the
    // whole catalog even if that entry is disabled.
    if (!valid) throw std::runtime_error("invalid store product entry");
    // Only an explicit false drops the entry; a missing or non-boolean enabled counts as enabled.
    // For example, consumable "a", consumable "b" with enabled false and non_consumable "c" leave
    // just "a" in the result.
    const JsonValue* enabled = entry.Find("enabled");
    if (enabled != nullptr && enabled->IsBool() && !enabled->BoolValue()) continue;
    if (kind->StringValue() == "non_consumable") continue;
    // Escaped like any JSON text (control characters too), so the registration always reads back.
    out.BeginObject().Key("productId").String(id->StringValue()).Key("productKind").String("consumable").EndObject();
  }
  out.EndArray();
  return out.Finish();
}

// A non-blank text that parses to an object whose products member is an array.
bool IsCatalog(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  JsonValue root;
  std::string error;
  if (!Velmora::Sdk::MiniJson::TryParse(std::string_view(text), root, error) || !root.IsObject()) return false;
  const JsonValue* products = root.Find("products");
  return products != nullptr && products->IsArray();
}

// The first 16 hex digits of the text's SHA-256 ("" for an empty text): what logs carry instead of a user id.
std::string ShortHash(const std::string& text) {
  if (text.empty()) return "";
  return Velmora::Sdk::Sha256::HashHex(std::string_view(text)).substr(0, 16);
}

}  // namespace

bool SampleKilnBootstrap::RegisterConsumableProductsFromCatalog(const std::string& catalogJson) {
  std::string productsJson;
  try {
    // The whole text is built before anything is registered, so an error part way through leaves
    // the SDK's earlier registration untouched.
    productsJson = ConsumablesJson(catalogJson);
  } catch (const std::exception& e) {
    Kiln::Log::Warning(std::string("[OrvaneSDK] store snapshot rejected; keeping the previous catalog: ") + e.what());
    return false;
  }
  OrvaneSdkKiln::RegisterConsumableProducts(productsJson);
  return true;
}

bool SampleKilnBootstrap::ApplyStoreCatalogSnapshot(const std::string& remoteJson,
                                                    const std::string& localFallbackJson) {
  std::string chosen;
  if (IsCatalog(remoteJson)) {
    Kiln::PlayerPrefs::SetString(StoreCatalogCacheKey, remoteJson);
    std::string error;
    Kiln::PlayerPrefs::Save(error);
    chosen = remoteJson;
  } else {
    // Reached when the remote text is blank, unparsable or has no products array. If the cached
    // and fallback texts fail the same test, chosen stays empty and an empty product list is
    // registered, which still returns true.
    const std::string cached = Kiln::PlayerPrefs::GetString(StoreCatalogCacheKey, "");
    if (IsCatalog(cached)) chosen = cached;
    else if (IsCatalog(localFallbackJson)) chosen = localFallbackJson;
  }
  return RegisterConsumableProductsFromCatalog(chosen);
}

void SampleKilnBootstrap::Awake() {
  KilnMainThreadDispatcher::EnsureExists();
  // Set before the load starts because the routine reads it; the reload after a logout uses the
  // same path.
  configPath = Kiln::Application::AssetsPath() + "/" + ConfigRelativePath;
  StartConfigurationLoad();
}

void SampleKilnBootstrap::StartConfigurationLoad() { StartRoutine(LoadConfiguration()); }

Kiln::Routine SampleKilnBootstrap::LoadConfiguration() {
  RequestRelease read{Kiln::WebRequest::Get(configPath)};
  // A load started at 12.0 s gives up on the first frame later than 17.0 s. The loop tests IsDone
  // before the deadline, so a read that has finished by that late frame is still used.
  const double deadline = Kiln::Time::RealtimeSinceStartup() + ConfigLoadTimeoutSeconds;
  for (;;) {
    co_await Kiln::NextFrame();
    if (read.request->IsDone()) {
      if (read.request->IsSuccess()) InitializeWith(read.request->Text());
      else {
        Kiln::Log::Error("[OrvaneSDK] config load failed: " + read.request->Error());
        failed = true;
      }
      co_return;
    }
    if (Kiln::Time::RealtimeSinceStartup() > deadline) {
      Kiln::Log::Error("[OrvaneSDK] config load timed out; aborting bootstrap");
      failed = true;
      co_return;
    }
  }
}

void SampleKilnBootstrap::InitializeWith(const std::string& configJson) {
  // A failed Initialize emits its event before this component's handler is added, so the return
  // value is what reports the failure here.
  if (!OrvaneSdkKiln::Initialize(configJson)) {
    Kiln::Log::Error("[OrvaneSDK] initialization failed; check orsdk_direct_config.json");
    failed = true;
    return;
  }
  initialized = true;
  const SdkEventHandler handler = SdkEventHandler::Bind<&SampleKilnBootstrap::HandleEvent>(this);
  OrvaneSdkKiln::RemoveOnEvent(handler);  // registered once, also after a logout restart
  OrvaneSdkKiln::AddOnEvent(handler);
  if (!OrvaneSdkKiln::InstallBuiltinUi())
    Kiln::Log::Warning("[OrvaneSDK] built-in UI unavailable; host UI fallback is active.");
  // Must be in place before Bootstrap: a PurchaseVerified event that finds no provider is not
  // handled, and its order stays unfinished.
  provider = std::make_shared<SampleSnapshotProvider>();
  OrvaneSdkKiln::SetSnapshotProvider(provider);
  OrvaneSdkKiln::Bootstrap();
}

void SampleKilnBootstrap::HandleEvent(const std::string& eventName, const std::string& payloadJson) {
  if (eventName == "TermsRequired") return;
  if (eventName == "BootstrapReady") {
    Kiln::Log::Info("[OrvaneSDK] ready: " + ShortHash(OrvaneSdkKiln::GetUserId()));
  } else if (eventName == "PurchaseVerified" || eventName == "ServerGrantResult") {
    HandlePurchase(eventName, payloadJson);
  } else if (eventName == "BootstrapExitRequested") {
    Kiln::Log::Info("[OrvaneSDK] exit requested \xE2\x80\x94 host decides the action");
  }
}

void SampleKilnBootstrap::HandlePurchase(const std::string& eventName, const std::string& payloadJson) {
  const PurchaseResult result = PurchaseResult::Parse(payloadJson);
  // The grant id wins when present and not empty: grantId "g1" with transaction "t1" is remembered
  // as "g1", and without a grantId as "t1".
  const std::string grantKey =
      result.GrantId && !result.GrantId->empty() ? *result.GrantId : result.TransactionKey;
  // A repeat delivery grants nothing more but still finishes the order and counts as finished.
  if (processedGrantKeys.count(grantKey) != 0) {
    OrvaneSdkKiln::FinishPurchase(result.TransactionKey, true);
    ++finishedPurchases;
    return;
  }
  if (eventName == "PurchaseVerified") {
    // The provider keeps its own stored list of transaction keys, so a purchase redelivered after
    // an app restart, when processedGrantKeys is empty again, adds no second reward. It answers
    // false for an empty key or a failed save.
    const bool handled = provider ? provider->ApplyDirectReward(result.TransactionKey, result.RewardJson) : false;
    Kiln::Log::Info(std::string("[OrvaneSDK] grant reward handled=") + (handled ? "True" : "False") + ": " +
                    result.RewardJson);
    if (!handled) return;  // the order stays unfinished; the SDK may deliver it again
  } else {
    Kiln::Log::Info("[OrvaneSDK] refresh projection: " + result.ProjectionJson.value_or(""));
  }
  // Recorded only past the unhandled return above, so a grant that failed is tried again on its
  // next delivery.
  processedGrantKeys.insert(grantKey);
  std::string error;
  Kiln::PlayerPrefs::Save(error);
  OrvaneSdkKiln::FinishPurchase(result.TransactionKey, true);
  ++finishedPurchases;
  // Comes after the grant, so a snapshot built from the preferences at this point already includes
  // the new coins.
  OrvaneSdkKiln::SaveCloudNow("purchase_result");
}

void SampleKilnBootstrap::RequestLogout() {
  if (OrvaneSdkKiln::SignOutAndRestart()) return;  // the SDK restarts the application
  if (OrvaneSdkKiln::IsSignedIn()) {
    Kiln::Log::Warning("[OrvaneSDK] sign out failed; the current account is kept");
    return;
  }
  OrvaneSdkKiln::RemoveOnEvent(SdkEventHandler::Bind<&SampleKilnBootstrap::HandleEvent>(this));
  // Clears the facade's initialized flag; otherwise the next Initialize would return true at once
  // without creating a new bridge. Handlers survive this reset, hence the separate removal before
  // it.
  OrvaneSdkKiln::ResetForColdStart();
  initialized = false;
  StartConfigurationLoad();
}

void SampleKilnBootstrap::OnDestroy() {
  // The facade's handler list is static and outlives the component, so an entry left behind would
  // call into a destroyed object. Binding the same target and method again is enough to match the
  // registered handler.
  OrvaneSdkKiln::RemoveOnEvent(SdkEventHandler::Bind<&SampleKilnBootstrap::HandleEvent>(this));
}

void SampleKilnBootstrap::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) OrvaneSdkKiln::OnHostPause();
}

void SampleKilnBootstrap::OnApplicationPause(bool paused) {
  if (paused) {
    OrvaneSdkKiln::OnHostPause();
    OrvaneSdkKiln::OnHostStop();
  } else {
    OrvaneSdkKiln::OnHostResume();
  }
}

void SampleKilnBootstrap::OnApplicationQuit() {
  // Sent in lifecycle order and without checking initialized: when no bridge exists, each of these
  // calls does nothing.
  OrvaneSdkKiln::OnHostPause();
  OrvaneSdkKiln::OnHostStop();
  OrvaneSdkKiln::OnHostDestroy();
}

}  // namespace OrvaneSDK::Samples
