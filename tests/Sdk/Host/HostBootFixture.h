#pragma once
// The game's start-up in miniature, booted through the host against the real emulator: scene 0 holds the
// framework initializer with the save step and the "OrvaneSDK" module, scene 1 stands for the game and takes
// the loading screen down. Each test writes the emulator profile and (optionally) the shipped configuration
// it needs, then pumps frames while the emulator's thread answers. Draw() renders what the player sees.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"

#include "Engine/Application.h"
#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Engine/SceneManager.h"
#include "Engine/StaticReset.h"
#include "Framework/InitModule.h"
#include "Framework/Initializer.h"
#include "Framework/LoadingScreen.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Screen.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyInitModule.h"
#include "Progression/LivesSystem.h"
#include "Progression/LivesSystemInitModule.h"
#include "Save/SaveController.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkKiln.h"
#include "Sdk/Emulator/HostSdkEmulator.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostDiagnostics.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"
#include "Sdk/Host/SdkHostConfig.h"
#include "Sdk/Host/SdkHostErrorPanel.h"
#include "Sdk/Host/SdkInitModule.h"
#include "Support/TestApp.h"
#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"

namespace Velmora::Sdk::Testing {

inline constexpr const char* GameMarkerName = "[Test Game Scene]";

// The save step of start-up: loads the save file or creates a clear save.
class TestSaveModule final : public Brindle::InitModule {
 public:
  std::string ModuleName() const override { return "Save Controller"; }
  void CreateComponent(Brindle::Initializer&) override { SaveController::Init(0.0f, false, 0.0f); }
};

class HostBootTest : public ::testing::Test {
 public:
  void SetUp() override {
    env = std::make_unique<Kiln::Testing::TestAppEnvironment>();
    assetsDir = (std::filesystem::path(env->DataDir()) / "assets").string();
    std::filesystem::create_directories(std::filesystem::path(assetsDir) / "config");
    // The wallet's and the lives' shipped settings, so those start-up steps run as in the game.
    std::filesystem::copy(std::filesystem::path(VELMORA_SOURCE_ASSETS) / "progression",
                          std::filesystem::path(assetsDir) / "progression", std::filesystem::copy_options::recursive);
    originalAssets = Kiln::Application::AssetsPath();
    // The shipped store catalog, which the boot's catalog reads beside the configuration.
    std::filesystem::copy_file(std::filesystem::path(originalAssets) / "config" / "store_fallback.json",
                               std::filesystem::path(assetsDir) / "config" / "store_fallback.json");
    Kiln::Application::SetAssetsPath(assetsDir);
    WriteConfig(ShippedConfig());
    WriteProfile("{}");
    RegisterScenes();
  }

  void TearDown() override {
    if (!::testing::Test::HasFailure()) ExpectNoSecretsWritten();
    // Services and the SDK's native side go before the app, so the SDK's threads stop while the engine runs.
    Kiln::StaticReset::Reset(Kiln::ResetScope::Session);
    Kiln::StaticReset::Reset(Kiln::ResetScope::Process);
    renderer.reset();
    env.reset();
    Kiln::Application::SetAssetsPath(originalAssets);
    Velmora::Sdk::HostSdkEmulator::ConfigureDefaults("", "");
  }

  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string ShippedConfig() {
    return ReadText((std::filesystem::path(VELMORA_SOURCE_ASSETS) / SdkBridge::ConfigRelativePath).string());
  }
  std::string ConfigPath() const { return (std::filesystem::path(assetsDir) / SdkBridge::ConfigRelativePath).string(); }
  void WriteConfig(const std::string& text) { WriteText(ConfigPath(), text); }
  void RemoveConfig() { std::filesystem::remove(ConfigPath()); }
  // Profile members as JSON; delays are off unless the test gives them.
  void WriteProfile(const std::string& json) {
    profilePath = (std::filesystem::path(env->DataDir()) / "profile.json").string();
    WriteText(profilePath, json);
    HostSdkEmulator::ConfigureDefaults(profilePath, env->DataDir());
  }
  std::string BindingPath() const { return (std::filesystem::path(env->DataDir()) / HostOwnership::DefaultFileName).string(); }

  void RegisterScenes() {
    Kiln::SceneManager::RegisterScene(0, "Test Start", [] {
      Kiln::GameObject* object = Kiln::GameObject::Create("Initializer");
      auto* initializer = object->AddComponent<Brindle::Initializer>();
      Brindle::InitializerSettings settings;
      settings.modules.push_back([] { return std::make_unique<TestSaveModule>(); });
      settings.modules.push_back([]() -> std::unique_ptr<Brindle::InitModule> { return CurrencyInitModule::FromShippedAssets(); });
      settings.modules.push_back([]() -> std::unique_ptr<Brindle::InitModule> { return LivesSystemInitModule::FromShippedAssets(); });
      settings.modules.push_back([] { return std::make_unique<SdkInitModule>(); });
      settings.gameSceneIndex = 1;
      initializer->Configure(std::move(settings));
    });
    Kiln::SceneManager::RegisterScene(1, "Test Game", [] {
      Kiln::GameObject::Create(GameMarkerName);
      Brindle::LoadingScreen::MarkAsReadyToHide();
    });
  }

  // Loads scene 0 (the start scene) and steps one frame.
  void Boot() {
    Kiln::SceneManager::LoadScene(0);
    Frame();
  }
  void Frame() { env->StepFrames(1); }
  // Steps frames (giving the emulator's thread time between them) until done() or the real-time limit.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  // Steps frames for a while so that whatever the emulator still sends has arrived.
  void Settle(int frames = 30) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  static bool GameReleased() { return Kiln::GameObject::Find(GameMarkerName) != nullptr; }
  bool Released() { return Pump([] { return GameReleased() && !Brindle::LoadingScreen::IsShown(); }); }
  bool PanelShows(const std::string& message) {
    return Pump([&] { return SdkHostErrorPanel::IsVisible() && SdkHostErrorPanel::Message() == message; });
  }
  size_t VisibleToasts() {
    Brindle::Toast* toast = Brindle::Toast::Instance();
    return toast != nullptr ? toast->Queue().Visible().size() : 0;
  }
  Kiln::LogCapture& Logs() { return env->Logs(); }
  // What the player sees now, 540 × 960. With VELMORA_TEST_SCREENSHOTS set to a folder, also written there as
  // name.png for a person to look at.
  Kiln::FrameImage Draw(const std::string& name = "") {
    if (!renderer) {
      std::string error;
      renderer = Kiln::Renderer::CreateHeadless(540, 960, error);
      EXPECT_NE(renderer, nullptr) << error;
    }
    renderer->BeginFrame(Backdrop);
    Brindle::Canvas::DrawAll(*renderer);
    Kiln::FrameImage image = renderer->Capture();
    const char* folder = std::getenv("VELMORA_TEST_SCREENSHOTS");
    if (folder != nullptr && *folder != '\0' && !name.empty()) {
      std::string error;
      renderer->SavePng((std::filesystem::path(folder) / (name + ".png")).string(), error);
    }
    renderer->EndFrame();
    return image;
  }

  // Everything the game wrote during the test — its files in the data directory, its log lines and the
  // properties of its telemetry — holds no app secret, user id or gift code, and transaction keys only in the
  // two places that must keep them (the journal and the save's host state). The shipped assets, the test's
  // profile and the platform's own storage (the emulator's state and cloud folders) are not the game's.
  void ExpectNoSecretsWritten() {
    struct Secret { std::string value; std::string kind; bool keptInJournalAndSave; };
    std::vector<Secret> secrets;
    auto add = [&](const std::string& value, const char* kind, bool kept) {
      if (value.size() >= 8) secrets.push_back({value, kind, kept});
    };
    JsonValue config;
    std::string error;
    if (MiniJson::TryParse(ReadText(ConfigPath()), config, error)) {
      if (const std::string* secret = JsonX::GetString(JsonX::Get(&config, "directGameCenter"), "appSecret")) {
        add(*secret, "app secret", false);
      }
    }
    JsonValue profile;
    if (MiniJson::TryParse(ReadText(profilePath), profile, error)) {
      if (const JsonValue* accounts = JsonX::AsArray(JsonX::Get(&profile, "accounts"))) {
        for (const JsonValue& account : accounts->Items()) {
          if (const std::string* id = JsonX::GetString(&account, "userId")) add(*id, "user id", false);
        }
      }
      if (const JsonValue* codes = JsonX::AsObject(JsonX::Get(&profile, "giftCodes"))) {
        for (const auto& member : codes->Members()) add(member.first, "gift code", false);
      }
    }
    add("emulator-player", "user id", false);
    const std::filesystem::path data(env->DataDir());
    const std::filesystem::path platform = data / "host-sdk-emulator";
    JsonValue state;
    if (MiniJson::TryParse(ReadText((platform / "emulator-state.json").string()), state, error)) {
      if (const JsonValue* purchases = JsonX::AsArray(JsonX::Get(&state, "purchases"))) {
        for (const JsonValue& purchase : purchases->Items()) {
          if (const std::string* key = JsonX::GetString(&purchase, "transactionKey")) add(*key, "transaction key", true);
        }
      }
    }

    auto check = [&](const std::string& where, const std::string& text, bool journalOrSave) {
      for (const Secret& secret : secrets) {
        if (secret.keptInJournalAndSave && journalOrSave) continue;
        EXPECT_EQ(text.find(secret.value), std::string::npos) << "a " << secret.kind << " in " << where;
      }
    };
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(data, ec); it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
      const std::filesystem::path path = it->path();
      if (!it->is_regular_file()) continue;
      const std::string relative = std::filesystem::relative(path, data).string();
      if (relative.rfind("assets", 0) == 0 || relative == "profile.json") continue;
      if (relative.rfind("host-sdk-emulator", 0) == 0) {
        if (path.filename() != "telemetry.jsonl") continue;
        std::istringstream lines(ReadText(path.string()));
        for (std::string line; std::getline(lines, line);) {
          JsonValue entry;
          if (!MiniJson::TryParse(line, entry, error)) continue;
          check("telemetry properties", JsonX::Canonicalize(JsonX::Get(&entry, "properties")), false);
        }
        continue;
      }
      const std::string name = path.filename().string();
      const bool journalOrSave = name.rfind("velmora-journal.json", 0) == 0 || name.rfind("save", 0) == 0;
      check(relative, ReadText(path.string()), journalOrSave);
    }
    for (const Kiln::LogEntry& entry : Logs().Entries()) {
      if (entry.message.rfind("[HostSdkEmulator]", 0) == 0) continue;  // the platform's own log
      check("the log line \"" + entry.message + "\"", entry.message, false);
    }
  }

  static constexpr Kiln::Color Backdrop{0.0f, 0.6f, 0.0f, 1.0f};
  std::unique_ptr<Kiln::Testing::TestAppEnvironment> env;
  std::unique_ptr<Kiln::Renderer> renderer;
  std::string assetsDir;
  std::string originalAssets;
  std::string profilePath;
};

}  // namespace Velmora::Sdk::Testing
