// The host session's SDK events, above all the boot's ("OnInitResult", "BootstrapProgress", "LoginStateChanged",
// "BootstrapReady", "BootstrapBlocked", "CloudSyncStateChanged", "SdkLog"), sent from the platform's thread to a
// host that booted on the recording native SDK and waits for them. The input is up to eight events separated by
// NUL bytes, each a byte picking the event and its payload. Properties: no payload crashes the host or escapes
// its handler; every log line stays one line; every telemetry event the host sends is a JSON object.
#include <chrono>
#include <thread>

#include "HostRig.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Sdk/Host/SdkHost.h"

namespace {

using Velmora::Fuzz::Check;

constexpr const char* Events[] = {"OnInitResult",     "BootstrapProgress", "LoginStateChanged",   "BootstrapReady",
                                  "BootstrapBlocked", "CloudSyncStateChanged", "SdkLog",          "RedeemStateChanged",
                                  "RedeemResult",     "PurchaseVerified",  "SomethingNew"};

bool Called(Velmora::Fuzz::HostRig& rig, const std::string& call) {
  for (const std::string& made : rig.NativeSdk().Calls()) {
    if (made == call) return true;
  }
  return false;
}

// Steps frames until the host has asked the platform to bootstrap, as a boot does once its configuration loaded.
bool BootUntilBootstrap(Velmora::Fuzz::HostRig& rig) {
  for (int frame = 0; frame < 400; ++frame) {
    if (Called(rig, "bootstrap")) return true;
    rig.StepFrames(1);
    if (frame > 20) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = Velmora::Fuzz::Text(data, size);
  Velmora::Fuzz::HostRig rig;
  Kiln::LogCapture logs;
  Velmora::Sdk::SdkHost::EnsureCreated(false);
  Check(BootUntilBootstrap(rig), "the host boots up to the platform's bootstrap");

  size_t begin = 0;
  for (int event = 0; event < 8 && begin < input.size(); ++event) {
    size_t end = input.find('\0', begin);
    if (end == std::string::npos) end = input.size();
    const std::string chunk = input.substr(begin, end - begin);
    begin = end + 1;
    if (chunk.empty()) continue;
    const char* name = Events[static_cast<unsigned char>(chunk[0]) % (sizeof Events / sizeof Events[0])];
    rig.NativeSdk().SendEvent(name, chunk.substr(1));
    rig.StepFrames(2);
  }
  rig.StepFrames(3);

  for (const Kiln::LogEntry& entry : logs.Entries()) {
    Check(Velmora::Fuzz::OneLine(entry.message), "log lines are one line", entry.message);
  }
  for (const std::string& call : rig.NativeSdk().Calls()) {
    if (call.rfind("trackEvent(", 0) != 0) continue;
    const size_t comma = call.find(',');
    const std::string properties = call.substr(comma + 1, call.size() - comma - 2);
    Velmora::Sdk::JsonValue parsed;
    std::string error;
    Check(comma != std::string::npos && Velmora::Sdk::MiniJson::TryParse(properties, parsed, error) &&
              parsed.IsObject(),
          "telemetry properties are a JSON object", call);
  }
  return 0;
}
