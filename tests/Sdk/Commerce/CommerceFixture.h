#pragma once
// A headless app with a loaded save and wallet, the SDK bridge initialised on a recording native SDK that
// answers on its own thread, a host session marked ready, and a temporary assets folder holding the store's
// fallback catalog. The catalog service runs its routines on a runner object of the scene.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Engine/Application.h"
#include "Engine/Component.h"
#include "Engine/GameObject.h"
#include "Engine/StaticReset.h"
#include "Engine/WebRequest.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/RectTransform.h"
#include "Framework/UI/UIController.h"
#include "Progression/CurrencyController.h"
#include "Progression/ProgressionFixture.h"
#include "Save/Serializer.h"
#include "Sdk/Client/FakeNativeHostSdk.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkKiln.h"
#include "Sdk/Commerce/PurchaseService.h"
#include "Sdk/Commerce/StoreCatalogService.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostJournal.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"
#include "Support/ToastTexts.h"

namespace Velmora::Sdk::Testing {

class CatalogRunner final : public Kiln::Component {};

inline std::shared_ptr<OrvaneSDK::Testing::FakeNativeHostSdk>& FakeNative() {
  static std::shared_ptr<OrvaneSDK::Testing::FakeNativeHostSdk> native;
  return native;
}

class CommerceTest : public Velmora::Testing::ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    Serializer::SetPersistentDataPath(DataDir());
    CurrencyController::Init(*CoinsDatabase(100));
    assetsDir = (std::filesystem::path(DataDir()) / "assets").string();
    std::filesystem::create_directories(std::filesystem::path(assetsDir) / "config");
    originalAssets = Kiln::Application::AssetsPath();
    std::filesystem::copy_file(std::filesystem::path(originalAssets) / "config" / "store_fallback.json", FallbackPath());
    Kiln::Application::SetAssetsPath(assetsDir);
    FakeNative() = std::make_shared<OrvaneSDK::Testing::FakeNativeHostSdk>();
    FakeNative()->userId = "player-one";
    OrvaneSDK::SetNativeHostSdkFactory([]() -> std::shared_ptr<OrvaneSDK::INativeHostSdk> { return FakeNative(); });
    SdkBridge::EnsureDispatcher();
    ASSERT_TRUE(SdkBridge::Initialize("{}"));
    SdkHost::SetSessionForTests(1, true);
    AccountScope::Capture();
    runner = Kiln::GameObject::Create("Catalog Runner")->AddComponent<CatalogRunner>();
  }
  void TearDown() override {
    // Services and the SDK's native side go before the app, so the SDK's threads stop while the engine runs.
    Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
    Kiln::StaticReset::Reset(Kiln::ResetScope::Process);
    OrvaneSDK::SetNativeHostSdkFactory(nullptr);
    FakeNative().reset();
    Kiln::Application::SetAssetsPath(originalAssets);
    Serializer::SetPersistentDataPath("");
    ProgressionTest::TearDown();
  }
  std::string FallbackPath() const { return (std::filesystem::path(assetsDir) / "config" / "store_fallback.json").string(); }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Answers the oldest unanswered catalog request from the native SDK's thread, then lets the main thread
  // take the answer.
  void AnswerCatalog(const std::string& envelope) {
    auto requests = FakeNative()->CatalogRequests();
    ASSERT_GT(requests.size(), answered);
    auto [id, callback] = requests[answered++];
    FakeNative()->Post([id = id, callback = callback, envelope] { callback->onStoreCatalogResult(id, envelope); }).get();
    StepFrames(2);
  }
  size_t CatalogRequestCount() { return FakeNative()->CatalogRequests().size(); }
  // Whether a toast with this text is showing or waiting its turn, after two frames to take it in.
  bool ToastShown(const std::string& text) {
    StepFrames(2);
    return ::Velmora::Testing::ToastShownOrWaiting(text);
  }
  static std::string Envelope(const std::string& data, int httpStatus = 200, const std::string& tail = ",\"code\":0,\"error_code\":\"\"") {
    return "{\"httpStatus\":" + std::to_string(httpStatus) + tail + ",\"data\":" + data + "}";
  }
  static std::string Catalog(int revision, const std::string& price = "0.99") {
    return "{\"revision\":" + std::to_string(revision) + ",\"iap\":[{\"productId\":\"coins.a\",\"priceUsd\":\"" + price +
           "\",\"rewards\":{\"coins\":500},\"layout\":\"small\"},{\"productId\":\"coins.b\",\"priceUsd\":\"4.99\","
           "\"rewards\":{\"coins\":3000},\"enabled\":false}]}";
  }

  // The page controller's main canvas, as the game's screens expect to find it (the caller builds pages on it
  // and then calls UIController::Init).
  static Kiln::GameObject* MakeMainCanvas() {
    Kiln::GameObject* canvas = Kiln::GameObject::Create("Main Canvas");
    Brindle::RectTransform::Ensure(*canvas);
    canvas->AddComponent<Brindle::Canvas>();
    canvas->AddComponent<Brindle::UIController>();
    return canvas;
  }

  CatalogRunner* runner = nullptr;
  std::string assetsDir;
  std::string originalAssets;
  size_t answered = 0;
};

}  // namespace Velmora::Sdk::Testing
