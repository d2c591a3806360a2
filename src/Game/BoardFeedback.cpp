/*
 * Counts each sound and particle request, then forwards it to the installed effects service, if
 * there is one; haptic pulses bypass both the counts and the service.
 */
#include "Game/BoardFeedback.h"

#include "UI/Services/Haptic/Haptic.h"
#include "Engine/StaticReset.h"

namespace Velmora {

IBoardEffects* BoardFeedback::effects = nullptr;
std::array<int, static_cast<size_t>(BoardSound::Count)> BoardFeedback::soundCounts{};
int BoardFeedback::particleCount = 0;

void BoardFeedback::SetEffects(IBoardEffects* value) { effects = value; }

void BoardFeedback::PlaySound(BoardSound sound) {
  // Count must not be passed as a sound: the four sounds use indexes 0 to 3, and Count is 4, one
  // past the end.
  ++soundCounts[static_cast<size_t>(sound)];
  if (effects != nullptr) effects->PlaySound(sound);
}

void BoardFeedback::PlayParticle(const char* name, Kiln::Vector3 position, const Kiln::Quaternion& rotation) {
  ++particleCount;
  if (effects != nullptr) effects->PlayParticle(name, position, rotation);
}

void BoardFeedback::LightHaptic() { Brindle::Haptic::Play(Brindle::Haptic::HAPTIC_LIGHT); }

void BoardFeedback::UnloadStatic() {
  // Not owned, so only the pointer is dropped; SetEffects must run again before requests are
  // forwarded.
  effects = nullptr;
  soundCounts.fill(0);
  particleCount = 0;
}

KILN_STATIC_RESET("BoardFeedback", Kiln::ResetScope::Session, &BoardFeedback::UnloadStatic, [] {
  std::string counts;
  // After a reset this gives "0,0,0,0,".
  for (size_t i = 0; i < static_cast<size_t>(BoardSound::Count); ++i) counts += std::to_string(BoardFeedback::SoundCount(static_cast<BoardSound>(i))) + ",";
  return Kiln::ResetStateText(counts, BoardFeedback::ParticleCount());
})

}  // namespace Velmora
