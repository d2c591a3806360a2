// Runs the shipped programs end to end (the game headless through its host session, and the SDK sample) and
// reads everything they printed and wrote: no app secret, user id or gift code anywhere, and transaction keys
// only where they must be kept (the sample's processed-key list in its preferences, the game's journal and
// save). The platform stand-in's own folder (its state, cloud and telemetry records) is the platform's.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace {

namespace fs = std::filesystem;
using Velmora::Sdk::JsonValue;
using Velmora::Sdk::JsonX;
using Velmora::Sdk::MiniJson;

fs::path Program(const char* name) { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / name; }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

JsonValue ReadJson(const fs::path& path) {
  JsonValue value;
  std::string error;
  EXPECT_TRUE(MiniJson::TryParse(ReadText(path), value, error)) << path << ": " << error;
  return value;
}

// Everything the command printed, standard error included.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
  ::pclose(pipe);
  return out;
}

struct Secret {
  std::string value;
  std::string kind;
  bool isTransactionKey;
};

class SecretsScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velmora-secrets-XXXXXX";
    dataDir = ::mkdtemp(pattern);
    const JsonValue config = ReadJson(std::string(VELMORA_SOURCE_ASSETS) + "/config/orsdk_direct_config.json");
    const std::string* secret = JsonX::GetString(JsonX::Get(&config, "directGameCenter"), "appSecret");
    ASSERT_NE(secret, nullptr);
    Add(*secret, "app secret", false);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
  }
  void Add(const std::string& value, const char* kind, bool isKey) {
    if (value.size() >= 6) secrets.push_back({value, kind, isKey});
  }
  // The accounts and gift codes of a profile, and the transaction keys the platform recorded.
  void AddFromPlatform(const fs::path& profile) {
    const JsonValue root = ReadJson(profile);
    if (const JsonValue* accounts = JsonX::AsArray(JsonX::Get(&root, "accounts"))) {
      for (const JsonValue& account : accounts->Items()) {
        if (const std::string* id = JsonX::GetString(&account, "userId")) Add(*id, "user id", false);
      }
    }
    if (const JsonValue* codes = JsonX::AsObject(JsonX::Get(&root, "giftCodes"))) {
      for (const auto& member : codes->Members()) Add(member.first, "gift code", false);
    }
    const JsonValue state = ReadJson(fs::path(dataDir) / "host-sdk-emulator" / "emulator-state.json");
    const JsonValue* purchases = JsonX::AsArray(JsonX::Get(&state, "purchases"));
    ASSERT_NE(purchases, nullptr);
    for (const JsonValue& purchase : purchases->Items()) {
      if (const std::string* key = JsonX::GetString(&purchase, "transactionKey")) Add(*key, "transaction key", true);
    }
  }
  void Check(const std::string& where, const std::string& text, bool mayHoldKeys) {
    for (const Secret& secret : secrets) {
      if (secret.isTransactionKey && mayHoldKeys) continue;
      EXPECT_EQ(text.find(secret.value), std::string::npos) << "a " << secret.kind << " in " << where;
    }
  }
  // Every file outside the platform's folder; keysAllowed(name) says which may hold transaction keys.
  template <class KeysAllowed>
  void CheckFiles(KeysAllowed keysAllowed) {
    for (const auto& entry : fs::recursive_directory_iterator(dataDir)) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = fs::relative(entry.path(), dataDir).string();
      if (relative.rfind("host-sdk-emulator", 0) == 0 || relative.rfind("profile", 0) == 0) continue;
      Check(relative, ReadText(entry.path()), keysAllowed(entry.path().filename().string()));
    }
  }
  std::string dataDir;
  std::vector<Secret> secrets;
};

TEST_F(SecretsScanTest, TheSampleKeepsKeysOnlyInItsProcessedList) {
  const fs::path profile = std::string(VELMORA_SOURCE_ASSETS) + "/sample/emulator_profile.json";
  const std::string out = RunCommand("'" + Program("velmora-sample").string() + "' --data-dir '" + dataDir + "'");
  ASSERT_NE(out.find("coins: 170"), std::string::npos) << out;
  AddFromPlatform(profile);
  ASSERT_GE(secrets.size(), 3u);
  Check("the sample's output", out, false);
  CheckFiles([](const std::string& name) { return name.rfind("prefs.json", 0) == 0; });
}

TEST_F(SecretsScanTest, TheGameKeepsKeysOnlyInItsJournalAndSave) {
  const fs::path profile = std::string(VELMORA_SOURCE_ASSETS) + "/sdk/emulator_profile.json";
  const std::string out = RunCommand("'" + Program("velmora").string() + "' --headless --frames 240 --data-dir '" + dataDir + "'");
  ASSERT_TRUE(fs::exists(fs::path(dataDir) / "host-sdk-emulator" / "emulator-state.json")) << out;
  AddFromPlatform(profile);
  Check("the game's output", out, false);
  CheckFiles([](const std::string& name) {
    return name.rfind("velmora-journal.json", 0) == 0 || name.rfind("save", 0) == 0;
  });
}

}  // namespace
