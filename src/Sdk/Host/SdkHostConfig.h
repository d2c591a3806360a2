#pragma once
// The host SDK configuration shipped with the game: read from the assets folder, checked for what the SDK
// needs, and kept as text for the SDK's initialize call. Only the members the game relies on are checked;
// the native SDK receives the whole text. The app secret is tested for presence only: it is never stored
// apart from the raw text, logged or shown.
//
// Loading runs as timed routines on the main thread and reports through callbacks; no error escapes them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Engine/Routine.h"

namespace Velmora::Sdk {

class SdkHostConfig {
 public:
  // Receives (ok, code); code is "" on success, else "CONFIG_LOAD_FAILED", "CONFIG_LOAD_TIMEOUT" or
  // "CONFIG_INVALID".
  using Completed = std::function<void(bool ok, const std::string& code)>;
  using TextLoaded = std::function<void(const std::string& text)>;
  using LoadFailed = std::function<void(const std::string& code)>;

  // The time limit for reading the file, seconds of real time.
  static constexpr int LoadTimeoutSeconds = 30;
  // TimeoutSeconds when the file gives none (or an unusable one).
  static constexpr int DefaultTimeoutSeconds = 30;

  // The accepted file's text, for the SDK's initialize call ("" until a file passes).
  static const std::string& RawJson() { return rawJson; }
  // directGameCenter.appId and .baseUrl (trailing "/" removed) and timeoutSeconds of the last text that got
  // past the required checks, even when its telemetry section was then refused.
  static const std::string& AppId() { return appId; }
  static const std::string& BaseUrl() { return baseUrl; }
  static int32_t TimeoutSeconds() { return timeoutSeconds; }

  // Reads config/orsdk_direct_config.json, validates it and reports the outcome.
  static Kiln::Routine Load(Completed completed);
  // Reads one shipped text file; ok gets the text or fail a code ("CONFIG_LOAD_FAILED" or
  // "CONFIG_LOAD_TIMEOUT" after max(timeoutSeconds, 0.1) s of real time). Either callback may be empty.
  static Kiln::Routine LoadText(std::string relativePath, double timeoutSeconds, TextLoaded ok, LoadFailed fail);
  // The shipped assets folder joined with relativePath.
  static std::string FullPathFor(const std::string& relativePath);
  // Nothing when json is acceptable, else one sentence naming the member that failed (never its value).
  static std::optional<std::string> Validate(const std::string& json);

  // Back to the start values (static reset of an in-process reboot, tests).
  static void UnloadStatic();

 private:
  static inline std::string rawJson;
  static inline std::string appId;
  static inline std::string baseUrl;
  static inline int32_t timeoutSeconds = DefaultTimeoutSeconds;
};

}  // namespace Velmora::Sdk
