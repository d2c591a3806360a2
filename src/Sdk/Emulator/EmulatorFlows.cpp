#include "Sdk/Emulator/EmulatorFlows.h"

#include "Sdk/Emulator/EmulatorJsonWriter.h"

namespace Velmora::Sdk {

std::string AccountPayload(bool signedIn, const EmulatorAccount* account) {
  EmulatorJsonWriter writer;
  writer.Bool("signedIn", signedIn);
  if (account != nullptr) writer.Text("userId", account->userId).Text("displayName", account->displayName);
  return writer.Finish();
}

std::string CloudStatePayload(const std::string& state, const std::string& errorCode) {
  EmulatorJsonWriter writer;
  writer.Text("state", state);
  if (!errorCode.empty()) writer.Text("errorCode", errorCode);
  return writer.Finish();
}

}  // namespace Velmora::Sdk
