/*
 * Tests vibration at two levels: the Android wrapper alone, and the Haptic facade on top of it. A
 * fake platform hands out a recording vibrator, so a test plays something and then reads which
 * call arrived, with what timings and amplitudes. The facade tests run inside the engine fixture
 * because the on/off switch is kept in the save, and they install the same fake platform before
 * they initialize Haptic.
 */
#include "UI/Services/Haptic/Haptic.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Log.h"
#include "UI/Services/Haptic/AndroidHapticWrapper.h"
#include "UI/Services/Haptic/IHapticPlatform.h"
#include "UI/Services/Haptic/IHapticVibrator.h"

namespace Brindle {
namespace {

// Records every call the wrapper makes on the device's vibrator.
struct RecordingVibrator final : IHapticVibrator {
  struct Call {
    std::string kind;
    std::vector<int64_t> timings;
    std::vector<int> amplitudes;
    int repeat = 0;
  };
  std::vector<Call> calls;
  // When set, each vibrator call throws and nothing is recorded, which stands for a device that
  // refuses.
  bool fail = false;

  void VibrateOneShot(int64_t ms, int amplitude) override { Record({"oneShot", {ms}, {amplitude}, 0}); }
  void VibrateWaveform(const std::vector<int64_t>& t, const std::vector<int>& a, int repeat) override {
    Record({"waveform", t, a, repeat});
  }
  void Vibrate(int64_t ms) override { Record({"plain", {ms}, {}, 0}); }
  void VibratePattern(const std::vector<int64_t>& t, int repeat) override { Record({"pattern", t, {}, repeat}); }
  void Record(Call call) {
    if (fail) throw std::runtime_error("vibrator refused");
    calls.push_back(std::move(call));
  }
};

struct FakePlatform final : IHapticPlatform {
  std::shared_ptr<RecordingVibrator> vibrator = std::make_shared<RecordingVibrator>();
  int sdk = 30;
  // Any other service name yields null, so the wrapper gets the recorder only if it asks for
  // "vibrator".
  std::shared_ptr<IHapticVibrator> GetSystemService(const std::string& name) override {
    return name == "vibrator" ? vibrator : nullptr;
  }
  int SdkInt() override { return sdk; }
};

TEST(AndroidHapticWrapperTest, AmplitudeAndMillisecondsFollowTheDeviceScale) {
  struct Case { float intensity; int amplitude; };
  // Intensity is scaled by 255 and held between 1 and 255: 0.4 gives 102, while 0 and -3 both give
  // 1 and 7 gives 255.
  for (const Case& c : {Case{0.4f, 102}, Case{0.0f, 1}, Case{1.0f, 255}, Case{-3.0f, 1}, Case{7.0f, 255}}) {
    SCOPED_TRACE(c.intensity);
    EXPECT_EQ(AndroidHapticWrapper::Amplitude(c.intensity), c.amplitude);
  }
  EXPECT_EQ(AndroidHapticWrapper::Milliseconds(0.08f), 80);
  EXPECT_EQ(AndroidHapticWrapper::Milliseconds(0.3f), 300);
}

TEST(AndroidHapticWrapperTest, ApiLevelChoosesEffectsOrPlainVibration) {
  struct Case { int sdk; const char* pulse; const char* pattern; };
  // Android has vibration effects with amplitude from API level 26. The two rows sit on either
  // side of that border.
  for (const Case& c : {Case{26, "oneShot", "waveform"}, Case{25, "plain", "pattern"}}) {
    SCOPED_TRACE(c.sdk);
    auto platform = std::make_shared<FakePlatform>();
    // The level is set before the wrapper is built and initialized, so it is in place whenever the
    // wrapper asks for it.
    platform->sdk = c.sdk;
    AndroidHapticWrapper wrapper(platform);
    wrapper.Init();
    wrapper.Play(0.08f, 0.4f);
    // Two pulses: the second starts 0.1 s after the first ended, so a 100 ms pause sits between them.
    wrapper.RegisterPattern({"double", {{1.0f, 0.0f, 0.0f, 0.05f}, {0.5f, 0.0f, 0.15f, 0.1f}}});
    wrapper.Play(std::string("double"));
    wrapper.Play(std::string("unknown"));
    const auto& calls = platform->vibrator->calls;
    // Three plays give two calls, because an unknown pattern ID is passed over without reaching
    // the vibrator.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, c.pulse);
    EXPECT_EQ(calls[0].timings, std::vector<int64_t>{80});
    EXPECT_EQ(calls[1].kind, c.pattern);
    // The first pulse lasts 0.05 s, the gap runs from 0.05 to 0.15 s, and the second pulse lasts
    // 0.1 s, hence 50, 100, 100.
    EXPECT_EQ(calls[1].timings, (std::vector<int64_t>{50, 100, 100}));
    // For Android, -1 means the pattern is not repeated.
    EXPECT_EQ(calls[1].repeat, -1);
    if (c.sdk >= 26) {
      EXPECT_EQ(calls[0].amplitudes, std::vector<int>{102});
      // The gap has amplitude 0, and half intensity, 127.5, is rounded up to 128. The older calls
      // take no amplitudes, so this is checked from 26 on only.
      EXPECT_EQ(calls[1].amplitudes, (std::vector<int>{255, 0, 128}));
    }
  }
}

TEST(AndroidHapticWrapperTest, PlatformFailuresAreLoggedNotThrown) {
  auto platform = std::make_shared<FakePlatform>();
  AndroidHapticWrapper wrapper(platform);
  wrapper.Init();
  wrapper.RegisterPattern({"p", {{1.0f, 0.0f, 0.0f, 0.1f}}});
  wrapper.RegisterPattern({"p", {{0.0f, 0.0f, 0.0f, 0.9f}}});  // already registered: kept as first given
  platform->vibrator->fail = true;
  Kiln::LogCapture log;
  EXPECT_NO_THROW(wrapper.Play(0.1f, 1.0f));
  EXPECT_NO_THROW(wrapper.Play(std::string("p")));
  EXPECT_TRUE(log.ContainsFragment(Kiln::LogLevel::Error, "[Haptic]: Failed to play haptic!"));
  EXPECT_TRUE(log.ContainsFragment(Kiln::LogLevel::Error, "[Haptic]: Failed to play pattern with ID: p!"));
  platform->vibrator->fail = false;
  wrapper.Play(std::string("p"));
  // The wrapper works again once the device does. The 100 ms come from the first registration of
  // "p"; the second would have given 900.
  EXPECT_EQ(platform->vibrator->calls.back().timings, std::vector<int64_t>{100});
}

}  // namespace
}  // namespace Brindle

#include "Save/SaveController.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

// Each test starts with a cleared save and no platform wrapper; those that need a device call
// InstallAndroid.
class HapticFacadeTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    // Start from a clear save so no earlier run's switch leaks in.
    Velmora::SaveController::Init(0.0f, true, -1.0f);
  }
  std::shared_ptr<FakePlatform> InstallAndroid() {
    auto platform = std::make_shared<FakePlatform>();
    // The wrapper has to be set before Init, which without one leaves Haptic uninitialized, as the
    // desktop test shows.
    Haptic::SetPlatformWrapper(std::make_shared<AndroidHapticWrapper>(platform));
    Haptic::Init();
    return platform;
  }
};

TEST_F(HapticFacadeTest, DesktopHasNoWrapperAndSaysSo) {
  Haptic::Init();
  EXPECT_FALSE(Haptic::IsInitialized());
  EXPECT_TRUE(Logs().Contains(Kiln::LogLevel::Info, "[Haptic]: Unsupported platform"));
  // Game code may play presets on a platform without vibration, so this must do nothing instead of
  // failing.
  EXPECT_NO_THROW(Haptic::Play(Haptic::HAPTIC_MEDIUM));
}

TEST_F(HapticFacadeTest, PresetsPlayOnlyWhileActive) {
  auto platform = InstallAndroid();
  ASSERT_TRUE(Haptic::IsInitialized());
  std::vector<bool> changes;
  // The callback refers to the local list, so it has to be removed before the test ends.
  const int id = Haptic::AddStateChanged([&](bool value) { changes.push_back(value); });

  Haptic::Play(Haptic::HAPTIC_LIGHT);
  Haptic::Play(Haptic::HAPTIC_HARD);
  Haptic::Play(std::string("light"));
  Haptic::Play(0.0f, 1.0f);  // no duration: nothing
  Haptic::SetIsActive(false);
  Haptic::Play(Haptic::HAPTIC_MEDIUM);
  Haptic::Play(Haptic::PATTERN_LIGHT());
  // Removed before the switch goes back on, so the list of changes must hold the single false.
  Haptic::RemoveStateChanged(id);
  Haptic::SetIsActive(true);

  const auto& calls = platform->vibrator->calls;
  // Two presets and the "light" pattern reach the device. The play without duration and the two
  // made while switched off do not.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].timings, std::vector<int64_t>{50});
  EXPECT_EQ(calls[0].amplitudes, std::vector<int>{1});
  EXPECT_EQ(calls[1].timings, std::vector<int64_t>{120});
  // 153 is 0.6 of the full 255.
  EXPECT_EQ(calls[1].amplitudes, std::vector<int>{153});
  EXPECT_EQ(calls[2].kind, "waveform");
  EXPECT_EQ(calls[2].timings, std::vector<int64_t>{300});
  EXPECT_EQ(changes, std::vector<bool>{false});
  EXPECT_TRUE(Velmora::SaveController::IsSaveRequired());
}

TEST_F(HapticFacadeTest, SwitchSurvivesARestart) {
  Haptic::Init();
  Haptic::EnableVerboseLogging();
  Haptic::SetIsActive(false);
  EXPECT_TRUE(Logs().Contains(Kiln::LogLevel::Info, "[Haptic]: Haptic state changed: Disabled"));
  // The switch has to be on disk before the restart, since the check below expects it to come from
  // the save.
  Velmora::SaveController::SaveImmediate();

  RestartApp();
  // Both classes are unloaded, so the value in memory cannot make the test pass.
  Velmora::SaveController::UnloadStatic();
  Haptic::UnloadStatic();
  // False loads the existing save, where SetUp passed true to start clear. This comes before
  // Haptic is initialized again, so the stored switch is there to be read.
  Velmora::SaveController::Init(0.0f, false, -1.0f);
  auto platform = InstallAndroid();
  EXPECT_FALSE(Haptic::IsActive());
  Haptic::Play(Haptic::HAPTIC_HARD);
  EXPECT_TRUE(platform->vibrator->calls.empty());
}

}  // namespace
}  // namespace Brindle
