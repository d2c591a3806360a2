/*
 * Sets up one isolated engine run for a test, with statics reset and the store, directory, clock
 * and log capture in place before the App starts on them, and takes it down again with the App
 * going first.
 */
#include "Support/TestApp.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "Engine/Application.h"
#include "Engine/DurableFileStore.h"
#include "Base/HostAtomicFileStore.h"
#include "Engine/StaticReset.h"

namespace Kiln::Testing {

std::string MakeTempDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside pattern itself, so the same string then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory " << pattern;
    return (std::filesystem::temp_directory_path() / (prefix + "-fallback")).string();
  }
  return pattern;
}

TestAppEnvironment::TestAppEnvironment(AppOptions appOptions) : options(std::move(appOptions)) {
  StaticReset::ResetAll();
  // The same crash-safe store the game installs at start-up, so engine files in tests are written as in play.
  Velmora::Sdk::InstallHostAtomicFileStore();
  Log::SetConsoleEnabled(false);
  dataDir = MakeTempDirectory("velmora-test");
  // These two settings override whatever the caller passed, and RestartApp reuses the changed
  // options.
  options.headless = true;
  options.dataDirectory = dataDir;
  clock = std::make_unique<ScopedFakeClock>();
  logs = std::make_unique<LogCapture>();
  app = std::make_unique<App>(options);
}

TestAppEnvironment::~TestAppEnvironment() {
  app.reset();
  StaticReset::ResetAll();
  logs.reset();
  clock.reset();
  Log::SetConsoleEnabled(true);
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}

void TestAppEnvironment::RestartApp() {
  app.reset();  // the engine's statics go with it
  // With the old App already gone, two Apps never exist at once.
  app = std::make_unique<App>(options);
}

}  // namespace Kiln::Testing
