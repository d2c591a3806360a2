#pragma once
// The sounds and effects the board asks for. The audio and particle services implement IBoardEffects and
// install themselves with SetEffects; until one is installed the requests are counted only (tests read the
// counts). Haptic pulses go straight to the haptic service. Main thread only.

#include <array>

#include "Engine/Quaternion.h"
#include "Engine/Vector.h"

namespace Velmora {

// Sounds the board plays.
enum class BoardSound { ScrewPick, ScrewPlace, PlankComplete, MoveRefused, Count };

class IBoardEffects {
 public:
  virtual ~IBoardEffects() = default;
  // Plays a sound at full volume and normal pitch.
  virtual void PlaySound(BoardSound sound) = 0;
  // Plays the particle effect registered under name at a world position and rotation.
  virtual void PlayParticle(const char* name, Kiln::Vector3 position, const Kiln::Quaternion& rotation) = 0;
};

class BoardFeedback {
 public:
  // Installs the effects service (not owned; nullptr removes it).
  static void SetEffects(IBoardEffects* effects);
  // Plays a sound.
  static void PlaySound(BoardSound sound);
  // Plays a particle effect.
  static void PlayParticle(const char* name, Kiln::Vector3 position, const Kiln::Quaternion& rotation);
  // A light haptic pulse.
  static void LightHaptic();
  // Requests of each sound since the last reset.
  static int SoundCount(BoardSound sound) { return soundCounts[static_cast<size_t>(sound)]; }
  // Particle requests since the last reset.
  static int ParticleCount() { return particleCount; }
  // Clears the counts and the installed service.
  static void UnloadStatic();

 private:
  static IBoardEffects* effects;
  static std::array<int, static_cast<size_t>(BoardSound::Count)> soundCounts;
  static int particleCount;
};

}  // namespace Velmora
