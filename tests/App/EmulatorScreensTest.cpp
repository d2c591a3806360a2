/*
 * Drives the emulator's sign-in, terms and purchase prompts through their on-screen buttons,
 * checking both the pixels drawn and the state the emulator ends in. The fixture writes a profile
 * that asks for manual answers, builds the emulator from it, then installs the screens and a
 * 540x960 headless renderer. The test moves from prompt to prompt by stepping frames until the
 * expected screen shows, drawing it, then clicking one of its buttons by object name.
 */
#include "App/EmulatorScreens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Engine/GameObject.h"
#include "Engine/Render/Renderer.h"
#include "Framework/UI/Button.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/Screen.h"
#include "Support/TestApp.h"

namespace Velmora {
namespace {

using Sdk::EmulatorPromptKind;

class EmulatorScreensTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    const std::string profile = (std::filesystem::path(env->DataDir()) / "profile.json").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the emulator is pointed at it.
    std::ofstream(profile) << R"({"accounts":[{"userId":"desk","displayName":"Desktop Player"}],
      "login":"interactive","terms":{"mode":"manual","version":"2026-01"},"purchaseConfirmation":"manual",
      "products":[{"id":"velmora.coins.small","price":"$0.99","priceUsd":"0.99","reward":{"coins":500},
                   "description":"Handful of coins"}]})";
    Sdk::HostSdkEmulator::ConfigureDefaults(profile, env->DataDir());
    emulator = Sdk::HostSdkEmulator::CreateFromDefaults();
    ASSERT_NE(emulator, nullptr);
    emulator->initialize(nullptr,
                         R"({"googleWebClientId":"c","directGameCenter":{"baseUrl":"https://g","appId":"a","appSecret":"s"}})");
    screens = EmulatorScreens::Install();
    std::string error;
    renderer = Kiln::Renderer::CreateHeadless(540, 960, error);
    ASSERT_NE(renderer, nullptr) << error;
  }
  // The screens go before the emulator they were showing. ConfigureDefaults is static, so its
  // paths would outlive the emulator and are replaced here.
  void TearDown() override {
    EmulatorScreens::Uninstall();
    emulator.reset();
    Sdk::HostSdkEmulator::ConfigureDefaults("", "");
    renderer.reset();
    TestApp::TearDown();
  }
  // Sleeps between frames as well as stepping them, so work that needs real time can finish. It
  // gives up after 1000 tries, at least two seconds.
  bool WaitForScreen(EmulatorPromptKind kind) {
    for (int i = 0; i < 1000; ++i) {
      StepFrames(1);
      if (screens->ShownKind() == kind) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Draws the screens; with VELMORA_TEST_SCREENSHOTS set, also writes name.png there.
  Kiln::FrameImage Draw(const std::string& name) {
    renderer->BeginFrame(Kiln::Color{0.15f, 0.18f, 0.27f, 1.0f});
    Brindle::Canvas::DrawAll(*renderer);
    Kiln::FrameImage image = renderer->Capture();
    if (const char* folder = std::getenv("VELMORA_TEST_SCREENSHOTS")) {
      std::string error;
      renderer->SavePng((std::filesystem::path(folder) / (name + ".png")).string(), error);
    }
    renderer->EndFrame();
    return image;
  }
  // Calls Click directly, without pointer input or a hit test, so a pass does not show that the
  // button can be reached on screen.
  void Tap(const char* buttonName) {
    Kiln::GameObject* object = Kiln::GameObject::Find(buttonName);
    ASSERT_NE(object, nullptr) << buttonName;
    object->GetComponent<Brindle::Button>()->Click();
  }

  std::shared_ptr<Sdk::HostSdkEmulator> emulator;
  EmulatorScreens* screens = nullptr;
  std::unique_ptr<Kiln::Renderer> renderer;
};

TEST_F(EmulatorScreensTest, SignInTermsAndPurchaseAreDrawnAndAnsweredFromTheirButtons) {
  const Kiln::Color card{0.97f, 0.97f, 0.98f, 1.0f};
  EXPECT_EQ(screens->ShownKind(), EmulatorPromptKind::None);
  EXPECT_EQ(Draw("emulator_none").CountPixels({0, 0, 540, 960}, card, 6), 0) << "nothing drawn without a prompt";

  emulator->bootstrap();
  ASSERT_TRUE(WaitForScreen(EmulatorPromptKind::SignIn));
  // The sampled strip is 420x60, or 25200 pixels, so more than 15000 means the card colour fills
  // about 60% of it, leaving room for text.
  EXPECT_GT(Draw("emulator_sign_in").CountPixels({60, 320, 420, 60}, card, 6), 15000) << "the sign-in card";
  Tap("Sign In");
  ASSERT_TRUE(WaitForScreen(EmulatorPromptKind::Terms));
  EXPECT_GT(Draw("emulator_terms").CountPixels({60, 320, 420, 60}, card, 6), 15000);
  Tap("Accept");
  ASSERT_TRUE(WaitForScreen(EmulatorPromptKind::None));
  EXPECT_TRUE(emulator->isSignedIn());

  ASSERT_TRUE(emulator->startConsumablePurchase("velmora.coins.small", "cp-1"));
  ASSERT_TRUE(WaitForScreen(EmulatorPromptKind::PurchaseConfirmation));
  EXPECT_GT(Draw("emulator_purchase").CountPixels({60, 320, 420, 60}, card, 6), 15000);
  Tap("Cancel");
  // Checked before another frame runs, so Cancel has to hide the screen within the click itself;
  // the wait below looks again after a frame.
  EXPECT_EQ(screens->ShownKind(), EmulatorPromptKind::None);
  ASSERT_TRUE(WaitForScreen(EmulatorPromptKind::None));
  EXPECT_EQ(emulator->CurrentPrompt().kind, EmulatorPromptKind::None);
}

}  // namespace
}  // namespace Velmora
