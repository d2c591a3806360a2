/*
 * Passes the board's sound and particle requests on to the framework's audio and particle
 * controllers. An instance registers itself with BoardFeedback when built and clears that slot
 * when destroyed, so it must live as long as the board that uses it.
 */
#include "App/BoardEffects.h"

#include "Framework/AudioClips.h"
#include "Framework/AudioController.h"
#include "Framework/ParticlesController.h"

namespace Velmora {

BoardEffects::BoardEffects() { BoardFeedback::SetEffects(this); }

BoardEffects::~BoardEffects() { BoardFeedback::SetEffects(nullptr); }

void BoardEffects::PlaySound(BoardSound sound) {
  const Brindle::AudioClips& clips = Brindle::AudioController::Clips();
  switch (sound) {
    case BoardSound::ScrewPick:
      Brindle::AudioController::PlaySound(clips.screwPick);
      return;
    case BoardSound::ScrewPlace:
      Brindle::AudioController::PlaySound(clips.screwPlace);
      return;
    case BoardSound::PlankComplete:
      Brindle::AudioController::PlaySound(clips.plankComplete);
      return;
    case BoardSound::MoveRefused:
      // Softer than the other board sounds: it answers a wrong tap, it does not scold.
      Brindle::AudioController::PlaySound(clips.moveRefused, 0.7f);
      return;
    case BoardSound::Count:
      return;
  }
}

// The controller takes a direction, not a rotation, so the up axis is turned by the rotation: an
// unrotated effect points along (0, 1, 0).
void BoardEffects::PlayParticle(const char* name, Kiln::Vector3 position, const Kiln::Quaternion& rotation) {
  Brindle::ParticlesController::PlayParticle(name, position, rotation.Rotate(Kiln::Vector3{0.0f, 1.0f, 0.0f}));
}

}  // namespace Velmora
