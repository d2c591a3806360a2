#pragma once
// A headless app whose frames the test steps, a fresh data directory, and the SDK client's statics reset
// around every test. Pump() steps frames while other threads get time to run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Engine/App.h"
#include "Engine/Log.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkKiln.h"
#include "Sdk/Host/SdkBridge.h"

namespace OrvaneSDK::Testing {

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kiln::Log::SetConsoleEnabled(false);
    KilnMainThreadDispatcher::ResetForTests();
    OrvaneSdkKiln::ResetForTests();
    Velmora::Sdk::SdkBridge::ResetForTests();
    char pattern[] = "/tmp/velmora-client-XXXXXX";
    dataDir = ::mkdtemp(pattern);
    Kiln::AppOptions options;
    options.dataDirectory = dataDir;
    app = std::make_unique<Kiln::App>(options);
  }

  void TearDown() override {
    // Native fakes go first so their threads stop before the engine's statics are reset.
    OrvaneSdkKiln::ResetForTests();
    Velmora::Sdk::SdkBridge::ResetForTests();
    KilnMainThreadDispatcher::SetSnapshotTimeoutMsForTests(0);
    app.reset();
    KilnMainThreadDispatcher::ResetForTests();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
  }

  // Binds the dispatcher to this (the main) thread.
  void Bind() { ASSERT_TRUE(KilnMainThreadDispatcher::InitializeOnMainThread()); }

  // Steps one frame (the driver drains during it).
  void Frame() { app->Step(); }

  // Steps frames until done() or the limit of real time passes; true when done() came true.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  std::string dataDir;
  std::unique_ptr<Kiln::App> app;
  Kiln::LogCapture log;
};

}  // namespace OrvaneSDK::Testing
