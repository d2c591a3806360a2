#include "Sdk/Host/SdkHostConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Time.h"
#include "Engine/WebRequest.h"
#include "Support/TestApp.h"

namespace Velmora::Sdk {
namespace {

// Ends its base address with a slash and uses a timeout of 45, which differs from the fallback of
// 30, so a test can tell a value that was read from one that was filled in.
const char* const Valid =
    R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"https://gc.example/","appId":"app","appSecret":"s3"},)"
    R"("timeoutSeconds":45,"telemetry":{"enabled":true,"baseUrl":"https://t.example","eventKey":"k"}})";

TEST(SdkHostConfigTest, ValidateNamesTheFirstMemberThatFails) {
  // A null error means the text must be accepted. The "not json" row is the exception: it also
  // holds null but is picked out by its name in the loop.
  struct Case { const char* name; const char* json; const char* error; };
  // The rows follow the order of the checks. Telemetry is skipped for a real false; the text "no"
  // does not switch it off, so that row is refused for its absent baseUrl.
  const Case cases[] = {
      {"acceptable", Valid, nullptr},
      {"not json", "{", nullptr},
      {"array root", "[]", "root must be an object"},
      {"client id a number", R"({"googleWebClientId":5})", "googleWebClientId is required"},
      {"client id empty", R"({"googleWebClientId":""})", "googleWebClientId is required"},
      {"no game center", R"({"googleWebClientId":"id","directGameCenter":"x"})", "directGameCenter is required"},
      {"plain http", R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"http://gc","appId":"a","appSecret":"s"}})",
       "directGameCenter.baseUrl must be https"},
      {"no app id", R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"https://gc","appSecret":"s"}})",
       "directGameCenter.appId is required"},
      {"secret null", R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"https://gc","appId":"a","appSecret":null}})",
       "directGameCenter.appSecret is required"},
      {"telemetry off", R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"https://gc","appId":"a","appSecret":"s"},"telemetry":{"enabled":false}})",
       nullptr},
      {"telemetry enabled as text", R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"https://gc","appId":"a","appSecret":"s"},"telemetry":{"enabled":"no","eventKey":"k"}})",
       "telemetry.baseUrl must be https"},
      {"telemetry without key", R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"https://gc","appId":"a","appSecret":"s"},"telemetry":{"baseUrl":"https://t"}})",
       "telemetry.eventKey is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> error = SdkHostConfig::Validate(c.json);
    if (std::string(c.name) == "not json") {
      ASSERT_TRUE(error.has_value());
      // What follows the prefix is the parser's own wording, so just the start of the message is
      // compared.
      EXPECT_EQ(error->rfind("invalid json: ", 0), 0u) << *error;
    } else if (c.error == nullptr) {
      EXPECT_FALSE(error.has_value()) << *error;
    } else {
      EXPECT_EQ(error.value_or("(accepted)"), c.error);
    }
  }
}

TEST(SdkHostConfigTest, ValidateKeepsTheGameCenterValuesButNeverTheSecret) {
  ASSERT_FALSE(SdkHostConfig::Validate(
      R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"HTTPS://gc.example///","appId":"app-7","appSecret":"hunter2"}})"));
  // The scheme is accepted in capitals and kept as written, while the three trailing slashes are
  // cut off.
  EXPECT_EQ(SdkHostConfig::BaseUrl(), "HTTPS://gc.example");
  EXPECT_EQ(SdkHostConfig::AppId(), "app-7");
  EXPECT_EQ(SdkHostConfig::TimeoutSeconds(), 30);
  // A text, a fraction, a negative number, zero and a number too large for 32 bits are no reason
  // for refusal: Validate accepts the file and the timeout becomes 30.
  for (const char* timeout : {R"("45")", "12.5", "-3", "0", "99999999999"}) {
    SCOPED_TRACE(timeout);
    std::string json = std::string(R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"https://g","appId":"a","appSecret":"s"},"timeoutSeconds":)") +
                       timeout + "}";
    ASSERT_FALSE(SdkHostConfig::Validate(json));
    EXPECT_EQ(SdkHostConfig::TimeoutSeconds(), 30);
  }
  ASSERT_FALSE(SdkHostConfig::Validate(Valid));
  // Shows that a whole positive number is taken over, so the 30 seen in the loop is a fallback and
  // not a constant.
  EXPECT_EQ(SdkHostConfig::TimeoutSeconds(), 45);
  // A telemetry refusal comes after the game center values were taken, but the text is never kept.
  SdkHostConfig::UnloadStatic();
  ASSERT_TRUE(SdkHostConfig::Validate(
      R"({"googleWebClientId":"id","directGameCenter":{"baseUrl":"https://late","appId":"b","appSecret":"s"},"telemetry":{}})"));
  EXPECT_EQ(SdkHostConfig::BaseUrl(), "https://late");
  EXPECT_EQ(SdkHostConfig::RawJson(), "");
  SdkHostConfig::UnloadStatic();
}

class SdkHostConfigLoadTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    // The base class comes first because the data directory used below belongs to its environment.
    TestApp::SetUp();
    // The assets path is shared by the whole process, so it is remembered here and put back in
    // TearDown for the tests that follow.
    original = Kiln::Application::AssetsPath();
    assets = (std::filesystem::path(env->DataDir()) / "assets").string();
    std::filesystem::create_directories(std::filesystem::path(assets) / "config");
    Kiln::Application::SetAssetsPath(assets);
    runner = Kiln::GameObject::Create("runner")->AddComponent<Runner>();
  }
  void TearDown() override {
    Kiln::Application::SetAssetsPath(original);
    TestApp::TearDown();
  }
  void Write(const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // Load reads it.
    std::ofstream(std::filesystem::path(assets) / "config" / "orsdk_direct_config.json", std::ios::trunc) << text;
  }
  // Runs Load and steps frames until it reports; the outcome's code, or "(none)".
  std::string LoadOutcome(int maxFrames = 10) {
    std::optional<std::string> code;
    runner->StartRoutine(SdkHostConfig::Load([&](bool ok, const std::string& c) { code = ok ? "ok" : c; }));
    // Load reports through its callback during a later frame; the loop stops at the first report
    // or after maxFrames.
    for (int i = 0; i < maxFrames && !code; ++i) StepFrames(1);
    return code.value_or("(none)");
  }
  struct Runner : Kiln::Component {};
  Runner* runner = nullptr;
  std::string original;
  std::string assets;
};

TEST_F(SdkHostConfigLoadTest, MissingEmptyInvalidAndAcceptedFiles) {
  EXPECT_EQ(LoadOutcome(), "CONFIG_LOAD_FAILED");
  EXPECT_TRUE(Logs().Contains(Kiln::LogLevel::Info, "[Velmora][SDK] streaming asset read failed: 404"));
  Write("");
  EXPECT_EQ(LoadOutcome(), "CONFIG_LOAD_FAILED");
  Write(R"({"googleWebClientId":"id"})");
  EXPECT_EQ(LoadOutcome(), "CONFIG_INVALID");
  EXPECT_TRUE(Logs().Contains(Kiln::LogLevel::Error, "[Velmora][SDK] config rejected: directGameCenter is required"));
  EXPECT_EQ(SdkHostConfig::RawJson(), "");
  Write(Valid);
  EXPECT_EQ(LoadOutcome(), "ok");
  EXPECT_EQ(SdkHostConfig::RawJson(), Valid);
  // No log line carries the secret.
  for (const Kiln::LogEntry& entry : Logs().Entries()) EXPECT_EQ(entry.message.find("s3"), std::string::npos);
}

TEST_F(SdkHostConfigLoadTest, AReadThatNeverFinishesTimesOutAfterThirtySecondsOfRealTime) {
  Write(Valid);
  Kiln::WebRequest::HoldPendingForTests(true);
  std::optional<std::string> code;
  runner->StartRoutine(SdkHostConfig::Load([&](bool ok, const std::string& c) { code = ok ? "ok" : c; }));
  // Real time goes on while the game is paused; game time standing still must not hold the limit back.
  Kiln::Time::SetTimeScale(0.0f);
  StepSeconds(29.5);
  EXPECT_FALSE(code.has_value());
  StepSeconds(1.0);
  EXPECT_EQ(code.value_or("(none)"), "CONFIG_LOAD_TIMEOUT");
  EXPECT_EQ(SdkHostConfig::RawJson(), "");
  Kiln::WebRequest::HoldPendingForTests(false);
  StepFrames(2);
  EXPECT_EQ(code.value_or("(none)"), "CONFIG_LOAD_TIMEOUT") << "the aborted read reports nothing later";
}

}  // namespace
}  // namespace Velmora::Sdk
