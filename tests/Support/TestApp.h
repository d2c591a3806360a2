#pragma once
// Test fixture for anything that runs on the engine: a fresh temporary data directory, a fake wall clock, the
// game's crash-safe file store (HostAtomicFileStore) for engine files, a headless App whose frames the test
// steps, and a log capture (console output off). Every engine static is reset before and after each test, so tests never see each other's objects, routines, scenes or prefs.
//
//   class MyTest : public Kiln::Testing::TestApp {};
//   TEST_F(MyTest, Something) { ...; StepFrames(3); EXPECT_TRUE(Logs().Contains(...)); }
//
// TestAppEnvironment is the same thing as a plain object, for fixtures that need their own base class.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Engine/App.h"
#include "Engine/Clock.h"
#include "Engine/Log.h"

namespace Kiln::Testing {

// A new, empty directory under the system's temporary folder, named prefix-XXXXXX and owned by this test alone
// (a name made from the process id can be taken by a run elsewhere on the machine, e.g. in another container).
std::string MakeTempDirectory(const std::string& prefix);

class TestAppEnvironment {
 public:
  // Creates the data directory, installs the fake clock and starts a headless App.
  explicit TestAppEnvironment(AppOptions options = {});
  // Shuts the App down, resets engine statics, removes the data directory.
  ~TestAppEnvironment();
  TestAppEnvironment(const TestAppEnvironment&) = delete;
  TestAppEnvironment& operator=(const TestAppEnvironment&) = delete;

  // The running App.
  App& GetApp() { return *app; }
  // Runs n frames.
  void StepFrames(int n) { app->StepFrames(n); }
  // Runs frames covering seconds of unscaled time.
  void StepSeconds(double seconds) { app->StepSeconds(seconds); }
  // The temporary persistent data directory (removed at the end of the test).
  const std::string& DataDir() const { return dataDir; }
  // The fake wall clock in use.
  FakeWallClock& Clock() { return **clock; }
  // Everything logged since the environment started.
  LogCapture& Logs() { return *logs; }
  // Simulates a restart of the program: the App quits (OnApplicationQuit, prefs saved), every engine static
  // is reset, and a new App starts on the same data directory.
  void RestartApp();

 private:
  AppOptions options;
  std::string dataDir;
  std::unique_ptr<ScopedFakeClock> clock;
  std::unique_ptr<LogCapture> logs;
  std::unique_ptr<App> app;
};

class TestApp : public ::testing::Test {
 protected:
  void SetUp() override { env = std::make_unique<TestAppEnvironment>(); }
  void TearDown() override { env.reset(); }

  App& GetApp() { return env->GetApp(); }
  void StepFrames(int n) { env->StepFrames(n); }
  void StepSeconds(double seconds) { env->StepSeconds(seconds); }
  const std::string& DataDir() const { return env->DataDir(); }
  FakeWallClock& Clock() { return env->Clock(); }
  LogCapture& Logs() { return env->Logs(); }
  void RestartApp() { env->RestartApp(); }

  std::unique_ptr<TestAppEnvironment> env;
};

// The message of what the action throws, or "(no error)" when it returns.
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "(no error)";
}

}  // namespace Kiln::Testing
