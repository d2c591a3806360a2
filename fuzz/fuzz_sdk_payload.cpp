// SDK event payloads: the purchase events the game's purchase service handles and the sample's purchase
// result, plus the sample's cloud snapshot. Properties: no payload crashes a handler; the sample's snapshot
// is applied or refused with a format error, and what it builds afterwards applies to itself unchanged.
#include "FuzzSupport.h"
#include "Engine/Errors.h"
#include "Sdk/Client/Samples/PurchaseResult.h"
#include "Sdk/Client/Samples/SampleSnapshotProvider.h"
#include "Sdk/Commerce/PurchaseService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const Events[] = {"PurchaseStarted",   "PurchasePending",  "PurchaseVerified",
                                       "PurchaseCanceled",  "PurchaseStartFailed", "PurchaseFinished",
                                       "ServerGrantResult", "PurchaseRecoveryStateChanged"};
  if (size == 0) return 0;
  const std::string eventName = Events[data[0] % (sizeof Events / sizeof Events[0])];
  const std::string payload = Velmora::Fuzz::Text(data + 1, size - 1);
  Velmora::Fuzz::Engine engine;
  const OrvaneSDK::PurchaseResult result = OrvaneSDK::PurchaseResult::Parse(payload);
  (void)result;
  Velmora::Sdk::PurchaseService::HandleEvent(eventName, payload);

  OrvaneSDK::Samples::SampleSnapshotProvider sample;
  try {
    sample.ApplySnapshot(payload);
  } catch (const Kiln::FormatError& error) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error.what()), "sample snapshot errors are one line", error.what());
    return 0;
  }
  const std::string built = sample.BuildSnapshot();
  sample.ApplySnapshot(built);
  Velmora::Fuzz::Check(sample.BuildSnapshot() == built, "the sample's snapshot applies to itself unchanged", built);
  return 0;
}
