#include "velmora-tool/VelmoraTool.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Save/SaveFixture.h"
#include "Save/SimpleSave.h"
#include "Sdk/Host/HostSdkSave.h"
#include "Base/KeyBlob.h"

namespace Velmora {
namespace {

struct Result {
  int code;
  std::string out;
  std::string err;
};

Result RunTool(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  int code = RunVelmoraTool(args, in, out, err);
  return {code, out.str(), err.str()};
}

class VelmoraToolTest : public Testing::SaveFixture {};

TEST_F(VelmoraToolTest, SimpleCommandsAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string out;
    std::string errFragment;
  };
  const std::string blob = Sdk::KeyBlob::Encode({"tx-2", "tx-1"});
  const Case cases[] = {
      {{"hash", "abc"}, "", 0, "1099313834\n", ""},
      {{"hash", ""}, "", 0, "371857150\n", ""},
      {{"json", "canon", "-"}, " {\"b\":1, \"a\":[true,null]} ", 0, "{\"a\":[true,null],\"b\":1}\n", ""},
      {{"json", "canon", "-"}, "[1,]", 1, "", "invalid number at 3\n"},
      {{"json", "canon", "/nonexistent/x.json"}, "", 1, "", "cannot read /nonexistent/x.json: file not found\n"},
      {{"json", "canon", "/"}, "", 1, "", "cannot read /: it is a directory\n"},
      {{"save", "dump", "/tmp"}, "", 1, "", "cannot read /tmp: it is a directory (in a data directory it is /tmp/save)\n"},
      {{"journal", "dump", "/tmp"}, "", 1, "", "cannot read /tmp: it is a directory (in a data directory it is /tmp/velmora-journal.json)\n"},
      {{"blob", "decode", blob}, "", 0, "tx-1\ntx-2\n", ""},
      {{"blob", "decode", ""}, "", 0, "", ""},
      {{"blob", "decode", "not a blob"}, "", 1, "", "processed key blob is corrupted: FormatError: "},
      {{}, "", 2, "", "usage: velmora-tool"},
      {{"hash"}, "", 2, "", "hash takes one TEXT"},
      {{"json", "pretty", "x"}, "", 2, "", "unknown json command"},
      {{"frobnicate"}, "", 2, "", "unknown command \"frobnicate\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = RunTool(c.args, c.input);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.errFragment), std::string::npos) << r.err;
    if (c.errFragment.empty()) {
      EXPECT_EQ(r.err, "");
    }
  }
  Result help = RunTool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("save dump FILE"), std::string::npos);
}

TEST_F(VelmoraToolTest, SaveDumpNamesKnownContainersShowsHostStateAndFallsBackToTheBackup) {
  SaveController::Init(0, true, 0);
  SaveController::GetSaveObject<SimpleIntSave>("currency:0")->SetValue(250);
  SaveController::GetSaveObject<SimpleBoolSave>("TUTORIAL:FirstLevel")->SetValue(true);
  SaveController::GetSaveObject<SimpleLongSave>("TimerProduct_uniqueTimerSaveID")->SetValue(5);
  auto state = SaveController::GetSaveObject<Sdk::HostSdkSave>(Sdk::HostSdkSave::SaveKey);
  state->TryAddProcessedPurchase("p1");
  state->TryAddProcessedPurchase("p2");
  state->walletUpdatedAt = 1767225600123;
  // This container is added by bare hash with no key name, so the dump can only show "?" for it.
  SaveController::Current()->AddContainer(99, "{\"x\":1}");
  // The tool reads the file, not the controller's memory, so everything set above must be on disk
  // first.
  SaveController::SaveImmediate();

  Result r = RunTool({"save", "dump", SavePath()});
  ASSERT_EQ(r.code, 0) << r.err;
  // Three simple saves, the host state and the unnamed container 99 make five.
  EXPECT_NE(r.out.find("5 containers"), std::string::npos) << r.out;
  // Hashes are printed as signed numbers, so a known key can appear with a minus sign.
  EXPECT_NE(r.out.find("-1172237503 currency:0 {\"value\":250}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" TUTORIAL:FirstLevel {\"value\":true}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" TimerProduct_uniqueTimerSaveID {\"value\":5}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("99 ? {\"x\":1}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-718526779 velmora_sdk_state {\"schemaVersion\":2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("purchases 2 keys (stored count 2), redeems 0 keys"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("walletUpdatedAt 1767225600123"), std::string::npos) << r.out;

  SaveController::SaveImmediate();  // the backup now holds a complete save too
  WriteFile(SavePath(), "torn");
  r = RunTool({"save", "dump", SavePath()});
  ASSERT_EQ(r.code, 0) << r.err;
  // Searching backwards from position 0 matches only at the very start, so the warning has to come
  // before the dump.
  EXPECT_EQ(r.out.rfind("main file is unreadable (FormatError: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("showing the backup " + BackupPath()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("currency:0 {\"value\":250}"), std::string::npos) << r.out;

  WriteFile(BackupPath(), "torn too");
  r = RunTool({"save", "dump", SavePath()});
  EXPECT_EQ(r.code, 1);
  // With both copies torn there is nothing to show, and the error gives the reason for each of
  // them.
  EXPECT_NE(r.err.find("is unreadable: FormatError: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" / backup is unreadable: FormatError: "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace Velmora
