// The gift code service's event payloads ("RedeemResult", "RedeemStateChanged"), each answering a code this
// process submitted on a ready session. The first input byte picks the event. Properties: no payload crashes
// the service or takes coins away; the same answer to a second submission grants nothing more (a result is
// granted at most once per transaction key); the journal the service wrote still reads back.
#include "HostRig.h"
#include "Base/HostAtomicFile.h"
#include "Sdk/Commerce/RedeemService.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostJournal.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"

namespace {

using Velmora::Fuzz::Check;
using Velmora::Sdk::RedeemService;

// Submits a code when the service takes one and answers it with the payload; false when nothing was submitted.
bool SubmitAndAnswer(const std::string& eventName, const std::string& payload) {
  if (!RedeemService::CanSubmit() || !RedeemService::Submit("FUZZCODE")) return false;
  RedeemService::HandleEvent(eventName, payload);
  return true;
}

void CheckJournalReads() {
  Velmora::Sdk::Bytes bytes;
  std::string error;
  if (!Velmora::Sdk::HostAtomicFile::TryRead(Velmora::Sdk::HostJournal::JournalPath(), bytes, error)) return;
  Velmora::Sdk::HostJournalData journal;
  Check(Velmora::Sdk::HostJournal::TryParseJournal(bytes, journal, error), "the journal reads back", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* eventName = (data[0] & 1) != 0 ? "RedeemStateChanged" : "RedeemResult";
  const std::string payload = Velmora::Fuzz::Text(data + 1, size - 1);
  Velmora::Fuzz::HostRig rig;
  Check(Velmora::Sdk::SdkBridge::Initialize("{}"), "the bridge starts on the recording SDK");
  Velmora::Sdk::SdkHost::SetSessionForTests(1, true);
  Velmora::Sdk::AccountScope::Capture();

  Check(SubmitAndAnswer(eventName, payload), "a ready session takes a code");
  rig.StepFrames(2);
  const int afterFirst = rig.Coins();
  Check(afterFirst >= Velmora::Fuzz::HostRig::StartCoins, "an answer never takes coins away");
  CheckJournalReads();

  // The same answer again, to a fresh submission when the first one ended the wait.
  if (SubmitAndAnswer(eventName, payload)) {
    rig.StepFrames(2);
    Check(rig.Coins() == afterFirst, "the same answer grants at most once", payload);
    CheckJournalReads();
  }
  return 0;
}
