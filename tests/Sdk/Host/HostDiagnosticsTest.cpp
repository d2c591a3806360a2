#include "Sdk/Host/HostDiagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Sdk/Client/ClientTestFixture.h"
#include "Sdk/Client/FakeNativeHostSdk.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/SdkBridge.h"

namespace Velmora::Sdk {
namespace {

TEST(HostDiagnosticsTest, PropertiesAreOneFlatEscapedObjectWithGuardedTexts) {
  HostDiagnostics::PropertyBuilder empty;
  EXPECT_EQ(empty.Build(), "{}");

  HostDiagnostics::PropertyBuilder p;
  p.Text("phase", "ready");
  p.Text("", "ignored");
  p.Text("result", "  ok \n");
  p.Number("count", -3);
  p.Text("quote", "a\"b\nc\x01");
  // Trimming comes before the cut: the 100 x's lose their outer spaces and then shrink to 64.
  // Cutting first would leave only 62.
  p.Text("long", "  " + std::string(100, 'x') + "  ");
  p.Raw("raw", "  kept  ");
  const std::string built = p.Build();
  EXPECT_EQ(built, "{\"phase\":\"ready\",\"result\":\"ok\",\"count\":-3,\"quote\":\"a\\\"b\\nc\\u0001\",\"long\":\"" +
                       std::string(64, 'x') + "\",\"raw\":\"  kept  \"}");
  JsonValue parsed;
  std::string error;
  ASSERT_TRUE(MiniJson::TryParse(built, parsed, error)) << error;
}

class HostDiagnosticsSendTest : public OrvaneSDK::Testing::ClientTest {
 protected:
  OrvaneSDK::Testing::ScopedFakeFactory factory;
};

// Events before the SDK is initialized are dropped without a number; after it, save requests and snapshots
// share one operation sequence, and an empty transaction key is sent as an empty hash.
TEST_F(HostDiagnosticsSendTest, EventsWaitForInitializeAndSavesAndSnapshotsShareOneSequence) {
  HostDiagnostics::SaveRequested("early");
  HostDiagnostics::Snapshot("host_cloud_snapshot_built", "", "built", "{}", 2);
  HostDiagnostics::BootstrapState("config", "failed", "CONFIG_LOAD_FAILED");
  EXPECT_EQ(HostDiagnostics::OperationSequence(), 0);
  ASSERT_TRUE(SdkBridge::Initialize("{}"));
  OrvaneSDK::Testing::FakeNativeHostSdk& fake = factory.Last();
  EXPECT_EQ(fake.CountOf("trackEvent"), 0);

  HostDiagnostics::SaveRequested("local_save_committed");
  HostDiagnostics::Snapshot("host_cloud_merge_applied", "initial_sync", "applied", "{\"a\":1}", 2);
  HostDiagnostics::SaveRequested("level_complete");
  HostDiagnostics::PurchaseResult("granted", "coins_100", "", 1, 0, "");
  const std::string hash8 = AccountScope::ShortHash("{\"a\":1}").substr(0, 8);
  const std::vector<std::string> expected = {
      R"(trackEvent(host_cloud_save_requested,{"reason":"local_save_committed","operation_id":1,"phase":"save","result":"requested"}))",
      R"(trackEvent(host_cloud_merge_applied,{"operation_id":2,"phase":"initial_sync","result":"applied","schema_version":2,"snapshot_bytes":7,"snapshot_hash8":")" +
          hash8 + "\"})",
      R"(trackEvent(host_cloud_save_requested,{"reason":"level_complete","operation_id":3,"phase":"save","result":"requested"}))",
      R"(trackEvent(host_purchase_result,{"result":"granted","product_id":"coins_100","txn_hash8":"","reward_count":1,"skipped_count":0,"error_code":""}))",
  };
  std::vector<std::string> sent;
  for (const std::string& call : fake.Calls()) {
    if (call.rfind("trackEvent(", 0) == 0) sent.push_back(call);
  }
  EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace Velmora::Sdk
