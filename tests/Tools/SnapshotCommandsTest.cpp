#include <gtest/gtest.h>

#include <sstream>

#include "Base/JsonX.h"
#include "Base/RecordJson.h"
#include "Save/SaveFixture.h"
#include "Save/SaveKeyHash.h"
#include "Sdk/Host/HostSdkSave.h"
#include "velmora-tool/VelmoraTool.h"

namespace Velmora::Sdk {
namespace {

class SnapshotCommandsTest : public Testing::SaveFixture {
 protected:
  struct Result {
    int code;
    std::string out;
    std::string err;
  };
  static Result Run(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = RunVelmoraTool(args, in, out, err);
    return {code, out.str(), err.str()};
  }
  std::string File(const std::string& name, const std::string& content) {
    const std::string path = dir + "/" + name;
    WriteFile(path, content);
    return path;
  }
};

TEST_F(SnapshotCommandsTest, DumpShowsLayoutSizeAndNamedContainers) {
  HostSdkSave state;
  state.TryAddProcessedPurchase("tx");
  // A container's json is a string inside the outer JSON, so the host state has to be escaped
  // before it goes in. The hashes are computed from the key names, which lets the dump be checked
  // for those names later.
  const std::string schema2 = "{\"schemaVersion\":2,\"gameTime\":1.5,\"lastExitTicks\":9,\"saves\":[{\"hash\":" +
                              std::to_string(SaveKeyHash("currency:0")) + ",\"json\":\"{\\\"amount\\\":5}\"},{\"hash\":" +
                              std::to_string(SaveKeyHash(HostSdkSave::SaveKey)) + ",\"json\":\"" +
                              JsonX::Escape(RecordJson::Write(state)) + "\"}]}";
  Result r = Run({"snapshot", "dump", File("cloud.json", schema2)});
  ASSERT_EQ(r.code, 0) << r.err;
  // The text is already compact schema 2, so its own length is the size the tool reports.
  EXPECT_NE(r.out.find("schema 2 (saves), 2 containers, " + std::to_string(schema2.size()) +
                       " of 524288 bytes as schema 2, game time 1.5 s, last exit ticks 9"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(std::to_string(SaveKeyHash("currency:0")) + " currency:0 {\"amount\":5}"), std::string::npos);
  EXPECT_NE(r.out.find("  host state: schema 2, purchases 1 keys (stored count 1)"), std::string::npos) << r.out;

  // Standard input, and an old layout reported as such.
  r = Run({"snapshot", "dump", "-"}, "{\"walletUpdatedAt\":3,\"saveObjects\":[]}");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("snapshot -: schema 1 (raw save layout: saveObjects), 1 containers"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("walletUpdatedAt 3"), std::string::npos) << r.out;
}

TEST_F(SnapshotCommandsTest, ACloudCopyOfTheStandInIsReadAsTheSnapshotItHolds) {
  const std::string inner = "{\"schemaVersion\":2,\"gameTime\":0,\"lastExitTicks\":0,\"saves\":[{\"hash\":" +
                            std::to_string(SaveKeyHash("currency:0")) + ",\"json\":\"{\\\"amount\\\":350}\"}]}";
  auto copy = [](const std::string& snapshot) {
    return "{\"userId\":\"emulator-player-1\",\"revision\":3,\"savedAtUnixMs\":1799120805743,\"deviceId\":\"0b54\","
           "\"reason\":\"initial_sync\",\"snapshot\":\"" + JsonX::Escape(snapshot) + "\"}";
  };
  Result r = Run({"snapshot", "dump", File("cloud-copy.json", copy(inner))});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("cloud copy of account emulator-player-1, revision 3, uploaded by device 0b54 at unix ms "
                        "1799120805743 (initial_sync); the snapshot it holds:\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("schema 2 (saves), 1 containers, " + std::to_string(inner.size()) + " of 524288 bytes"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" currency:0 {\"amount\":350}"), std::string::npos) << r.out;
  // The copy's snapshot is judged as the game judges it; a text with the snapshot's own members is no copy.
  r = Run({"snapshot", "check", File("cloud-copy.json", copy("{\"saves\":[{\"hash\":1,\"json\":\"[]\"}]}"))});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("snapshot refused: snapshot save json is not an object"), std::string::npos) << r.err;
  r = Run({"snapshot", "check", File("s.json", "{\"saves\":[],\"revision\":1,\"snapshot\":\"{}\"}")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("cloud copy"), std::string::npos) << r.out;
}

TEST_F(SnapshotCommandsTest, CheckGivesTheGamesRefusalTextAndExitCodes) {
  struct Case {
    std::string content;
    int code;
    const char* text;
  };
  // The filler alone is as long as the limit. Its row makes a file of 524332 bytes, and the schema
  // 2 fields "schemaVersion":2,"gameTime":0,"lastExitTicks":0, add 49, which gives the 524381 in
  // the refusal.
  const std::string big(524288, 'x');
  // A saves list without schemaVersion counts as schema 1. The empty object passes, while an empty
  // file is refused.
  const Case cases[] = {
      {"{\"saves\":[]}", 0, "ok: schema 1 (saves), 0 containers, "},
      {"{}", 0, "ok: the empty object"},
      {"{\"schemaVersion\":3,\"saves\":[]}", 1, "velmora-tool: snapshot refused: unsupported snapshot schema version: 3"},
      {"{\"saves\":[{\"hash\":1,\"json\":\"[]\"}]}", 1, "snapshot refused: snapshot save json is not an object"},
      {"{\"saves\":[{\"hash\":1,\"json\":\"{\\\"p\\\":\\\"" + big + "\\\"}\"}]}", 1,
       "snapshot refused: snapshot exceeds cloudSaveMaxBytes: 524381"},
      {"", 1, "snapshot refused: snapshot is empty"},
  };
  for (const Case& c : cases) {
    // The trace is cut short because one row holds over half a megabyte.
    SCOPED_TRACE(c.content.substr(0, 60));
    Result r = Run({"snapshot", "check", File("s.json", c.content)});
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
  }
  EXPECT_EQ(Run({"snapshot", "check", dir + "/missing.json"}).code, 1);
  // A missing argument or an unknown verb is a usage error and gives 2, unlike the unreadable file
  // above, which gives 1.
  EXPECT_EQ(Run({"snapshot", "check"}).code, 2);
  EXPECT_EQ(Run({"snapshot", "load", "x"}).code, 2);
  EXPECT_NE(Run({"--help"}).out.find("snapshot check FILE"), std::string::npos);
}

}  // namespace
}  // namespace Velmora::Sdk
