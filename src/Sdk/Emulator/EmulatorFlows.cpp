/*
 * Builds the JSON payloads for account and cloud state with JsonWriter. Account members are left
 * out when there is no account, and the error code when it is empty.
 */
#include "Sdk/Emulator/EmulatorFlows.h"

#include "Base/Text/JsonWriter.h"

namespace Velmora::Sdk {

std::string AccountPayload(bool signedIn, const EmulatorAccount* account) {
  JsonWriter writer;
  writer.Bool("signedIn", signedIn);
  if (account != nullptr) writer.Text("userId", account->userId).Text("displayName", account->displayName);
  return writer.Finish();
}

std::string CloudStatePayload(const std::string& state, const std::string& errorCode) {
  JsonWriter writer;
  writer.Text("state", state);
  if (!errorCode.empty()) writer.Text("errorCode", errorCode);
  return writer.Finish();
}

}  // namespace Velmora::Sdk
