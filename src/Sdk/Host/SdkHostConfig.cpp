#include "Sdk/Host/SdkHostConfig.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Engine/Application.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"
#include "Engine/Time.h"
#include "Engine/WebRequest.h"
#include "Sdk/Host/SdkBridge.h"

namespace Velmora::Sdk {

namespace {

bool IsHttps(const std::string* url) {
  static constexpr std::string_view Scheme = "https://";
  // The length check keeps the indexing below within the string.
  if (url == nullptr || url->size() < Scheme.size()) return false;
  for (size_t i = 0; i < Scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>((*url)[i])) != Scheme[i]) return false;
  }
  return true;
}

// The member's value when it is a whole number that fits 32 bits and is above 0.
std::optional<int32_t> PositiveInt(const JsonValue* value) {
  int32_t result = 0;
  if (!JsonX::TryGetInt(value, result) || result <= 0) return std::nullopt;
  return result;
}

}  // namespace

std::string SdkHostConfig::FullPathFor(const std::string& relativePath) {
  // If relativePath were absolute, the path join would drop the assets folder and return
  // relativePath alone.
  return (std::filesystem::path(Kiln::Application::AssetsPath()) / relativePath).string();
}

Kiln::Routine SdkHostConfig::LoadText(std::string relativePath, double timeoutSeconds, TextLoaded ok,
                                      LoadFailed fail) {
  std::shared_ptr<Kiln::WebRequest> request = Kiln::WebRequest::Get(FullPathFor(relativePath));
  const double deadline = Kiln::Time::RealtimeSinceStartup() + std::max(timeoutSeconds, 0.1);
  while (true) {
    co_await Kiln::NextFrame();
    if (request->IsDone()) {
      if (request->IsSuccess()) {
        std::string text = request->Text();
        request.reset();
        if (ok) ok(text);
      } else {
        Kiln::Log::Info("[Velmora][SDK] streaming asset read failed: " + std::to_string(request->ResponseCode()));
        request.reset();
        if (fail) fail("CONFIG_LOAD_FAILED");
      }
      co_return;
    }
    if (Kiln::Time::RealtimeSinceStartup() > deadline) {
      request->Abort();
      request.reset();
      if (fail) fail("CONFIG_LOAD_TIMEOUT");
      co_return;
    }
  }
}

Kiln::Routine SdkHostConfig::Load(Completed completed) {
  std::optional<std::string> text;
  std::string failureCode;
  co_await LoadText(
      SdkBridge::ConfigRelativePath, LoadTimeoutSeconds, [&text](const std::string& loaded) { text = loaded; },
      [&failureCode](const std::string& code) { failureCode = code; });
  // An empty file counts as a failed load. In that case no failure code was set, so the general
  // one is used; a timeout keeps its own code.
  if (!text || text->empty()) {
    if (completed) completed(false, failureCode.empty() ? "CONFIG_LOAD_FAILED" : failureCode);
    co_return;
  }
  if (std::optional<std::string> sentence = Validate(*text)) {
    Kiln::Log::Error("[Velmora][SDK] config rejected: " + *sentence);
    if (completed) completed(false, "CONFIG_INVALID");
    co_return;
  }
  // Stored before the callback runs, so the callback can already read RawJson.
  rawJson = *text;
  if (completed) completed(true, "");
}

std::optional<std::string> SdkHostConfig::Validate(const std::string& json) {
  JsonValue root;
  std::string parseError;
  if (!MiniJson::TryParse(json, root, parseError)) return "invalid json: " + parseError;
  if (JsonX::AsObject(&root) == nullptr) return std::string("root must be an object");
  if (JsonX::GetString(&root, "googleWebClientId") == nullptr) return std::string("googleWebClientId is required");
  const JsonValue* center = JsonX::AsObject(JsonX::Get(&root, "directGameCenter"));
  if (center == nullptr) return std::string("directGameCenter is required");
  const std::string* centerUrl = JsonX::GetString(center, "baseUrl");
  if (!IsHttps(centerUrl)) return std::string("directGameCenter.baseUrl must be https");
  const std::string* centerAppId = JsonX::GetString(center, "appId");
  if (centerAppId == nullptr) return std::string("directGameCenter.appId is required");
  if (JsonX::GetString(center, "appSecret") == nullptr) return std::string("directGameCenter.appSecret is required");

  // All trailing slashes go, not just one: an address ending in "/v1//" is kept ending in "/v1".
  std::string trimmedUrl = *centerUrl;
  while (!trimmedUrl.empty() && trimmedUrl.back() == '/') trimmedUrl.pop_back();
  // Reached only after the required members have passed, so a text refused above leaves the
  // earlier values untouched.
  baseUrl = trimmedUrl;
  appId = *centerAppId;
  // A missing value, 0 or a negative number gives 30.
  timeoutSeconds = PositiveInt(JsonX::Get(&root, "timeoutSeconds")).value_or(DefaultTimeoutSeconds);

  const JsonValue* telemetry = JsonX::AsObject(JsonX::Get(&root, "telemetry"));
  // Telemetry is optional: a text without the section is accepted, and one with "enabled" set to
  // false is accepted without looking at its other members.
  if (telemetry == nullptr) return std::nullopt;
  bool enabled = true;
  if (JsonX::TryGetBool(JsonX::Get(telemetry, "enabled"), enabled) && !enabled) return std::nullopt;
  if (!IsHttps(JsonX::GetString(telemetry, "baseUrl"))) return std::string("telemetry.baseUrl must be https");
  if (JsonX::GetString(telemetry, "eventKey") == nullptr) return std::string("telemetry.eventKey is required");
  return std::nullopt;
}

void SdkHostConfig::UnloadStatic() {
  rawJson.clear();
  appId.clear();
  baseUrl.clear();
  timeoutSeconds = DefaultTimeoutSeconds;
}

KILN_STATIC_RESET("SdkHostConfig", Kiln::ResetScope::Session, &SdkHostConfig::UnloadStatic, [] {
  // Only the length of the raw text goes into the state text, not its content.
  return Kiln::ResetStateText(SdkHostConfig::RawJson().size(), SdkHostConfig::AppId(), SdkHostConfig::BaseUrl(),
                              SdkHostConfig::TimeoutSeconds());
})

}  // namespace Velmora::Sdk
