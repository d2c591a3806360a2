// The emulator's store catalog flow: the catalog envelope and its delayed answer.

#include "Sdk/Emulator/HostSdkEmulator.h"

#include "Engine/Errors.h"
#include "Engine/Log.h"
#include "Sdk/Emulator/EmulatorFlows.h"
#include "Base/Text/JsonWriter.h"

namespace Velmora::Sdk {

// ---------------------------------------------------------------------------------------------------------
// Catalog

std::string HostSdkEmulator::CatalogEnvelopeLocked() {
  // The caller must hold mutex, as AnswerCatalog does. Success and failure share the same five
  // members, and a failure carries an empty object as data, so a reader can parse both alike.
  if (initState != InitState::Ok) {
    return JsonWriter()
        .Int("httpStatus", 0)
        .Int("code", -1)
        .Text("message", "sdk not initialized")
        .Raw("data", "{}")
        .Text("error_code", "SDK_NOT_READY")
        .Finish();
  }
  const EmulatorFailures& f = profile.failures;
  if (f.catalogFails || TakeRefusalLocked(EmulatorRefusal::Catalog)) {
    // True when a refusal, not the profile's catalogFails, caused the failure. A refusal answers
    // with the fixed 503, -1 and SERVER_ERROR; catalogFails uses the profile's own values.
    const bool injected = !f.catalogFails;
    return JsonWriter()
        .Int("httpStatus", injected ? 503 : f.catalogHttpStatus)
        .Int("code", injected ? -1 : f.catalogCode)
        .Text("message", injected ? "emulated catalog failure" : f.catalogMessage)
        .Raw("data", "{}")
        .Text("error_code", injected ? "SERVER_ERROR" : f.catalogErrorCode)
        .Finish();
  }
  std::string iap = "[";
  for (const EmulatorProduct& product : profile.products) {
    // The opening bracket counts as one character, so a longer string already holds an offer and
    // needs a comma. No products gives "[]".
    if (iap.size() > 1) iap += ',';
    JsonWriter offer;
    offer.Text("productId", product.id).Text("priceUsd", product.priceUsd).Raw("rewards", product.rewardJson);
    offer.Text("layout", product.layout);
    if (!product.description.empty()) offer.Text("description", product.description);
    // Disabled products stay in the list with this flag false; RunPurchase is what turns them
    // down.
    offer.Bool("enabled", product.enabled);
    iap += offer.Finish();
  }
  iap += ']';
  return JsonWriter()
      .Int("httpStatus", 200)
      .Int("code", 0)
      .Text("message", "ok")
      .Text("error_code", "")
      .Raw("data", JsonWriter().Int("revision", profile.catalogRevision).Raw("iap", iap).Finish())
      .Finish();
}

void HostSdkEmulator::requestStoreCatalog(const std::string& requestId,
                                          std::shared_ptr<OrvaneSDK::IKilnStoreCatalogCallback> callback) {
  // Without a callback the request is dropped whole, including the StoreCatalogResult event.
  if (callback == nullptr) return;
  PostStep("catalog", [this, requestId, callback] { AnswerCatalog(requestId, callback); });
}

void HostSdkEmulator::AnswerCatalog(const std::string& requestId,
                                    std::shared_ptr<OrvaneSDK::IKilnStoreCatalogCallback> callback) {
  std::string envelope;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Built when the answer is due, not when it was requested, so an initialize that succeeds in
    // between still counts.
    envelope = CatalogEnvelopeLocked();
  }
  // A standard exception from the game's callback is logged here, so the event below still goes
  // out.
  try {
    callback->onStoreCatalogResult(requestId, envelope);
  } catch (const std::exception& error) {
    Kiln::Log::Error(std::string(LogPrefix) + "catalog callback failed: " + error.what());
  }
  Emit("StoreCatalogResult", JsonWriter().Text("requestId", requestId).Finish());
}

}  // namespace Velmora::Sdk
