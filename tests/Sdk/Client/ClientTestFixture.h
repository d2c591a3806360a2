#pragma once
// A headless app whose frames the test steps, a fresh data directory, and every registered static reset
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
#include "Engine/StaticReset.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkKiln.h"

namespace OrvaneSDK::Testing {

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kiln::Log::SetConsoleEnabled(false);
    Kiln::StaticReset::ResetAll();
    char pattern[] = "/tmp/velmora-client-XXXXXX";
    dataDir = ::mkdtemp(pattern);
    Kiln::AppOptions options;
    options.dataDirectory = dataDir;
    app = std::make_unique<Kiln::App>(options);
  }

  void TearDown() override {
    // The SDK side goes first, while the App still runs, so native threads stop before the engine's
    // statics are reset; the engine's go with the App.
    Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
    Kiln::StaticReset::Reset(Kiln::ResetScope::Process);
    app.reset();
    Kiln::StaticReset::ResetAll();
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
