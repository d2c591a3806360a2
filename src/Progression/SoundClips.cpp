/*
 * Compares the requested name with each of the nine listed clips in turn, so a clip missing from
 * that list cannot be found by name.
 */
#include "Progression/SoundClips.h"

#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"

namespace Velmora {

const Brindle::AudioClip* SoundClips::Find(const std::string& name) {
  if (name.empty()) return nullptr;
  const Brindle::AudioClips& clips = Brindle::AudioController::Clips();
  for (const Brindle::AudioClip* clip :
       {&clips.screwPick, &clips.screwPlace, &clips.plankComplete, &clips.levelComplete, &clips.levelFailed,
        &clips.buttonSound, &clips.tutorialComplete, &clips.coinAppear, &clips.coinCollect}) {
    if (clip->Name() == name) return clip;
  }
  return nullptr;
}

}  // namespace Velmora
