/*
 * Checks the audio controller from stored volumes to the output device: clamping and change
 * events, saving and reloading, repair of bad data, fallback to silence, music control and the
 * start-up step. The controller is given a storage to read and write volumes and a device to play
 * on, so tests swap in memory storage and silent or recording devices. Both the audio and the save
 * controller keep static state, so a simulated restart unloads them before the app restarts and
 * then opens the save before the audio.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/AudioDevice.h"
#include "Framework/AudioInitModule.h"
#include "Framework/AudioMusicSource.h"
#include "Framework/AudioSaveStorage.h"
#include "Framework/Initializer.h"
#include "Framework/LoadingScreen.h"
#include "Engine/GameObject.h"
#include "Save/ISaveObject.h"
#include "Save/SaveController.h"
#include "Support/TestApp.h"

namespace Brindle {
namespace {

using SaveStorage = AudioSaveStorage<Velmora::SaveController, Velmora::ISaveObject>;

class AudioTest : public Kiln::Testing::TestApp {
 protected:
};

TEST_F(AudioTest, VolumesPersistInTheSaveAndNotifyOnlyOnChange) {
  Velmora::SaveController::Init(0.0f, true, 0.0f);
  AudioController::Init(std::make_shared<SaveStorage>(), std::make_unique<SilentAudioDevice>());
  EXPECT_EQ(AudioController::GetVolume(AudioType::Music), 1.0f) << "a new player hears everything";

  std::vector<std::pair<AudioType, float>> events;
  AudioController::OnVolumeChanged.Add([&](AudioType t, float v) { events.emplace_back(t, v); });
  AudioController::SetVolume(AudioType::Music, 0.0f);
  AudioController::SetVolume(AudioType::Music, 0.0f);           // no change, no event
  AudioController::SetVolume(AudioType::Sound, 3.0f);           // clamps to 1: no change
  AudioController::SetVolume(AudioType::Sound, std::nanf(""));  // not a number counts as muted
  // Four calls give two events: Music going from 1 to 0, and Sound going from 1 to 0 through the
  // NaN. The repeat and the clamped 3.0 leave the stored value as it was.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::make_pair(AudioType::Music, 0.0f));
  EXPECT_EQ(events[1], std::make_pair(AudioType::Sound, 0.0f));
  EXPECT_FALSE(AudioController::IsAudioTypeActive(AudioType::Music));
  EXPECT_TRUE(Velmora::SaveController::IsSaveRequired()) << "a volume change marks the save dirty";
  // 0.25 is neither the default nor muted, so finding it after the restart proves it came from the
  // file. It is also exact in binary, which lets the later check use plain equality.
  AudioController::SetVolume(AudioType::Sound, 0.25f);
  Velmora::SaveController::SaveImmediate();

  // A restart reads the volumes back from the "audio" record of the save file.
  AudioController::UnloadStatic();
  // If either controller kept its static state, the checks below could pass on values still in
  // memory without the file being read.
  Velmora::SaveController::UnloadStatic();
  RestartApp();
  Velmora::SaveController::Init(0.0f, false, 0.0f);
  // The storage works through the save controller, so this has to follow its Init.
  AudioController::Init(std::make_shared<SaveStorage>(), std::make_unique<SilentAudioDevice>());
  EXPECT_EQ(AudioController::GetVolume(AudioType::Music), 0.0f);
  EXPECT_EQ(AudioController::GetVolume(AudioType::Sound), 0.25f);
}

TEST_F(AudioTest, DamagedStoredVolumesAreRepairedOnLoad) {
  auto storage = std::make_shared<MemoryAudioStorage>();
  AudioSettings damaged;
  // Entries go by audio type, Music first and then Sound. The one present, -2, clamps to 0, while
  // the missing Sound entry gets the default of 1.
  damaged.volumes = {-2.0f};  // too short and out of range
  storage->Store(damaged);
  AudioController::Init(storage, std::make_unique<SilentAudioDevice>());
  EXPECT_EQ(AudioController::GetVolume(AudioType::Music), 0.0f);
  EXPECT_EQ(AudioController::GetVolume(AudioType::Sound), 1.0f);
}

TEST_F(AudioTest, WithoutAnAudioDeviceEverythingWorksSilently) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = old != nullptr ? old : "";
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // With no device passed in, the controller opens its own, and SDL cannot open a driver it does
  // not know.
  AudioController::Init(std::make_shared<MemoryAudioStorage>());
  // Restored before the checks so that later tests in this process do not inherit the bogus
  // driver. A variable that was unset is removed again, since unset and empty are different
  // states.
  if (old != nullptr) ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else ::unsetenv("SDL_AUDIODRIVER");

  EXPECT_TRUE(AudioController::IsSilent());
  EXPECT_TRUE(Logs().ContainsFragment(Kiln::LogLevel::Warning, "no audio output")) << "the fallback is logged";
  // The result tells whether the sound was played, so it is false here although nothing failed.
  EXPECT_FALSE(AudioController::PlaySound(AudioController::Clips().buttonSound));
  AudioController::SetVolume(AudioType::Sound, 0.5f);
  EXPECT_EQ(AudioController::GetVolume(AudioType::Sound), 0.5f);
}

TEST_F(AudioTest, DummyDriverPlaysAndMutedSoundsAreDropped) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioController::Init(std::make_shared<MemoryAudioStorage>());
  // An SDL build may lack the dummy driver, which says nothing about the controller, so the test
  // is skipped and not failed.
  if (AudioController::IsSilent()) GTEST_SKIP() << "the dummy audio driver is not available here";
  EXPECT_TRUE(AudioController::PlaySound(AudioController::Clips().screwPick));
  AudioController::SetVolume(AudioType::Sound, 0.0f);
  EXPECT_FALSE(AudioController::PlaySound(AudioController::Clips().screwPick)) << "muted sounds are not played";
  // Music goes straight to the device here, with its volume given in the call.
  EXPECT_TRUE(AudioController::Device()->PlayMusic(AudioController::Clips().music, 1.0f));
  EXPECT_TRUE(AudioController::Device()->IsMusicPlaying());
}

// Records what reaches the device, as a person would hear it.
class RecordingDevice final : public IAudioDevice {
 public:
  // The controller takes ownership of the device, so the test watches it through these pointers to
  // its own variables.
  float* musicVolume;
  bool* musicPlaying;
  RecordingDevice(float* volume, bool* playing) : musicVolume(volume), musicPlaying(playing) {}
  bool IsSilent() const override { return false; }
  // Sounds are accepted but not recorded, because only the music state is checked.
  bool PlaySound(const AudioClip&, float) override { return true; }
  bool PlayMusic(const AudioClip&, float volume) override {
    *musicVolume = volume;
    *musicPlaying = true;
    return true;
  }
  void SetMusicVolume(float volume) override { *musicVolume = volume; }
  void StopMusic() override { *musicPlaying = false; }
  bool IsMusicPlaying() const override { return *musicPlaying; }
};

TEST_F(AudioTest, MusicFollowsTheMusicVolumeAndStopsWithItsSource) {
  // -1 lies outside the volume range, so reading 0 later proves that the device really was given a
  // volume.
  float volume = -1.0f;
  bool playing = false;
  auto storage = std::make_shared<MemoryAudioStorage>();
  AudioSettings muted;
  muted.volumes = {0.0f, 1.0f};
  storage->Store(muted);
  AudioController::Init(storage, std::make_unique<RecordingDevice>(&volume, &playing));
  auto* music = Kiln::GameObject::Create("Music")->AddComponent<AudioMusicSource>();
  music->Init();
  music->Play();
  // Muted music still starts, at volume 0. That is why raising the volume below makes it audible
  // without a second Play.
  EXPECT_TRUE(playing);
  EXPECT_EQ(volume, 0.0f) << "music muted in the settings starts silent";
  AudioController::SetVolume(AudioType::Music, 1.0f);  // the settings toggle switches music on
  EXPECT_EQ(volume, 1.0f);
  AudioController::SetVolume(AudioType::Sound, 0.0f);
  EXPECT_EQ(volume, 1.0f) << "the sound volume leaves the music alone";
  // Nothing calls a stop method here: deactivating the object that holds the source has to be
  // enough.
  music->GetGameObject().SetActive(false);
  EXPECT_FALSE(playing);
}

// A save module that opens the save file, as the game's first start-up step does.
class SaveModule final : public InitModule {
 public:
  std::string ModuleName() const override { return "Save Controller"; }
  void CreateComponent(Initializer&) override { Velmora::SaveController::Init(0.0f, false, 0.0f); }
};

TEST_F(AudioTest, StartUpStepReadsTheVolumesOfTheSaveLoadedBeforeIt) {
  // The first run leaves a save with muted music, a value that differs from the default, so the
  // start-up below can only get it from the file.
  Velmora::SaveController::Init(0.0f, true, 0.0f);
  AudioController::Init(std::make_shared<SaveStorage>(), std::make_unique<SilentAudioDevice>());
  AudioController::SetVolume(AudioType::Music, 0.0f);
  Velmora::SaveController::SaveImmediate();
  AudioController::UnloadStatic();
  Velmora::SaveController::UnloadStatic();
  RestartApp();

  InitializerSettings settings;
  settings.showLoadingScreen = false;
  // Modules are created in list order, so the save has to come before the audio step that reads
  // volumes from it.
  settings.modules.push_back([] { return std::make_unique<SaveModule>(); });
  // Storage and device are passed as factories, which lets the module make them when it runs and
  // not while the list is being built.
  settings.modules.push_back([] {
    return std::make_unique<AudioInitModule>([] { return std::make_shared<SaveStorage>(); },
                                             [] { return std::make_unique<SilentAudioDevice>(); });
  });
  auto* initializer = Kiln::GameObject::Create("Initializer")->AddComponent<Initializer>();
  initializer->Configure(std::move(settings));
  // Configuring alone starts nothing; the modules are created while frames are stepped.
  EXPECT_FALSE(AudioController::IsInitialized());
  StepFrames(2);
  EXPECT_EQ(initializer->CreatedModuleNames(), (std::vector<std::string>{"Save Controller", "Audio Controller"}));
  ASSERT_TRUE(AudioController::IsInitialized());
  EXPECT_EQ(AudioController::GetVolume(AudioType::Music), 0.0f) << "the muted music stays muted after a restart";
  EXPECT_EQ(AudioController::GetVolume(AudioType::Sound), 1.0f);
  LoadingScreen::UnloadStatic();
}

TEST(AudioClipsTest, EveryClipHasAudibleBoundedSamples) {
  const AudioClips clips = AudioClips::Build();
  for (const AudioClip* clip : {&clips.screwPick, &clips.screwPlace, &clips.plankComplete, &clips.levelComplete,
                                &clips.levelFailed, &clips.buttonSound, &clips.tutorialComplete, &clips.music}) {
    SCOPED_TRACE(clip->Name());
    // Stops here on an empty clip, because back() below needs at least one sample.
    ASSERT_FALSE(clip->Empty());
    float peak = 0.0f;
    for (float s : clip->Samples()) peak = std::max(peak, std::fabs(s));
    // The lower bound catches a clip that is silent in practice, and the upper one catches samples
    // beyond full scale, which would distort.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
    // A last sample far from zero would drop abruptly to silence, and that jump is heard as a
    // click.
    EXPECT_LT(std::fabs(clip->Samples().back()), 0.01f) << "ends without a click";
  }
}

}  // namespace
}  // namespace Brindle
