/*
 * Plays one looping clip through the audio controller's device and skips the device calls when
 * there is none.
 */
#include "Framework/AudioMusicSource.h"

#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/AudioDevice.h"

namespace Brindle {

void AudioMusicSource::Init() {
  if (clip == nullptr) clip = &AudioController::Clips().music;
}

void AudioMusicSource::Play() {
  Init();
  playing = true;
  if (IAudioDevice* device = AudioController::Device()) device->PlayMusic(*clip, AudioController::GetVolume(AudioType::Music));
}

void AudioMusicSource::Stop() {
  // A source that is not playing leaves the device alone, so disabling it cannot cut another
  // source's music.
  if (!playing) return;
  playing = false;
  if (IAudioDevice* device = AudioController::Device()) device->StopMusic();
}

void AudioMusicSource::OnDisable() { Stop(); }

}  // namespace Brindle
